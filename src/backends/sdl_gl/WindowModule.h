// The window backend's entry points as one table, for a program that loads this backend as a
// module (dlopen) only when it opens a window or a sound device: a headless run then never loads
// SDL, OpenGL or the mixer. The module exports WINDOW_MODULE_ENTRY; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "backends/sdl_gl/WindowFrontend.h"
#include "engine/Backends.h"

namespace kovra {

struct WindowModule {
    // As CreateWindowFrontend and CreateSdlMixerAudio: nullptr, with one log line, on failure.
    std::unique_ptr<Frontend> (*createFrontend)(const WindowOptions& options);
    std::unique_ptr<AudioSystem> (*createAudio)();
    // WindowFrontend::ReadFrame; false for a frontend that is not this module's window.
    bool (*readFrame)(Frontend& frontend, std::vector<uint8_t>& rgbTopFirst, int& width, int& height);
};

// The name of the module's one exported function, returning its table.
inline constexpr const char* WINDOW_MODULE_ENTRY = "kovra_window_module";
inline constexpr const char* WINDOW_MODULE_FILE = "kovra_window.so";

}  // namespace kovra
