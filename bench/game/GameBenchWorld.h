// The engine as the game benchmarks run it: the tests' EngineWorld with every component type
// registered, the default physics backend, silent audio as the game's headless runs have it, the
// repository's content and a temporary data folder removed at the end. No log capture, no GoogleTest. Main thread only.
#pragma once

#include <string>

#include <unistd.h>

#include "KovraGame/RegisterGame.h"
#include "app/PhysicsBackends.h"
#include "platform/physics.h"
#include "support/EngineWorld.h"

namespace kovra {

class GameBenchWorld : public test::EngineWorld {
public:
    explicit GameBenchWorld(const std::string& name) {
        Log::SetStderrEnabled(false);
        Open(std::filesystem::temp_directory_path() / ("kovra-bench-" + name + "-" + std::to_string(::getpid())),
             false);
    }
    ~GameBenchWorld() override { Close(); }

    void BeforeStart() override {
        RegisterGameComponents();
        RegisterPhysicsComponents();
        Backends::SetPhysics(MakePhysicsBackend());
        // Silent as a headless game run is: no record of the sounds played.
        Backends::SetAudio(std::make_unique<SilentAudio>(false));
        audio = nullptr;
    }
};

}  // namespace kovra
