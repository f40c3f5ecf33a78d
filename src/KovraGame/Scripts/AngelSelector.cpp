#include "KovraGame/Scripts/AngelSelector.h"

#include <cmath>

namespace kovra {

void AngelSelector::OnFirstFrame() {
    isMoving = true;
    if (Object* pivot = ArrowPrivot.Get()) original_direction = pivot->Forward();
}

float AngelSelector::GetSignedAngel() const {
    Object* pivot = ArrowPrivot.Get();
    if (!pivot) return 0;
    Vec3 from = original_direction.Normalized();
    Vec3 to = pivot->Forward().Normalized();
    float cosine = Clamp(Vec3::Dot(from, to), -1.0f, 1.0f);
    float angle = std::acos(cosine) * RAD_TO_DEG;
    float sign = Vec3::Dot(Vec3::Up(), Vec3::Cross(from, to)) < 0 ? -1.0f : 1.0f;
    return angle * sign;
}

void AngelSelector::OnFrame() {
    Object* pivot = ArrowPrivot.Get();
    if (!isMoving || !pivot) return;
    // Strict tests, no clamping: the angle may pass a turning point by one frame's turn.
    if (GetSignedAngel() > max_angel) {
        direction = -1;
    } else if (GetSignedAngel() < min_angel) {
        direction = 1;
    }
    float turn = Time::DeltaTime() * angular_speed * static_cast<float>(direction);
    // About the pivot's own up axis: post-multiplying turns in local space.
    pivot->SetLocalRotation(pivot->LocalRotation() * Quat::AngleAxis(turn, Vec3::Up()));
}

}  // namespace kovra
