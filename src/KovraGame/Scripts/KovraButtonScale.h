// Press feedback of a button: shrinks it to 0.95 of its created scale while a pointer is down
// and plays the click sound; the scale is always computed from the stored one, so presses never
// compound. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class KovraButtonScale : public Component {
public:
    static constexpr float PRESSED_SCALE = 0.95f;

    void OnCreated() override { localScale = GetObject().LocalScale(); }
    void OnPointerDown(const PointerEvent& event) override;
    void OnPointerUp(const PointerEvent& event) override;

private:
    Vec3 localScale{1, 1, 1};
};

}  // namespace kovra
