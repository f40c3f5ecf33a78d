// Turns a joint component into a Bullet constraint between two built bodies (b = nullptr: the
// world), with frames taken from the bodies' current placement. Internal to the Bullet backend.
#pragma once

#include <memory>

#include "backends/bullet/BulletRecords.h"

namespace kovra {

std::unique_ptr<btTypedConstraint> MakeConstraint(Joint& joint, BodyRecord& a, BodyRecord* b);

}  // namespace kovra
