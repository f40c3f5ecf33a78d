#include "KovraGame/Scripts/TutorialHand.h"

#include <cmath>

#include "platform/ui.h"

namespace kovra {

void TutorialHand::OnFirstFrame() {
    if (auto* rt = GetObject().GetComponent<RectTransform>()) rest_ = rt->anchoredPosition;
    scale_ = GetObject().LocalScale();
}

void TutorialHand::OnFrame() {
    auto* rt = GetObject().GetComponent<RectTransform>();
    if (!rt) return;
    phase_ = std::fmod(phase_ + Time::UnscaledDeltaTime() * tapsPerSecond, 1.0f);
    // Down quickly, a short press, then back up slowly: reads as a tap, not a wobble.
    const float down = phase_ < 0.25f ? phase_ / 0.25f : (phase_ < 0.4f ? 1.0f : 1.0f - (phase_ - 0.4f) / 0.6f);
    rt->anchoredPosition = {rest_.x, rest_.y - travel * down};
    const float press = 1.0f - 0.08f * (phase_ >= 0.25f && phase_ < 0.4f ? 1.0f : 0.0f);
    GetObject().SetLocalScale({scale_.x * press, scale_.y * press, scale_.z});
}

}  // namespace kovra
