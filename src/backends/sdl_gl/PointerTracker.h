// The primary pointer as the window sees it: SDL window coordinates (origin top-left, window
// units) mapped to screen pixels with the origin at the bottom-left, and press/release folded
// into the held flag the engine reads once per frame. A press and a release inside one poll
// still show the pointer held for that frame, the release following in the next, so that a
// quick click is never lost. Plain logic, no SDL; main thread.
#pragma once

#include "platform/math.h"

namespace kovra {

// Window units to drawable pixels, y flipped; the point lands on the centre of its pixel.
// `windowW/H` are the window's size in window units, `pixelW/H` its drawable size.
inline Vec2 WindowToScreen(float x, float y, int windowW, int windowH, int pixelW, int pixelH) {
    const float sx = windowW > 0 ? static_cast<float>(pixelW) / static_cast<float>(windowW) : 1.0f;
    const float sy = windowH > 0 ? static_cast<float>(pixelH) / static_cast<float>(windowH) : 1.0f;
    return {(x + 0.5f) * sx, (static_cast<float>(windowH) - y - 0.5f) * sy};
}

// Touch positions come normalised to [0, 1] over the window, origin top-left.
inline Vec2 TouchToScreen(float nx, float ny, int pixelW, int pixelH) {
    return {Clamp01(nx) * static_cast<float>(pixelW), (1.0f - Clamp01(ny)) * static_cast<float>(pixelH)};
}

class PointerTracker {
public:
    void BeginPoll() {
        if (releasePending_) held_ = false;
        releasePending_ = false;
        pressedThisPoll_ = false;
    }
    void Press(Vec2 p) {
        position_ = p;
        held_ = true;
        pressedThisPoll_ = true;
        releasePending_ = false;
    }
    void Release(Vec2 p) {
        position_ = p;
        if (pressedThisPoll_) releasePending_ = true;
        else held_ = false;
    }
    void Move(Vec2 p) { position_ = p; }
    Vec2 Position() const { return position_; }
    bool Held() const { return held_; }

private:
    Vec2 position_{};
    bool held_ = false;
    bool pressedThisPoll_ = false;
    bool releasePending_ = false;
};

}  // namespace kovra
