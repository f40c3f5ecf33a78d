/*
 * Plays sounds on mixer channels and feeds streamed audio into the same output. A sound goes from
 * the clip cache to a free channel, and a rebalance over the playing channels then sets their
 * volumes. The three per-channel vectors are indexed by mixer channel number and are resized
 * together. Streams take another path: the main thread queues samples into an SDL converter, and
 * the mixer's thread pulls them out through the music hook, with one lock guarding both sides.
 */
#include "backends/sdl_gl/SdlMixerAudio.h"

#include <algorithm>
#include <cmath>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include "platform/log.h"

namespace kovra {

// Owns its converter through a raw pointer: CloseStream or the destructor has to free it, since
// erasing the entry alone does not.
struct SdlMixerAudio::Stream {
    uint32_t id;
    SDL_AudioStream* convert;  // stereo 16-bit at STREAM_RATE in, the device's format out
    float volume;
};

std::unique_ptr<AudioSystem> CreateSdlMixerAudio() { return SdlMixerAudio::Create(); }

namespace {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own lines on stderr when no sound card is there ("cannot find card '0'", eight
// of them); SDL's error, logged below, says the same in one line.
void QuietAlsa() {
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept: SDL's driver uses it
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler")))
        set(&IgnoreAlsaMessage);
}
#else
void QuietAlsa() {}
#endif

}  // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Create() {
    // Has to come before SDL opens the audio driver, as that is when ALSA would print.
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("Audio: no audio device (") + SDL_GetError() + "); sound is off");
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Info(std::string("Audio: no audio device (") + Mix_GetError() + "); sound is off");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlMixerAudio> a(new SdlMixerAudio());
    a->opened_ = true;
    // The device may differ from what was asked for, so the real format is read back. Peak
    // reading, stream conversion and mixing depend on it.
    Mix_QuerySpec(&a->deviceRate_, &a->deviceFormat_, &a->deviceChannels_);
    // Bounded scratch for the mixer's thread, sized once: the hook never allocates.
    a->scratch_.resize(64 * 1024);
    // From here the mixer's thread may call MixStreams, so the device format and the scratch
    // buffer must already be set.
    Mix_HookMusic(&SdlMixerAudio::MixStreams, a.get());
    const size_t channels = static_cast<size_t>(Mix_AllocateChannels(START_CHANNELS));
    a->channelGroup_.assign(channels, 0);
    a->channelVolume_.assign(channels, 0);
    a->channelPeak_.assign(channels, 0);
    return a;
}

