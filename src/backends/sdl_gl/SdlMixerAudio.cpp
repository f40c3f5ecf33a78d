#include "backends/sdl_gl/SdlMixerAudio.h"

#include <algorithm>
#include <cmath>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "platform/log.h"

namespace kovra {

std::unique_ptr<AudioSystem> CreateSdlMixerAudio() { return SdlMixerAudio::Create(); }

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Create() {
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
    a->channelGroup_.assign(static_cast<size_t>(Mix_AllocateChannels(START_CHANNELS)), 0);
    return a;
}

SdlMixerAudio::~SdlMixerAudio() {
    if (!opened_) return;
    Mix_HaltChannel(-1);
    for (auto& [path, chunk] : clips_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixerAudio::Clip(const std::string& fullPath) {
    auto it = clips_.find(fullPath);
    if (it != clips_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(fullPath.c_str());
    if (!chunk) Log::Error("Audio: cannot load \"" + fullPath + "\" (" + Mix_GetError() + ")");
    clips_.emplace(fullPath, chunk);
    return chunk;
}

void SdlMixerAudio::PlayOneShot(const std::string& fullPath, float volume, uint32_t group) {
    Mix_Chunk* chunk = Clip(fullPath);
    if (!chunk) return;
    int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0 && channelGroup_.size() < MAX_CHANNELS) {
        // Every channel busy: grow the pool (bounded) rather than drop the sound.
        const int n = Mix_AllocateChannels(static_cast<int>(std::min<size_t>(channelGroup_.size() * 2, MAX_CHANNELS)));
        channelGroup_.resize(static_cast<size_t>(n), 0);
        channel = Mix_PlayChannel(-1, chunk, 0);
    }
    if (channel < 0) return;  // still full: the sound is dropped, as mixers do
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    channelGroup_[static_cast<size_t>(channel)] = group;
}

void SdlMixerAudio::StopGroup(uint32_t group) {
    if (group == 0) return;
    for (size_t c = 0; c < channelGroup_.size(); ++c)
        if (channelGroup_[c] == group) {
            Mix_HaltChannel(static_cast<int>(c));
            channelGroup_[c] = 0;
        }
}

bool SdlMixerAudio::IsGroupPlaying(uint32_t group) {
    if (group == 0) return false;
    for (size_t c = 0; c < channelGroup_.size(); ++c)
        if (channelGroup_[c] == group && Mix_Playing(static_cast<int>(c))) return true;
    return false;
}

}  // namespace kovra
