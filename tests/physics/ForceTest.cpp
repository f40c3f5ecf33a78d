// Gravity, drag and force requests against their closed forms; explosion falloff; kinematic bodies.
#include <cmath>

#include "PhysicsWorld.h"

namespace kovra::test {
namespace {

using ForceTest = PhysicsWorld;

TEST_P(ForceTest, DragAndGravityFollowTheStepRule) {
    // Per step: v = (v + g·dt)·(1 − drag·dt). Closed form after n steps with k = 1 − drag·dt:
    // vx = v0·k^n, vy = g·dt·k·(1 − k^n)/(1 − k).
    struct Case {
        float v0, drag;
        bool gravity;
        int steps;
    } cases[] = {
        {10, 0.5f, false, 1}, {10, 0.5f, false, 25}, {10, 2.0f, true, 25}, {4, 0, true, 10}, {10, 60, false, 3}};
    // Each case gets a fresh ball 100 units up, far from anything to hit, so the velocity after
    // the run depends on drag and gravity alone.
    for (const Case& c : cases) {
        Object* o = Sphere("ball", Kind::Dynamic, {0, 100, 0});
        RigidBody* rb = FreeBody(o);
        rb->SetUseGravity(c.gravity);
        rb->SetDrag(c.drag);
        rb->SetVelocity({c.v0, 0, 0});
        Steps(c.steps);
        // The clamp matters for drag 60: with a 0.02 s step, 1 − 1.2 = −0.2 would flip the
        // velocity at every step, so the rule stops the ball at 0 instead. For drag 0.5, k is
        // 0.99, and after 25 steps about 7.78 of the initial 10 is left.
        float k = std::max(0.0f, 1 - c.drag * DT);
        float kn = std::pow(k, static_cast<float>(c.steps));
        float g = c.gravity ? -9.81f : 0;
        // Without drag k is 1 and the closed form would divide 0 by 0, so that case uses the plain
        // sum g·dt·n: −9.81 · 0.02 · 10 = −1.962.
        float vy = c.drag == 0 ? g * DT * c.steps : g * DT * k * (1 - kn) / (1 - k);
        Vec3 v = rb->Velocity();
        EXPECT_NEAR(v.x, c.v0 * kn, 1e-4f) << "v0 " << c.v0 << " drag " << c.drag << " steps " << c.steps;
        EXPECT_NEAR(v.y, vy, 1e-4f) << "v0 " << c.v0 << " drag " << c.drag << " steps " << c.steps;
        // Destruction is deferred to the end of a frame, so a step runs before the next ball is
        // created at the same spot.
        Destroy(o);
        Steps();
    }
}

// Force and torque go into the same step, one along z and one about y, so each result can be read
// on its own axis.
TEST_P(ForceTest, EachForceModeChangesVelocityByItsRuleForTwoMasses) {
    // Sphere r = 0.5: inertia 0.4·m·r² about every axis.
    struct Case {
        ForceMode mode;
        float mass;
        float dv;  // expected Δv for a request of 10 (linear), Δω for a torque of 10
        // The divisors are the inertias of the two spheres: 0.4 · 1 · 0.25 = 0.1 and 0.4 · 4 ·
        // 0.25 = 0.4. Acceleration and VelocityChange divide by neither mass nor inertia.
        float dw;
    } cases[] = {
        {ForceMode::Force, 1, 10 * DT / 1, 10 * DT / 0.1f},
        {ForceMode::Force, 4, 10 * DT / 4, 10 * DT / 0.4f},
        {ForceMode::Acceleration, 1, 10 * DT, 10 * DT},
        {ForceMode::Acceleration, 4, 10 * DT, 10 * DT},
        {ForceMode::Impulse, 1, 10.0f / 1, 10 / 0.1f},
        {ForceMode::Impulse, 4, 10.0f / 4, 10 / 0.4f},
        {ForceMode::VelocityChange, 1, 10, 10},
        {ForceMode::VelocityChange, 4, 10, 10},
    };
    for (const Case& c : cases) {
        Object* o = Sphere("ball", Kind::Dynamic, {0, 100, 0}, 0.5f, c.mass);
        RigidBody* rb = FreeBody(o);
        // The impulse row for mass 1 expects 10 / 0.1 = 100 rad/s. A lower cap on the spin would
        // clip it and fail the row for the wrong reason.
        rb->SetMaxAngularVelocity(1000);
        rb->AddForce({0, 0, 10}, c.mode);
        rb->AddTorque({0, 10, 0}, c.mode);
        EXPECT_EQ(rb->Velocity(), Vec3{}) << "requests act at the next step";
        Steps();
        int mode = static_cast<int>(c.mode);
        // The tolerance scales with the expected value, because the rows range from 0.05 (force 10
        // on mass 4 for one step) to 10.
        EXPECT_NEAR(rb->Velocity().z, c.dv, 1e-4f * c.dv) << "mode " << mode << " mass " << c.mass;
        EXPECT_NEAR(rb->AngularVelocity().y, c.dw, 1e-3f * c.dw) << "mode " << mode << " mass " << c.mass;
        Steps();  // nothing carries over into the next step
        EXPECT_NEAR(rb->Velocity().z, c.dv, 1e-4f * c.dv);
        Destroy(o);
        Steps();
    }
}

// The two pushes share one body, so the second set of expectations includes what the first left
// behind.
TEST_P(ForceTest, ForceAtPositionAddsTheLeverTorqueAndForceAtTheCentreDoesNotTurn) {
    Object* o = Sphere("ball", Kind::Dynamic, {0, 100, 0}, 0.5f, 2);
    RigidBody* rb = FreeBody(o);
    rb->AddForceAtPosition({0, 0, 10}, rb->WorldCenterOfMass(), ForceMode::Impulse);
    Steps();
    EXPECT_NEAR(rb->AngularVelocity().Magnitude(), 0, 1e-6f);
    // 10 N·s along z applied 0.5 above the centre: torque (0, 0.5, 0) × (0, 0, 10) = (5, 0, 0).
    rb->AddForceAtPosition({0, 0, 10}, rb->WorldCenterOfMass() + Vec3{0, 0.5f, 0}, ForceMode::Impulse);
    Steps();
    // Both impulses count: 10 / 2 = 5 m/s from the central push and another 5 from the offset one.
    // The lever adds spin without taking anything from the linear part.
    EXPECT_NEAR(rb->Velocity().z, 10.0f, 1e-3f);
    // The inertia is 0.4 · 2 · 0.25 = 0.2, so the torque impulse of 5 gives 25 rad/s.
    EXPECT_NEAR(rb->AngularVelocity().x, 5 / (0.4f * 2 * 0.25f), 1e-2f);
}

// A mass-independent push at a point (a blast's velocity change, the drive's acceleration) turns
// the body as the same push scaled by its mass would: through its inertia, so a six-tonne bus hit
// at its end is not spun like a bone.
TEST_P(ForceTest, MassIndependentPushAtAPointTurnsTheBodyThroughItsInertia) {
    struct Case {
        const char* name;
        Vec3 size;
        float mass;
        // The two modes of a row differ by a factor of the mass: VelocityChange pairs with
        // Impulse, Acceleration with Force.
        ForceMode massFree, scaled;
    } cases[] = {
        {"BusVelocityChange", {2.5f, 3, 10}, 6000, ForceMode::VelocityChange, ForceMode::Impulse},
        {"BoneVelocityChange", {0.1f, 0.1f, 0.4f}, 3, ForceMode::VelocityChange, ForceMode::Impulse},
        {"BusAcceleration", {2.5f, 3, 10}, 6000, ForceMode::Acceleration, ForceMode::Force},
    };
    for (const Case& c : cases) {
        // The twins have the same size and mass, hence the same inertia, and stand 50 apart so
        // that they cannot touch.
        Object* a = Box("pushed", Kind::Dynamic, {0, 100, 0}, c.size, c.mass);
        Object* b = Box("scaled", Kind::Dynamic, {50, 100, 0}, c.size, c.mass);
        RigidBody* ra = FreeBody(a);
        RigidBody* rb = FreeBody(b);
        Steps();
        Vec3 push{0, 5, 0};
        // For the bus the lever is 4, so the push of 5 gives a torque of 20 per unit of mass. A
        // uniform box of this size has an inertia of about 9.08 per unit of mass about x, which
        // makes roughly 2.2 rad/s rather than 20.
        Vec3 lever{0, 0, c.size.z * 0.4f};  // near one end
        ra->AddForceAtPosition(push, ra->WorldCenterOfMass() + lever, c.massFree);
        rb->AddForceAtPosition(push * c.mass, rb->WorldCenterOfMass() + lever, c.scaled);
        Steps();
        EXPECT_TRUE(Near(ra->Velocity(), rb->Velocity(), 1e-3f)) << c.name;
        EXPECT_TRUE(Near(ra->AngularVelocity(), rb->AngularVelocity(), 1e-3f)) << c.name;
        // Two bodies that did not turn at all would also agree with each other, so the spin itself
        // has to be checked.
        EXPECT_GT(ra->AngularVelocity().Magnitude(), 1e-3f) << c.name;
        Destroy(a);
        Destroy(b);
        Steps();
    }
}

TEST_P(ForceTest, ExplosionFallsOffLinearlyWithTheDistanceToTheSurface) {
    // Ball of radius 0.5, mass 2, impulse mode, force 10, centre at the origin.
    struct Case {
        const char* what;
        float ballX;
        // Falloff uses the nearest surface point, not the ball's centre. At x = 2 that point is
        // 1.5 away, leaving 1 − 1.5 / 5 = 0.7 of the force and 10 · 0.7 / 2 = 3.5 m/s; at x = 6 it
        // is 5.5 away, outside the radius of 5.
        float radius;
        // Lowers the origin for the direction but not for the falloff. With 1, the push runs from
        // (0, −1, 0) to the surface point (1.5, 0, 0), so 3.5 m/s splits into about (2.91, 1.94,
        // 0).
        float upwards;
        Vec3 dv;
    } cases[] = {
        {"inside the radius", 2, 5, 0, {10 * (1 - 1.5f / 5) / 2, 0, 0}},
        {"close to the surface", 0.6f, 5, 0, {10 * (1 - 0.1f / 5) / 2, 0, 0}},
        {"beyond the radius", 6, 5, 0, {0, 0, 0}},
        {"radius 0 is full force anywhere", 100, 0, 0, {10.0f / 2, 0, 0}},
        {"centre inside the body", 0.2f, 5, 0, {10.0f / 2, 0, 0}},
        {"upwards modifier lowers the centre", 2, 5, 1, Vec3{1.5f, 1, 0}.Normalized() * (10 * (1 - 1.5f / 5) / 2)},
    };
    for (const Case& c : cases) {
        Object* o = Sphere("ball", Kind::Dynamic, {c.ballX, 0, 0}, 0.5f, 2);
        RigidBody* rb = FreeBody(o);
        Steps();
        rb->AddExplosionForce(10, {0, 0, 0}, c.radius, c.upwards, ForceMode::Impulse);
        Steps();
        Vec3 v = rb->Velocity();
        EXPECT_TRUE(Near(v, c.dv, 0.02f)) << c.what << ": got " << v.x << ", " << v.y << ", " << v.z;
        Destroy(o);
        Steps();
    }
}

// The first half shows that requests leave a kinematic body alone, the second that moving it by
// its position still drives its neighbours.
TEST_P(ForceTest, KinematicBodyIgnoresGravityAndForcesButPushesDynamicBodies) {
    Object* pusher = Box("pusher", Kind::Kinematic, {0, 0, 0});
    RigidBody* kinematic = pusher->GetComponent<RigidBody>();
    for (int i = 0; i < 10; ++i) {
        kinematic->AddForce({0, 100, 0}, ForceMode::Impulse);
        kinematic->AddTorque({5, 0, 0}, ForceMode::VelocityChange);
        Steps();
    }
    EXPECT_TRUE(Near(pusher->Position(), {0, 0, 0}, 1e-6f));
    EXPECT_EQ(pusher->Rotation(), Quat::Identity());

    // The crate has no floor under it. With gravity on it would drop out of the pusher's path
    // during the two seconds of pushing.
    Physics::SetGravity({0, 0, 0});
    Object* crate = Box("crate", Kind::Dynamic, {1.2f, 0, 0});
    for (int i = 1; i <= 100; ++i) {
        pusher->SetPosition({i * 0.02f, 0, 0});  // 1 m/s
        Steps();
    }
    EXPECT_NEAR(pusher->Position().x, 2.0f, 1e-5f);
    // Both boxes are 1 wide, so contact puts the crate's centre near x = 3. The bound leaves 0.1
    // for overlap in the contact.
    EXPECT_GT(crate->Position().x, 2.0f + 0.9f) << "the crate is pushed ahead of the kinematic box";
    // A pusher that merely jumped from place to place would shove the crate out of the overlap
    // without giving it this matching speed.
    EXPECT_NEAR(crate->GetComponent<RigidBody>()->Velocity().x, 1.0f, 0.2f);
}

TEST_P(ForceTest, SwitchingKinematicFreezesAndReleasesTheBody) {
    Object* o = Sphere("ball", Kind::Dynamic, {0, 10, 0});
    RigidBody* rb = o->GetComponent<RigidBody>();
    Steps(10);
    // The height reached, not the distance fallen: about 0.2 below the start after ten steps.
    float fallen = o->Position().y;
    EXPECT_LT(fallen, 10.0f);
    rb->SetKinematic(true);
    Steps(20);
    EXPECT_FLOAT_EQ(o->Position().y, fallen);
    rb->SetKinematic(false);
    Steps(10);
    // Ten steps from rest already cover about 0.2, so the bound holds even if the body starts
    // again with no velocity.
    EXPECT_LT(o->Position().y, fallen - 0.05f);
}

KOVRA_EVERY_BACKEND(ForceTest);

}  // namespace
}  // namespace kovra::test
