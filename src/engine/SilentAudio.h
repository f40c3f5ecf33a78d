// An audio backend that plays nothing: headless runs, and tests, which have it record every
// request. Main thread only, like every AudioSystem.
#pragma once

#include <string>
#include <vector>

#include "engine/Backends.h"

namespace kovra {

class SilentAudio final : public AudioSystem {
public:
    struct Played {
        std::string path;
        float volume;
        uint32_t group;
        bool loop = false;
    };
    // Without a record (a headless run, where nobody reads it) nothing is kept: a long run's
    // sounds neither grow memory nor allocate.
    explicit SilentAudio(bool record = true) : record_(record) {}
    std::vector<Played> played;
    std::vector<uint32_t> stopped;

    void PlayOneShot(const std::string& fullPath, float volume, uint32_t group) override {
        if (record_) played.push_back({fullPath, volume, group});
    }
    void PlayLoop(const std::string& fullPath, float volume, uint32_t group) override {
        if (record_) played.push_back({fullPath, volume, group, true});
    }
    void StopGroup(uint32_t group) override {
        if (record_) stopped.push_back(group);
    }
    bool IsGroupPlaying(uint32_t) override { return false; }
    bool oneShotsPaused = false;
    void SetOneShotsPaused(bool paused) override { oneShotsPaused = paused; }

    // Streams are taken whole at once, as if played instantly; the count shows what was heard.
    size_t streamedFrames = 0;
    uint32_t OpenStream() override { return ++lastStream_; }
    size_t QueueStream(uint32_t, const int16_t*, size_t frames, float) override {
        streamedFrames += frames;
        return frames;
    }

private:
    bool record_;
    uint32_t lastStream_ = 0;
};

}  // namespace kovra
