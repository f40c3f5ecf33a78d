// The engine as the game benchmarks run it: every component type registered, real Bullet
// physics, silent audio, the repository's content and a temporary data folder removed at the end.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "KovraGame/RegisterGame.h"
#include "backends/bullet/BulletPhysics.h"
#include "engine/EngineCore.h"
#include "engine/SilentAudio.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace kovra {

class GameBenchWorld {
public:
    explicit GameBenchWorld(const std::string& name) {
        data_ = std::filesystem::temp_directory_path() / ("kovra-bench-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data_);
        Log::SetStderrEnabled(false);
        RegisterEngineComponents();
        RegisterGameComponents();
        RegisterPhysicsComponents();
        Backends::SetAudio(std::make_unique<SilentAudio>());
        Backends::SetPhysics(std::make_unique<BulletPhysics>());
        EngineConfig c;
        c.contentRoot = KOVRA_SOURCE_DIR "/content";
        c.dataFolder = data_.string();
        engine_ = std::make_unique<EngineCore>(c);
    }
    ~GameBenchWorld() {
        engine_.reset();
        Backends::SetPhysics(nullptr);
        Backends::SetAudio(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }
    GameBenchWorld(const GameBenchWorld&) = delete;
    GameBenchWorld& operator=(const GameBenchWorld&) = delete;

protected:
    std::filesystem::path data_;
    std::unique_ptr<EngineCore> engine_;
};

}  // namespace kovra