SdlMixerAudio::~SdlMixerAudio() {
    if (!opened_) return;
    // Unhooking comes first, so the mixer's thread no longer enters MixStreams while the streams
    // and this object go away.
    Mix_HookMusic(nullptr, nullptr);
    {
        std::lock_guard lock(streamLock_);
        for (auto& st : streams_) SDL_FreeAudioStream(st->convert);
        streams_.clear();
    }
    // Channels stop before their chunks are freed, and the chunks are freed before the mixer
    // closes.
    Mix_HaltChannel(-1);
    for (auto& [path, clip] : clips_)
        if (clip.chunk) Mix_FreeChunk(clip.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The returned reference outlives later loads, because an unordered_map keeps its elements in
// place when it rehashes. A failed load is cached too, so its error is logged once per path.
const SdlMixerAudio::ClipData& SdlMixerAudio::Clip(const std::string& fullPath) {
    auto it = clips_.find(fullPath);
    if (it != clips_.end()) return it->second;
    ClipData clip;
    clip.chunk = Mix_LoadWAV(fullPath.c_str());
    if (!clip.chunk) Log::Error("Audio: cannot load \"" + fullPath + "\" (" + Mix_GetError() + ")");
    if (clip.chunk && deviceFormat_ == AUDIO_S16SYS) {
        // Decoded to the device's format: the peak is read once here, not per play.
        const auto* samples = reinterpret_cast<const int16_t*>(clip.chunk->abuf);
        int peak = 0;
        // alen counts bytes, hence the half. Widening to int before abs keeps -32768 valid: it
        // gives 32768, a peak of 1.0, while 16384 gives 0.5. For other device formats the peak
        // stays at 1, the loudest assumption.
        for (Uint32 i = 0; i < clip.chunk->alen / 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        clip.peak = static_cast<float>(peak) / 32768.0f;
    }
    return clips_.emplace(fullPath, clip).first->second;
}

void SdlMixerAudio::PlayOneShot(const std::string& fullPath, float volume, uint32_t group) {
    Play(fullPath, volume, group, 0);
}

// A loop count of -1 repeats until the channel is halted, so a loop needs a nonzero group for
// StopGroup to reach it.
void SdlMixerAudio::PlayLoop(const std::string& fullPath, float volume, uint32_t group) {
    Play(fullPath, volume, group, -1);
}

void SdlMixerAudio::Play(const std::string& fullPath, float volume, uint32_t group, int loops) {
    const ClipData& clip = Clip(fullPath);
    if (!clip.chunk) return;
    int channel = Mix_PlayChannel(-1, clip.chunk, loops);
    // The vector size stands for the current channel count, so the pool doubles from 32 to 64 to
    // 128 and then stops growing.
    if (channel < 0 && channelGroup_.size() < MAX_CHANNELS) {
        // Every channel busy: grow the pool (bounded) rather than drop the sound.
        const int n = Mix_AllocateChannels(static_cast<int>(std::min<size_t>(channelGroup_.size() * 2, MAX_CHANNELS)));
        channelGroup_.resize(static_cast<size_t>(n), 0);
        channelVolume_.resize(static_cast<size_t>(n), 0);
        channelPeak_.resize(static_cast<size_t>(n), 0);
        channel = Mix_PlayChannel(-1, clip.chunk, loops);
    }
    if (channel < 0) return;  // still full: the sound is dropped, as mixers do
    const auto c = static_cast<size_t>(channel);
    channelGroup_[c] = group;
    channelVolume_[c] = std::clamp(volume, 0.0f, 1.0f);
    channelPeak_[c] = clip.peak;
    Rebalance();
}

// Two clips of peak 1 at volume 1 sum to 2, so the scale is 0.9 / 2 = 0.45. Each channel gets
// floor(0.45 * 128) = 57, and together they reach 114/128, about 0.89.
void SdlMixerAudio::Rebalance() {
    float sum = 0;
    for (size_t c = 0; c < channelGroup_.size(); ++c)
        if (Mix_Playing(static_cast<int>(c))) sum += channelPeak_[c] * channelVolume_[c];
    limiterScale_ = sum > HEADROOM ? HEADROOM / sum : 1.0f;
    for (size_t c = 0; c < channelGroup_.size(); ++c)
        if (Mix_Playing(static_cast<int>(c)))
            // Rounded down, so the sum stays inside the budget after the mixer's own steps.
            Mix_Volume(static_cast<int>(c),
                       static_cast<int>(std::floor(channelVolume_[c] * limiterScale_ * MIX_MAX_VOLUME)));
}

void SdlMixerAudio::StopGroup(uint32_t group) {
    // Group 0 marks a channel with no group, so it can't be stopped as one.
    if (group == 0) return;
    for (size_t c = 0; c < channelGroup_.size(); ++c)
        if (channelGroup_[c] == group) {
            Mix_HaltChannel(static_cast<int>(c));
            channelGroup_[c] = 0;
        }
    Rebalance();  // what is left may be louder again
}

void SdlMixerAudio::SetOneShotsPaused(bool paused) {
    // Every mixer channel carries a one-shot; a video's sound is streamed apart from them.
    if (paused) Mix_Pause(-1);
    else Mix_Resume(-1);
}

bool SdlMixerAudio::IsGroupPlaying(uint32_t group) {
    if (group == 0) return false;
    // A tag stays on its channel after the sound ends, so the tag alone doesn't prove that the
    // group is playing.
    for (size_t c = 0; c < channelGroup_.size(); ++c)
        if (channelGroup_[c] == group && Mix_Playing(static_cast<int>(c))) return true;
    return false;
}

SdlMixerAudio::Stream* SdlMixerAudio::FindStream(uint32_t id) {
    for (auto& st : streams_)
        if (st->id == id) return st.get();
    return nullptr;
}

uint32_t SdlMixerAudio::OpenStream() {
    SDL_AudioStream* convert = SDL_NewAudioStream(AUDIO_S16SYS, 2, STREAM_RATE, deviceFormat_,
                                                  static_cast<Uint8>(deviceChannels_), deviceRate_);
    if (!convert) {
        Log::Error(std::string("Audio: cannot open a sound stream (") + SDL_GetError() + ")");
        return 0;
    }
    std::lock_guard lock(streamLock_);
    // Ids are incremented before use, so the first is 1 and 0 is left to mean failure.
    streams_.push_back(std::make_unique<Stream>(Stream{++lastStream_, convert, 1}));
    return lastStream_;
}

size_t SdlMixerAudio::QueueStream(uint32_t stream, const int16_t* samples, size_t frames, float volume) {
    std::lock_guard lock(streamLock_);
    Stream* st = FindStream(stream);
    // A frame is two 16-bit samples, 4 bytes. Either all the frames are taken or 0 is returned,
    // also for an unknown id.
    if (!st || SDL_AudioStreamPut(st->convert, samples, static_cast<int>(frames * 4)) != 0) return 0;
    // Applied at mixing time, so it also changes the sound already queued.
    st->volume = std::clamp(volume, 0.0f, 1.0f);
    return frames;
}

size_t SdlMixerAudio::StreamQueued(uint32_t stream) {
    std::lock_guard lock(streamLock_);
    Stream* st = FindStream(stream);
    if (!st) return 0;
    // Converted bytes waiting, back in input frames.
    const int outFrameBytes = SDL_AUDIO_BITSIZE(deviceFormat_) / 8 * deviceChannels_;
    // With 16-bit stereo at 48000 Hz, 1920 bytes are 480 frames, or 10 ms, which the next line
    // turns into 10 ms worth of frames at STREAM_RATE.
    const double outFrames = static_cast<double>(SDL_AudioStreamAvailable(st->convert)) / std::max(1, outFrameBytes);
    return static_cast<size_t>(outFrames * STREAM_RATE / std::max(1, deviceRate_));
}

void SdlMixerAudio::CloseStream(uint32_t stream) {
    // Holding the lock keeps the mixer's thread from reading the converter while it is freed.
    std::lock_guard lock(streamLock_);
    for (auto it = streams_.begin(); it != streams_.end(); ++it)
        if ((*it)->id == stream) {
            SDL_FreeAudioStream((*it)->convert);
            streams_.erase(it);
            return;
        }
}

// The mixer's thread: adds every stream's converted sound to the buffer it is filling.
void SdlMixerAudio::MixStreams(void* self, uint8_t* out, int bytes) {
    auto* a = static_cast<SdlMixerAudio*>(self);
    std::lock_guard lock(a->streamLock_);
    const int chunk = std::min(bytes, static_cast<int>(a->scratch_.size()));
    for (auto& st : a->streams_) {
        // May return less than asked when the stream runs short; only the bytes received are
        // mixed, and an empty stream adds nothing.
        const int got = SDL_AudioStreamGet(st->convert, a->scratch_.data(), chunk);
        if (got > 0)
            SDL_MixAudioFormat(out, a->scratch_.data(), a->deviceFormat_, static_cast<Uint32>(got),
                               static_cast<int>(std::lround(st->volume * SDL_MIX_MAXVOLUME)));
    }
}

}  // namespace kovra
