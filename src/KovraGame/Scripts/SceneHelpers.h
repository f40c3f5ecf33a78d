// Small helpers the props share: the tag rule ("a node counts as under a tag when it or an
// ancestor carries it") and rotations built from directions. Pure functions, any thread.
#pragma once

#include <string>

#include "platform/math.h"
#include "platform/object.h"

namespace kovra {

// True when the node or one of its ancestors carries `tag`.
bool isUnderTag(const Object* node, const std::string& tag);
// A rotation whose +Z points along `forward` with `up` as up; identity for a zero direction,
// and a yaw-free fallback up axis when forward is parallel to `up`.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
// The shortest rotation that turns `from` onto `to` (neither need be unit length).
Quat FromToRotation(Vec3 from, Vec3 to);
// Moves `current` toward `target` by at most maxDistance, never past it.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);

}  // namespace kovra
