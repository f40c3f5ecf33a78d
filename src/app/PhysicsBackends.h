// The physics backends of this build and the one place that makes them: the program, the game's
// tests and the benchmarks make the default, and the physics contract tests run against every one
// listed. Adding a backend is a line in PhysicsBackends.cpp. Main thread only.
#pragma once

#include <memory>
#include <span>

#include "engine/Backends.h"

namespace kovra {

struct PhysicsBackendMaker {
    const char* name;  // one word (test names, the log)
    std::unique_ptr<PhysicsSystem> (*make)();
};

// Every physics backend of the build, the default first.
std::span<const PhysicsBackendMaker> PhysicsBackendMakers();
// A new world of the default backend.
std::unique_ptr<PhysicsSystem> MakePhysicsBackend();

}  // namespace kovra
