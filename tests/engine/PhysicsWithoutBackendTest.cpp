// The physics components live in the engine and reach a backend only through the interface
// installed at start-up: this program links no physics backend at all. Without one, bodies keep
// the values they are given, requests wait, and queries find nothing.
#include <gtest/gtest.h>

#include "platform/physics.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

class PhysicsWithoutBackend : public WorldFixture {
protected:
    void BeforeStart() override { RegisterPhysicsComponents(); }
};

TEST_F(PhysicsWithoutBackend, BodiesKeepTheirValuesAndQueriesFindNothing) {
    Object* o = CreateObject("crate");
    o->SetPosition({1, 2, 3});
    auto* body = o->AddComponent<RigidBody>();
    o->AddComponent<BoxCollider>();
    o->AddComponent<HingeJoint>();
    body->SetVelocity({4, 5, 6});
    body->SetAngularVelocity({0, 1, 0});
    body->AddForce({0, 100, 0});
    body->AddExplosionForce(10, {0, 0, 0}, 5);
    Step(3);
    EXPECT_EQ(body->Velocity(), (Vec3{4, 5, 6}));
    EXPECT_EQ(body->AngularVelocity(), (Vec3{0, 1, 0}));
    EXPECT_EQ(body->WorldCenterOfMass(), (Vec3{1, 2, 3}));
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_EQ(o->Position(), (Vec3{1, 2, 3})) << "nothing simulates it";
    std::vector<Collider*> found;
    EXPECT_EQ(Physics::OverlapSphere({1, 2, 3}, 10, LayerMask{0xFFFFFFFFu}, found), 0);
    Destroy(o);
    Step();
    EXPECT_TRUE(ErrorLines().empty());
}

}  // namespace
}  // namespace kovra::test
