/*
 * Opens an SDL window with a GL context, gathers input once per poll and draws each frame through
 * a framebuffer of its own. Init brings things up in stages and records each one in a member, so
 * the destructor can undo exactly as far as it got. PollEvents folds SDL's event queue into one
 * pointer state and a few flags, and refreshes the sizes that Render draws at. Render fills the
 * offscreen target and copies it to the window; ReadFrame and Screenshot read that target
 * afterwards, guarded by hasFrame_. GL calls need the context made here to be current.
 */
#include "backends/sdl_gl/WindowFrontend.h"

#include <cstdlib>

#include <SDL2/SDL.h>

#include "backends/sdl_gl/GlFunctions.h"
#include "backends/sdl_gl/PngFile.h"
#include "backends/sdl_gl/SceneCollector.h"
#include "backends/sdl_gl/SceneFrame.h"
#include "backends/sdl_gl/SceneRenderer.h"
#include "backends/sdl_gl/TextureRegistry.h"
#include "backends/sdl_gl/UiRenderer.h"
#include "platform/log.h"

namespace kovra {

// The collector refills the one frame on each Render, and both renderers then read from it. Kept
// as one object so that the destructor can drop everything at once while the context is current.
struct WindowFrontend::Renderers {
    SceneCollector collector;
    SceneFrame frame;
    SceneRenderer scene;
    UiRenderer ui;
};

std::unique_ptr<Frontend> CreateWindowFrontend(const WindowOptions& options) { return WindowFrontend::Create(options); }

// The constructor is private, so make_unique cannot reach it. When Init fails, f is destroyed on
// return and its destructor releases whatever had been made by then.
std::unique_ptr<WindowFrontend> WindowFrontend::Create(const WindowOptions& options) {
    std::unique_ptr<WindowFrontend> f(new WindowFrontend());
    if (!f->Init(options)) return nullptr;
    return f;
}

// The order matters: video, window, context, entry points, renderers, size, target. Each step uses
// the one before it, and a failure returns false without cleaning up, which is left to the
// destructor.
bool WindowFrontend::Init(const WindowOptions& options) {
    // The driver is chosen when video starts, so the variable must be set before.
    if (options.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Info(std::string("Window: no display (") + SDL_GetError() + "); running headless");
        return false;
    }
    // Set only after success, so that the destructor quits the subsystems only when they were
    // started.
    videoInited_ = true;
    // SDL reads these attributes when it makes the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Width and height fall back separately: a request for 0 x 600 opens 1280 x 600.
    const int w = options.width > 0 ? options.width : 1280, h = options.height > 0 ? options.height : 720;
    const std::string title = options.title.empty() ? std::string("Kovra") : options.title;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        Log::Info(std::string("Window: cannot open a window (") + SDL_GetError() + "); running headless");
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        // No desktop OpenGL 3.3 (a browser, a phone): OpenGL ES 3.0 runs the same renderer.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        context_ = SDL_GL_CreateContext(window_);
    }
    if (!context_) {
        Log::Info(std::string("Window: no OpenGL 3.3 context (") + SDL_GetError() + "); running headless");
        return false;
    }
    const char* missing = nullptr;
    // Entry points are looked up only now because SDL_GL_CreateContext has just made the context
    // current. On failure, missing names the function that was not found.
    if (!gl::Load([](const char* name) { return SDL_GL_GetProcAddress(name); }, &missing)) {
        Log::Info(std::string("Window: OpenGL lacks ") + missing + "; running headless");
        return false;
    }
    // Offscreen there is no display to wait for, so the swap returns at once; in a real window it
    // waits for the vertical refresh.
    SDL_GL_SetSwapInterval(options.offscreen ? 0 : 1);
    TextureRegistry::SetContextAlive(true);
    renderers_ = std::make_unique<Renderers>();
    if (!renderers_->scene.Init() || !renderers_->ui.Init()) {
        Log::Info("Window: the renderer cannot start (see the lines above); running headless");
        return false;
    }
    // EnsureTarget allocates at pixelW_ x pixelH_, which are still 0 until this call.
    UpdateSize();
    if (!EnsureTarget()) {
        Log::Info("Window: no colour buffer of the window's size; running headless");
        return false;
    }
    Log::Info(std::string("Window: ") + std::to_string(pixelW_) + "x" + std::to_string(pixelH_) + " on " +
              SDL_GetCurrentVideoDriver() + ", OpenGL " + reinterpret_cast<const char*>(gl::GetString(GL_VERSION)) +
              " (" + reinterpret_cast<const char*>(gl::GetString(GL_RENDERER)) + ")");
    return true;
}

