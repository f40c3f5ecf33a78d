/*
 * Adds a small sine-driven amount to the current scale on each physics step; with magnitude 1 the
 * largest step is 1/360, about 0.0028.
 */
#include "KovraGame/Scripts/motionStretch.h"

#include <cmath>

namespace kovra {

void motionStretch::VisitFields(FieldVisitor& v) {
    v.Field("speed", speed);
    v.Field("magnitude", magnitude);
}

void motionStretch::OnPhysicsStep() {
    change = magnitude * std::sin(Time::Now() * speed) / 360.0f;
    Vec3 s = GetObject().LocalScale();
    GetObject().SetLocalScale({s.x + change, s.y + change, s.z});
}

}  // namespace kovra
