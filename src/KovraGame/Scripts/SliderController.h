// The power slider: sweeps its widget's value between 0.1 and 0.9 at one unit per second while
// moving; the controller starts it from the pose or angle menu and stops and reads it at launch.
// Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class SliderController : public Component {
public:
    Ref<Slider> slider;  // authored; its own range and clamping apply

    void StartMove();
    void StopMove() { isMoving = false; }
    float GetSliderValue() const;
    bool IsMoving() const { return isMoving; }

    void VisitFields(FieldVisitor& v) override { v.Field("slider", slider); }
    // No first-frame reset of isMoving: it starts false anyway, and the slider's first frame
    // comes only when its menu is first shown, which is right after OnPoseOkButton's StartMove;
    // a reset there would leave the first run's slider standing still.
    void OnFrame() override;

private:
    float min_acceleration = 0.1f;
    float max_acceleration = 0.9f;
    float speed = 1.0f;
    int direction = 1;
    bool isMoving = false;
};

}  // namespace kovra