// Runs for a half-built window too, so each stage is tested before it is undone. Teardown is the
// reverse of Init: GL objects first, then the context, the window and the video subsystem.
WindowFrontend::~WindowFrontend() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        renderers_.reset();  // frees GL objects: the context must still be current
        ReleaseTarget();
        // The registry frees its textures here, so this has to come before the context is deleted.
        TextureRegistry::SetContextAlive(false);
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (videoInited_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Keeps two sizes, because mouse events come in window units while drawing needs pixels. On a
// display scaled by two, a 1280 x 720 window has a 2560 x 1440 drawable. If SDL reports no
// drawable size, one unit counts as one pixel.
void WindowFrontend::UpdateSize() {
    SDL_GetWindowSize(window_, &windowW_, &windowH_);
    SDL_GL_GetDrawableSize(window_, &pixelW_, &pixelH_);
    if (pixelW_ <= 0 || pixelH_ <= 0) {
        pixelW_ = windowW_;
        pixelH_ = windowH_;
    }
}

// Only the sizes change here; the offscreen target is rebuilt by the next Render through
// EnsureTarget.
void WindowFrontend::Resize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    UpdateSize();
}

// Empties the SDL queue. The Escape and background flags and the wheel cover this one poll, while
// the finger id, the fullscreen flag and the tracker carry over to the next. Returns false once a
// quit or close event was seen, though the remaining events are still handled.
bool WindowFrontend::PollEvents(PointerState& pointer) {
    escape_ = false;
    background_ = false;
    pointer_.BeginPoll();
    pointer.wheel = 0;
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND: background_ = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                    background_ = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                    UpdateSize();
                break;
            case SDL_KEYDOWN:
                // A held key sends repeats; without this test, holding F11 would keep toggling
                // fullscreen.
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_ESCAPE) escape_ = true;
                if (e.key.keysym.sym == SDLK_F11) {
                    fullscreen_ = !fullscreen_;
                    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                    UpdateSize();
                }
                break;
            // Touches also arrive as synthetic mouse events; those are skipped so that a touch is
            // counted once, through the finger events.
            case SDL_MOUSEMOTION:
                // While a finger drives the pointer (fingerId_ is 0 or more), the real mouse is
                // ignored as well, so the two cannot pull the position back and forth.
                if (e.motion.which != SDL_TOUCH_MOUSEID && fingerId_ < 0)
                    pointer_.Move(WindowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y),
                                                 windowW_, windowH_, pixelW_, pixelH_));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && fingerId_ < 0) {
                    Vec2 p = WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), windowW_,
                                            windowH_, pixelW_, pixelH_);
                    if (e.type == SDL_MOUSEBUTTONDOWN) pointer_.Press(p);
                    else pointer_.Release(p);
                }
                break;
            case SDL_MOUSEWHEEL:
                // Summed because one poll may hold several wheel events: steps of 1 and 2 give 3.
                // A flipped direction is negated so that the sign means the same on such systems.
                pointer.wheel +=
                    static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                break;
            case SDL_FINGERDOWN:
                // The first finger down owns the pointer until it lifts; further fingers are
                // ignored meanwhile.
                if (fingerId_ < 0) {
                    fingerId_ = e.tfinger.fingerId;
                    // SDL gives finger positions as fractions of the window, so only the pixel
                    // size is needed here, unlike for the mouse.
                    pointer_.Press(TouchToScreen(e.tfinger.x, e.tfinger.y, pixelW_, pixelH_));
                }
                break;
            case SDL_FINGERMOTION:
                if (e.tfinger.fingerId == fingerId_)
                    pointer_.Move(TouchToScreen(e.tfinger.x, e.tfinger.y, pixelW_, pixelH_));
                break;
            case SDL_FINGERUP:
                if (e.tfinger.fingerId == fingerId_) {
                    fingerId_ = -1;
                    pointer_.Release(TouchToScreen(e.tfinger.x, e.tfinger.y, pixelW_, pixelH_));
                }
                break;
            default: break;
        }
    }
    // Without a window manager a fullscreen switch or a resize may come with no event at all, or
    // before the new size is known; asking every frame keeps the drawing and the layout in step.
    UpdateSize();
    pointer.position = pointer_.Position();
    pointer.held = pointer_.Held();
    return open;
}

