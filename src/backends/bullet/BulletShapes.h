// Turns one collider component into a Bullet shape at its object's scale. Internal to the
// Bullet backend; main thread only.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>

#include "backends/bullet/BulletRecords.h"
#include "platform/physics.h"

namespace kovra {

struct ColliderShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;  // kept alive with a triangle-mesh shape
    Vec3 offset{};                         // shape centre in the collider object's rotated frame
    float volume = 0;
};

// False, with an error line naming the object, for a shape of zero or negative size or a broken
// mesh; the collider is then left out. `concaveAllowed` is false for dynamic bodies: a triangle
// mesh there becomes its convex hull (with an error line).
bool MakeColliderShape(Collider& collider, Vec3 scale, bool concaveAllowed, ColliderShape& out);
btVector3 ToBtScaled(Vec3 v, Vec3 scale);

}  // namespace kovra
