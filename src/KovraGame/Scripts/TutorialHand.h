// The tutorial's pointing hand: taps up and down over the button it points at, on unscaled
// time, since the tutorial holds the game clock while it waits. Presentation only. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class TutorialHand : public Component {
public:
    float travel = 18;  // reference units the hand moves on each tap
    float tapsPerSecond = 1.6f;
    void VisitFields(FieldVisitor& v) override {
        v.Field("travel", travel);
        v.Field("tapsPerSecond", tapsPerSecond);
    }
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    Vec2 rest_{};
    Vec3 scale_{1, 1, 1};
    float phase_ = 0;
};

}  // namespace kovra
