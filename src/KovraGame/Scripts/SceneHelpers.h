// Small helpers the props share: the tag rule ("a node counts as under a tag when it or an
// ancestor carries it") and rotations built from directions (LookRotation itself is in
// platform/math.h). Pure functions, any thread.
#pragma once

#include <string>

#include "platform/math.h"
#include "platform/object.h"

namespace kovra {

// True when the node or one of its ancestors carries `tag`.
bool isUnderTag(const Object* node, const std::string& tag);
// The shortest rotation that turns `from` onto `to` (neither need be unit length).
Quat FromToRotation(Vec3 from, Vec3 to);
// Moves `current` toward `target` by at most maxDistance, never past it.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);

}  // namespace kovra
