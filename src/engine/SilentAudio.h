// An audio backend that plays nothing and records every request: headless runs and tests.
// Main thread only, like every AudioSystem.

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
    };
    std::vector<Played> played;
    std::vector<uint32_t> stopped;

    void PlayOneShot(const std::string& fullPath, float volume, uint32_t group) override {
        played.push_back({fullPath, volume, group});
    }
    void StopGroup(uint32_t group) override { stopped.push_back(group); }
    bool IsGroupPlaying(uint32_t) override { return false; }
};

}  // namespace kovra