// Makes the offscreen target match the current pixel size. It returns at once when the size is
// unchanged, so calling it every frame is cheap; otherwise the old buffers are freed and new ones
// made. Returns false, with no target left, for an empty size or an incomplete framebuffer.
bool WindowFrontend::EnsureTarget() {
    if (fbo_ && targetW_ == pixelW_ && targetH_ == pixelH_) return true;
    ReleaseTarget();
    if (pixelW_ <= 0 || pixelH_ <= 0) return false;
    gl::GenFramebuffers(1, &fbo_);
    gl::GenRenderbuffers(1, &colorRb_);
    gl::GenRenderbuffers(1, &depthRb_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, pixelW_, pixelH_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, pixelW_, pixelH_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        ReleaseTarget();
        return false;
    }
    targetW_ = pixelW_;
    targetH_ = pixelH_;
    // The new buffers hold no drawing yet, so ReadFrame must refuse until Render has run.
    hasFrame_ = false;
    return true;
}

void WindowFrontend::ReleaseTarget() {
    // The entry point is null when Init failed before loading it; in that case no buffers were
    // made either.
    if (!gl::DeleteFramebuffers) return;
    if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
    if (colorRb_) gl::DeleteRenderbuffers(1, &colorRb_);
    if (depthRb_) gl::DeleteRenderbuffers(1, &depthRb_);
    // Zeroed names make a second call do nothing and make EnsureTarget build anew.
    fbo_ = colorRb_ = depthRb_ = 0;
    targetW_ = targetH_ = 0;
}

// The scene is drawn before the UI so that widgets end up on top. Without a target the frame is
// skipped and nothing is swapped.
void WindowFrontend::Render() {
    if (!EnsureTarget()) return;
    Renderers& r = *renderers_;
    r.collector.Collect(r.frame, &r.scene.Meshes());
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    r.scene.Draw(r.frame, pixelW_, pixelH_);
    r.ui.Draw(r.frame.canvases, pixelW_, pixelH_);
    // Show the frame; the offscreen buffer keeps it for Screenshot.
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Both rectangles have the same size, so pixels are copied one to one without scaling.
    gl::BlitFramebuffer(0, 0, pixelW_, pixelH_, 0, 0, pixelW_, pixelH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window_);
    hasFrame_ = true;
}

// Reports the target's size rather than the window's, since the window may have been resized after
// the last frame. The fbo_ test covers a target that was released but not rebuilt, where hasFrame_
// can still be true.
bool WindowFrontend::ReadFrame(std::vector<uint8_t>& rgb, int& width, int& height) {
    if (!hasFrame_ || !fbo_) return false;
    width = targetW_;
    height = targetH_;
    // Four bytes per pixel: 1280 x 720 needs 3,686,400. The cast comes first so that the product
    // is computed in size_t, not int.
    readback_.resize(static_cast<size_t>(width) * height * 4);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readback_.data());
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // OpenGL returns the bottom row first, while callers expect the top row first and no alpha.
    FlipToRgb(readback_.data(), width, height, rgb);
    return true;
}

// Draws a frame first if there is none for the current target. That Render can itself come back
// without a frame, so ReadFrame's result still decides.
bool WindowFrontend::Screenshot(const std::string& path) {
    if (!hasFrame_) Render();
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    if (!ReadFrame(rgb, w, h)) {
        Log::Error("Screenshot: no frame to write to \"" + path + "\"");
        return false;
    }
    if (!WritePng(path, rgb.data(), w, h)) return false;
    Log::Info("Screenshot: " + path + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");
    return true;
}

void WindowFrontend::FinishGpu() { gl::Finish(); }

bool WindowFrontend::UploadTexture(TextureId id, const uint8_t* rgba, int width, int height) {
    return TextureRegistry::Upload(id, rgba, width, height);
}

void WindowFrontend::ReleaseTexture(TextureId id) { TextureRegistry::Release(id); }

}  // namespace kovra
