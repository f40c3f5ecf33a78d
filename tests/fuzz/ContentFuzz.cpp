// Scene and template files: any file loads without a crash, as a scene in a headless world with
// every component type of the game registered and real physics, and runs a few frames. The
// input can name the repository's templates, scenes, pictures and sounds: its content folder
// links to them.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "KovraGame/RegisterGame.h"
#include "app/PhysicsBackends.h"
#include "engine/EngineCore.h"
#include "engine/SilentAudio.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/reflect.h"

namespace fs = std::filesystem;

namespace {
fs::path g_root;  // content/ and data/ for this process

void Cleanup() {
    std::error_code ec;
    fs::remove_all(g_root, ec);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kovra::Log::SetStderrEnabled(false);
    g_root = fs::temp_directory_path() / ("kovra-fuzz-content-" + std::to_string(::getpid()));
    fs::create_directories(g_root / "content" / "scenes");
    fs::create_directories(g_root / "data");
    fs::path real = fs::path(KOVRA_SOURCE_DIR) / "content";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(real, ec))
        if (entry.path().filename() != "scenes")
            fs::create_directory_symlink(entry.path(), g_root / "content" / entry.path().filename(), ec);
    for (const auto& entry : fs::directory_iterator(real / "scenes", ec))
        fs::create_symlink(entry.path(), g_root / "content" / "scenes" / entry.path().filename(), ec);
    std::atexit(Cleanup);
    kovra::RegisterEngineComponents();
    kovra::RegisterPhysicsComponents();
    kovra::RegisterGameComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(g_root / "content" / "scenes" / "Fuzz.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    kovra::Backends::SetAudio(std::make_unique<kovra::SilentAudio>());
    kovra::Backends::SetPhysics(kovra::MakePhysicsBackend());
    {
        kovra::EngineConfig config;
        config.contentRoot = (g_root / "content").string();
        config.dataFolder = (g_root / "data").string();
        config.headless = true;
        kovra::EngineCore engine(config);
        if (engine.LoadSceneNow("Fuzz"))
            for (int i = 0; i < 3; ++i) engine.Frame(1.0f / 60.0f);
    }
    kovra::Backends::SetPhysics(nullptr);
    kovra::Backends::SetAudio(nullptr);
    return 0;
}
