// Out-of-line maths: Euler angles from a quaternion.
#include <algorithm>

#include "platform/math.h"

namespace kovra {

Vec3 Quat::ToEuler() const {
    // Inverse of Euler(): q = Ry * Rx * Rz. Rotation matrix terms for that order.
    float m12 = 2 * (y * z - w * x);   // -sin(x)
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    if (std::fabs(sx) < 0.9999f) {
        ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
        ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
    } else {
        // Gimbal lock: put everything into yaw.
        ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
        ez = 0;
    }
    return {ex * RAD_TO_DEG, ey * RAD_TO_DEG, ez * RAD_TO_DEG};
}

}  // namespace kovra
