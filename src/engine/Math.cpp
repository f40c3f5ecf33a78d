// Out-of-line maths: Euler angles from a quaternion, and the look rotation.
#include <algorithm>
#include <cmath>

#include "platform/math.h"

namespace kovra {

Vec3 Quat::ToEuler() const {
    // Inverse of Euler(): q = Ry * Rx * Rz. Rotation matrix terms for that order.
    float m12 = 2 * (y * z - w * x);  // -sin(x)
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

Quat LookRotation(Vec3 forward, Vec3 up) {
    Vec3 z = forward.Normalized();
    if (z.SqrMagnitude() < 0.5f) return Quat::Identity();
    Vec3 x = Vec3::Cross(up, z).Normalized();
    if (x.SqrMagnitude() < 0.5f) x = Vec3::Cross(Vec3::Forward(), z).Normalized();  // looking straight up/down
    if (x.SqrMagnitude() < 0.5f) x = Vec3::Right();
    Vec3 y = Vec3::Cross(z, x);
    // Rotation matrix with columns x, y, z to a quaternion (Shepperd's method).
    float m00 = x.x, m01 = y.x, m02 = z.x;
    float m10 = x.y, m11 = y.y, m12 = z.y;
    float m20 = x.z, m21 = y.z, m22 = z.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

}  // namespace kovra
