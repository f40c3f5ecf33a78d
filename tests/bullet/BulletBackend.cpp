// The contract tests of this program run against the Bullet backend.
#include "PhysicsWorld.h"
#include "backends/bullet/BulletPhysics.h"

namespace kovra::test {

std::unique_ptr<PhysicsSystem> MakeBackendUnderTest() { return std::make_unique<BulletPhysics>(); }

}  // namespace kovra::test
