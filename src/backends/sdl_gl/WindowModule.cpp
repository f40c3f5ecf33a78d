// The table a program finds with dlsym(WINDOW_MODULE_ENTRY) once it has loaded this module.
#include "backends/sdl_gl/WindowModule.h"

#include "backends/sdl_gl/SdlMixerAudio.h"

namespace kovra {
namespace {

bool ReadFrame(Frontend& frontend, std::vector<uint8_t>& rgbTopFirst, int& width, int& height) {
    auto* window = dynamic_cast<WindowFrontend*>(&frontend);
    return window && window->ReadFrame(rgbTopFirst, width, height);
}

constexpr WindowModule MODULE{CreateWindowFrontend, CreateSdlMixerAudio, ReadFrame};

}  // namespace
}  // namespace kovra

extern "C" __attribute__((visibility("default"))) const kovra::WindowModule* kovra_window_module() {
    return &kovra::MODULE;
}
