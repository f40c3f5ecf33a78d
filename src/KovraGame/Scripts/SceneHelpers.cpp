/*
 * Answers tag questions by walking up the parent links, and does the vector arithmetic for turning
 * and stepping props. The functions keep no state between calls.
 */
#include "KovraGame/Scripts/SceneHelpers.h"

#include <cmath>

namespace kovra {

bool isUnderTag(const Object* node, const std::string& tag) {
    for (const Object* o = node; o; o = o->Parent())
        if (o->CompareTag(tag)) return true;
    return false;
}

Quat FromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.Normalized(), b = to.Normalized();
    // A unit vector has squared length 1, so a value below 0.5 means that an input had no usable
    // direction; the result is then no rotation.
    if (a.SqrMagnitude() < 0.5f || b.SqrMagnitude() < 0.5f) return Quat::Identity();
    float d = Vec3::Dot(a, b);
    if (d < -0.999999f) {
        // Opposite directions: half a turn about any axis perpendicular to `a`.
        Vec3 axis = Vec3::Cross(Vec3::Right(), a);
        // When `a` lies along the right axis the first cross product vanishes, so the up axis
        // supplies the perpendicular.
        if (axis.SqrMagnitude() < 1e-6f) axis = Vec3::Cross(Vec3::Up(), a);
        return Quat::AngleAxis(180, axis);
    }
    Vec3 c = Vec3::Cross(a, b);
    // The parts are sin and 1 + cos of the angle, which normalize to the half-angle quaternion: at
    // 90 degrees, 1 and 1 become 0.707 and 0.707.
    return Quat{c.x, c.y, c.z, 1 + d}.Normalized();
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
    Vec3 delta = target - current;
    float distance = delta.Magnitude();
    // Returning the target here also keeps the division below away from a zero distance.
    if (distance <= maxDistance || distance < 1e-9f) return target;
    return current + delta * (maxDistance / distance);
}

}  // namespace kovra
