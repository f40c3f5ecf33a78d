// The window frontend: an SDL2 window with an OpenGL 3.3 core context, its events (pointer from
// mouse or first touch, resize, F11 fullscreen, Escape, close) and its drawing (3D view, then the
// UI, into an offscreen colour buffer that is shown and kept for screenshots). One at a time per
// process: the GL entry points and the texture registry are process-wide. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl_gl/PointerTracker.h"
#include "engine/Backends.h"

struct SDL_Window;

namespace kovra {

struct WindowOptions {
    int width = 1280, height = 720;
    // SDL's offscreen video driver: a GL context with no display, for screenshots and tests.
    bool offscreen = false;
    std::string title;
};

// nullptr, with one log line, when no window or GL context can be made (the app runs headless).
std::unique_ptr<Frontend> CreateWindowFrontend(const WindowOptions& options);

class WindowFrontend : public Frontend {
public:
    static std::unique_ptr<WindowFrontend> Create(const WindowOptions& options);
    ~WindowFrontend() override;
    WindowFrontend(const WindowFrontend&) = delete;
    WindowFrontend& operator=(const WindowFrontend&) = delete;

    bool PollEvents(PointerState& pointer) override;
    void Render() override;
    int Width() const override { return pixelW_; }
    int Height() const override { return pixelH_; }
    bool Screenshot(const std::string& path) override;
    bool EscapePressed() override { return escape_; }
    bool WentToBackground() override { return background_; }
    bool UploadTexture(TextureId id, const uint8_t* rgba, int width, int height) override;
    void ReleaseTexture(TextureId id) override;

    // The last frame as RGB rows top-first (what Screenshot writes). False before any frame.
    bool ReadFrame(std::vector<uint8_t>& rgbTopFirst, int& width, int& height);
    // Waits until the GPU has finished the submitted work (benchmarks).
    void FinishGpu();
    // Changes the window size (tests; the player resizes by hand).
    void Resize(int width, int height);

private:
    WindowFrontend() = default;
    bool Init(const WindowOptions& options);
    void UpdateSize();
    bool EnsureTarget();
    void ReleaseTarget();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool videoInited_ = false;
    int windowW_ = 0, windowH_ = 0, pixelW_ = 0, pixelH_ = 0;
    bool escape_ = false;
    bool background_ = false;  // minimised, hidden or sent to the background in this poll
    bool fullscreen_ = false;
    bool hasFrame_ = false;
    int64_t fingerId_ = -1;  // the touch that drives the pointer; -1 none
    PointerTracker pointer_;
    unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    int targetW_ = 0, targetH_ = 0;
    struct Renderers;  // the scene walk and the 3D and UI renderers (WindowFrontend.cpp)
    std::unique_ptr<Renderers> renderers_;
    std::vector<uint8_t> readback_;
};

}  // namespace kovra
