// The primary pointer (mouse or first touch) in screen pixels, origin bottom-left, as seen at the
// start of the current frame. Scripted input and the window both feed it. Main thread only.
#pragma once

#include "platform/math.h"

namespace kovra {

struct PointerEvent {
    Vec2 position;
};

namespace Input {
Vec2 PointerPosition();
bool PointerWentDown();  // pressed during this frame
bool PointerHeld();
bool PointerReleased();  // released during this frame
// The back key (Escape on desktops, the back button on phones) went down during this frame.
bool BackPressed();
// Takes this frame's back key: BackPressed() reads false for every later reader of the frame (a
// full-screen advert covers the game and the key is the advert's).
void ConsumeBack();
// Mouse wheel notches turned during this frame (away from the player positive); 0 without a wheel.
float WheelDelta();
}  // namespace Input

}  // namespace kovra
