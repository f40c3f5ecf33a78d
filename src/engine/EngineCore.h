// The engine core: owns every object and component, runs the frame order, the fixed physics
// steps, the timed sequences, scene loads and template instances. One instance is current at a
// time (the app's, or a test fixture's); the free functions of platform/runtime.h act on it.
// Main thread only, except MainThread::Post.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Backends.h"
#include "platform/object.h"

namespace kovra {

struct EngineState;

struct EngineConfig {
    std::string contentRoot = "content";
    std::string dataFolder;  // empty: the XDG default (engine/Services.h)
    bool headless = true;
    uint64_t seed = 1;
    int screenWidth = 1280;  // headless screen size for UI layout
    int screenHeight = 720;
    int maxStepsPerFrame = 16;  // fixed-step catch-up cap (the frame time is capped at 1/3 s too)
};

class EngineCore {
public:
    explicit EngineCore(const EngineConfig& config);  // becomes Current()
    ~EngineCore();
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;
    static EngineCore* Current();

    // Runs one frame of `frameSeconds` (unscaled): main-thread queue, input, first-frame hooks,
    // fixed steps, per-frame hooks, sequences, late hooks, render, end of frame.
    void Frame(float frameSeconds);
    // Loads a scene at once (start-up and tests); Scenes::Load defers to the end of the frame.
    bool LoadSceneNow(const std::string& name);

    // Input for the next frame (window events or scripted input).
    void SetPointer(const PointerState& pointer);
    void SetScreenSize(int width, int height);
    // Pixels of the screen's edges that the device covers (notch, rounded corners, gesture bar);
    // Screen::SafeArea is what is left. All 0 by default.
    void SetSafeAreaInsets(int left, int top, int right, int bottom);
    // Pixels along the top and bottom edges that a banner advert holds while it shows. Widgets
    // laid out in the safe area keep clear of them too: Screen::SafeArea leaves out the larger of
    // each edge's inset and its reserve. Set by the ad overlay; 0 by default.
    void SetReservedEdges(int top, int bottom);
    // A full-screen advert takes every touch: while captured, pointer hits land only inside
    // `root` (none when it is null) and the game's reads of the pointer see it idle. A press
    // begun outside before the capture never clicks. Set by the ad network's screen.
    void CapturePointer(Object* root);
    void ReleasePointer();
    void RequestQuit() { quit_ = true; }
    bool QuitRequested() const { return quit_; }
    const EngineConfig& Config() const { return config_; }

    // Everything the engine holds (engine/EngineState.h); for the engine's own files.
    EngineState& State() { return *state_; }

private:
    EngineConfig config_;
    std::unique_ptr<EngineState> state_;
    bool quit_ = false;
};

}  // namespace kovra
