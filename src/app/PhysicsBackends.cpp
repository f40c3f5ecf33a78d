/*
 * Lists the physics backends as pairs of name and maker; MakePhysicsBackend builds the first
 * entry, so table order picks the default.
 */
#include "app/PhysicsBackends.h"

#include "backends/bullet/BulletPhysics.h"

namespace kovra {
namespace {

std::unique_ptr<PhysicsSystem> MakeBullet() { return std::make_unique<BulletPhysics>(); }

constexpr PhysicsBackendMaker MAKERS[] = {
    {"Bullet", MakeBullet},
};

}  // namespace

std::span<const PhysicsBackendMaker> PhysicsBackendMakers() { return MAKERS; }

std::unique_ptr<PhysicsSystem> MakePhysicsBackend() { return MAKERS[0].make(); }

}  // namespace kovra
