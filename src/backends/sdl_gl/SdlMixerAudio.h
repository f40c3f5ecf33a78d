// Sound over SDL2_mixer: WAV one-shots and loops on mixer channels, each tagged with the voice
// group of the AudioSource that started it, so a group stops at once. Clips are decoded on first
// play and kept for the life of the backend, with their peak. The mixer adds channels with a hard
// clip, so the channels' volumes are kept within a budget: when the peaks of what plays, each at
// its volume, add up past HEADROOM, every playing channel is turned down by the same factor
// (recomputed whenever a sound starts or a group stops), and a pile of loud hits cannot clip. Streams (a video's sound)
// are converted to the device's rate and mixed in through the mixer's music hook. Main thread only (the mixer's own
// thread only mixes, taking the stream lock).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Backends.h"

struct Mix_Chunk;

namespace kovra {

class SdlMixerAudio : public AudioSystem {
public:
    // nullptr, with one log line, when no audio device opens (the engine's silent backend is
    // used instead).
    static std::unique_ptr<SdlMixerAudio> Create();
    ~SdlMixerAudio() override;
    SdlMixerAudio(const SdlMixerAudio&) = delete;
    SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

    void PlayOneShot(const std::string& fullPath, float volume, uint32_t group) override;
    void PlayLoop(const std::string& fullPath, float volume, uint32_t group) override;
    // The share of full scale the one-shots and loops may reach together.
    static constexpr float HEADROOM = 0.9f;
    // What the budget scales the playing channels by now (1 when they fit).
    float LimiterScale() const { return limiterScale_; }
    void StopGroup(uint32_t group) override;
    bool IsGroupPlaying(uint32_t group) override;
    void SetOneShotsPaused(bool paused) override;
    uint32_t OpenStream() override;
    size_t QueueStream(uint32_t stream, const int16_t* samples, size_t frames, float volume) override;
    size_t StreamQueued(uint32_t stream) override;
    void CloseStream(uint32_t stream) override;

private:
    struct Stream;
    static void MixStreams(void* self, uint8_t* out, int bytes);
    Stream* FindStream(uint32_t id);
    static constexpr int START_CHANNELS = 32;
    static constexpr int MAX_CHANNELS = 128;
    SdlMixerAudio() = default;
    struct ClipData {
        Mix_Chunk* chunk = nullptr;  // nullptr: failed to load, not retried
        float peak = 1;              // largest sample, share of full scale
    };
    const ClipData& Clip(const std::string& fullPath);
    void Play(const std::string& fullPath, float volume, uint32_t group, int loops);
    void Rebalance();
    std::unordered_map<std::string, ClipData> clips_;
    std::vector<uint32_t> channelGroup_;  // group of the last sound on each channel
    std::vector<float> channelVolume_;    // the volume asked for, 0 to 1
    std::vector<float> channelPeak_;      // the peak of the clip on it
    float limiterScale_ = 1;
    bool opened_ = false;
    int deviceRate_ = 44100;
    uint16_t deviceFormat_ = 0;
    int deviceChannels_ = 2;
    std::mutex streamLock_;  // streams_ and scratch_, shared with the mixer's thread
    std::vector<std::unique_ptr<Stream>> streams_;
    std::vector<uint8_t> scratch_;
    uint32_t lastStream_ = 0;
};

std::unique_ptr<AudioSystem> CreateSdlMixerAudio();

}  // namespace kovra
