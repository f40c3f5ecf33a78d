#include "KovraGame/Scripts/SceneHelpers.h"

#include <cmath>

namespace kovra {

bool isUnderTag(const Object* node, const std::string& tag) {
    for (const Object* o = node; o; o = o->Parent())
        if (o->CompareTag(tag)) return true;
    return false;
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

Quat FromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.Normalized(), b = to.Normalized();
    if (a.SqrMagnitude() < 0.5f || b.SqrMagnitude() < 0.5f) return Quat::Identity();
    float d = Vec3::Dot(a, b);
    if (d < -0.999999f) {
        // Opposite directions: half a turn about any axis perpendicular to `a`.
        Vec3 axis = Vec3::Cross(Vec3::Right(), a);
        if (axis.SqrMagnitude() < 1e-6f) axis = Vec3::Cross(Vec3::Up(), a);
        return Quat::AngleAxis(180, axis);
    }
    Vec3 c = Vec3::Cross(a, b);
    return Quat{c.x, c.y, c.z, 1 + d}.Normalized();
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
    Vec3 delta = target - current;
    float distance = delta.Magnitude();
    if (distance <= maxDistance || distance < 1e-9f) return target;
    return current + delta * (maxDistance / distance);
}

}  // namespace kovra
