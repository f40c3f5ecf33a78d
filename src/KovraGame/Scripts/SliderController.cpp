#include "KovraGame/Scripts/SliderController.h"

namespace kovra {

void SliderController::StartMove() {
    Log::Info("SliderController StartMove");
    isMoving = true;
}

float SliderController::GetSliderValue() const {
    const Slider* widget = slider.Get();
    return widget ? widget->Value() : 0.0f;
}

void SliderController::OnFrame() {
    Slider* widget = slider.Get();
    if (!isMoving || !widget) return;
    // Strict tests, no clamping: the value may pass a turning point by one frame's step.
    float v = widget->Value();
    if (v < min_acceleration) {
        direction = 1;
    } else if (widget->Value() > max_acceleration) {
        direction = -1;
    }
    widget->SetValue(v + Time::DeltaTime() * speed * static_cast<float>(direction));
}

}  // namespace kovra
