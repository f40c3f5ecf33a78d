// Surfaces and spin: friction and bounce come from the two colliders that touch (also when a body
// has several), friction axes scale friction in the body's frame, and the angular speed cap holds
// on the velocities the solver produced.
#include <cmath>

#include "PhysicsWorld.h"

namespace kovra::test {
namespace {

using SurfaceTest = PhysicsWorld;

TEST_P(SurfaceTest, EachTouchingColliderPairUsesItsOwnAveragedFriction) {
    struct Case {
        const char* name;
        float topFriction, runnerFriction, groundFriction;
        bool keepsSliding;
    } cases[] = {
        {"SlipperyRunnerUnderAGrippyTop", 1, 0, 0, true},
        {"GrippyRunnerUnderASlipperyTop", 0, 1, 1, false},
        {"SlipperyRunnerOnGrippyGround", 1, 0, 0.4f, false},  // (0 + 0.4) / 2 still slows it
    };
    // A sled: one body with a high top plate (first child) that never touches the ground and a
    // low runner (second child) that does. Only the runner's material may act on the ground.
    for (const Case& c : cases) {
        Object* ground = Box("ground", Kind::Static, {0, -0.5f, 0}, {200, 1, 20});
        ground->GetComponent<BoxCollider>()->material.friction = c.groundFriction;
        Object* sled = CreateObject("sled");
        sled->SetPosition({0, 0.25f, 0});
        RigidBody* rb = sled->AddComponent<RigidBody>();
        rb->SetAngularDrag(0);
        Object* top = CreateObject("top", sled);
        top->SetLocalPosition({0, 1.0f, 0});
        auto* topBox = top->AddComponent<BoxCollider>();
        topBox->size = {1, 0.2f, 1};
        topBox->material.friction = c.topFriction;
        Object* runner = CreateObject("runner", sled);
        auto* runnerBox = runner->AddComponent<BoxCollider>();
        runnerBox->size = {2, 0.5f, 1};
        runnerBox->material.friction = c.runnerFriction;
        Steps(10);  // settles on the ground
        rb->SetVelocity({4, 0, 0});
        Steps(50);  // one second
        float speed = rb->Velocity().x;
        if (c.keepsSliding) EXPECT_GT(speed, 3.9f) << c.name;
        else EXPECT_LT(speed, 3.0f) << c.name;
        Destroy(ground);
        Destroy(sled);
        Steps();
    }
}

TEST_P(SurfaceTest, EachTouchingColliderPairUsesItsOwnAveragedBounce) {
    struct Case {
        const char* name;
        float topBounce, footBounce;
        bool bouncesHigh;  // on bouncy ground: (1 + 1) / 2 gives the whole drop back, (0 + 1) / 2 a quarter
    } cases[] = {{"BouncyFootUnderADeadTop", 0, 1, true}, {"DeadFootUnderABouncyTop", 1, 0, false}};
    for (const Case& c : cases) {
        Object* ground = Box("ground", Kind::Static, {0, -0.5f, 0}, {20, 1, 20});
        ground->GetComponent<BoxCollider>()->material.bounciness = 1;
        Object* ball = CreateObject("ball");
        ball->SetPosition({0, 2, 0});
        RigidBody* rb = ball->AddComponent<RigidBody>();
        Object* top = CreateObject("top", ball);
        top->SetLocalPosition({0, 1.0f, 0});
        top->AddComponent<SphereCollider>()->material.bounciness = c.topBounce;
        Object* foot = CreateObject("foot", ball);
        foot->AddComponent<SphereCollider>()->material.bounciness = c.footBounce;
        float highestAfterLanding = -1;
        bool landed = false;
        for (int i = 0; i < 150; ++i) {
            Steps();
            if (rb->Velocity().y > 0.5f) landed = true;
            if (landed) highestAfterLanding = std::max(highestAfterLanding, ball->Position().y);
        }
        if (c.bouncesHigh) EXPECT_GT(highestAfterLanding, 1.6f) << c.name;
        else EXPECT_LT(highestAfterLanding, 1.2f) << c.name;
        Destroy(ground);
        Destroy(ball);
        Steps();
    }
}

TEST_P(SurfaceTest, FrictionAxesLetABodyRollAlongItsForwardAxisAndGripSideways) {
    struct Case {
        const char* name;
        float yaw;  // degrees about Y: 90 turns the body's forward axis onto world +X
        Vec3 push;
        bool keepsSliding;
    } cases[] = {
        {"ForwardRolls", 0, {0, 0, 4}, true},
        {"SidewaysGrips", 0, {4, 0, 0}, false},
        {"TurnedForwardRolls", 90, {4, 0, 0}, true},
        {"TurnedSidewaysGrips", 90, {0, 0, 4}, false},
    };
    for (const Case& c : cases) {
        Object* ground = Box("ground", Kind::Static, {0, -0.5f, 0}, {200, 1, 200});
        Object* cart = Box("cart", Kind::Dynamic, {0, 0.25f, 0}, {1, 0.5f, 2}, 10);
        cart->SetRotation(Quat::AngleAxis(c.yaw, Vec3::Up()));
        RigidBody* rb = cart->GetComponent<RigidBody>();
        rb->SetFrictionAxes({1, 1, 0});
        Steps(10);
        rb->SetVelocity(c.push);
        Steps(50);
        float along = Vec3::Dot(rb->Velocity(), c.push.Normalized());
        if (c.keepsSliding) EXPECT_GT(along, 3.9f) << c.name;
        else EXPECT_LT(along, 0.5f) << c.name;
        Destroy(ground);
        Destroy(cart);
        Steps();
    }
}

TEST_P(SurfaceTest, AngularSpeedCapHoldsAfterTheSolve) {
    // A light body welded to a heavy spinning one is spun up by the joint inside the solver; the
    // cap must still hold on the velocity it ends the step with.
    Physics::SetGravity({0, 0, 0});
    Object* wheel = Sphere("wheel", Kind::Dynamic, {0, 0, 0}, 0.5f, 100);
    RigidBody* heavy = FreeBody(wheel);
    heavy->SetMaxAngularVelocity(1000);
    Object* head = Sphere("head", Kind::Dynamic, {0, 0, 0}, 0.2f, 1);
    RigidBody* light = FreeBody(head);
    auto* weld = head->AddComponent<FixedJoint>();
    weld->connectedBody = heavy;
    Physics::SetLayerCollision(0, 0, false);  // the two overlap: only the joint ties them
    Steps();
    heavy->SetAngularVelocity({0, 35, 0});
    light->SetMaxAngularVelocity(30);
    float fastest = 0;
    for (int i = 0; i < 20; ++i) {
        Steps();
        fastest = std::max(fastest, light->AngularVelocity().Magnitude());
    }
    EXPECT_LE(fastest, 30.001f);
    EXPECT_GT(fastest, 29.0f) << "the joint did spin it up to the cap";
    EXPECT_GT(heavy->AngularVelocity().Magnitude(), 30.5f) << "each body keeps its own cap";
}

KOVRA_EVERY_BACKEND(SurfaceTest);

}  // namespace
}  // namespace kovra::test
