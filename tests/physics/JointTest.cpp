// Joints: fixed-joint break thresholds tested on the force vector, bad joint set-ups, and a
// jointed chain that stays together.
#include <cmath>

#include "PhysicsWorld.h"

namespace kovra::test {
namespace {

using JointTest = PhysicsWorld;

// Pushes its body with a constant force every physics step.
struct Pusher : Component {
    Vec3 force;
    // A force request lasts for one step, so a constant load has to be requested again in every
    // step.
    void OnPhysicsStep() override { GetComponent<RigidBody>()->AddForce(force, ForceMode::Force); }
};

// The load is the same 100 N in every row; direction and threshold vary, so a wrong result points
// at how the joint measures its force.
TEST_P(JointTest, FixedJointHoldsBelowItsBreakForceAndBreaksAbove) {
    const float load = 100;
    struct Case {
        const char* what;
        Vec3 direction;
        float breakForce;
        bool breaks;
    } cases[] = {
        {"vertical, 5% below the load", {0, 1, 0}, 0.95f * load, true},
        {"vertical, 5% above the load", {0, 1, 0}, 1.05f * load, false},
        {"diagonal, 5% below the load", {1, 1, 1}, 0.95f * load, true},
        {"diagonal, 5% above the load", {1, 1, 1}, 1.05f * load, false},
        // Each axis carries 58% of the load: a per-axis test would hold here.
        {"diagonal, above every axis share", {1, 1, 1}, 0.8f * load, true},
    };
    for (const Case& c : cases) {
        Object* o = Sphere("weight", Kind::Dynamic, {0, 5, 0}, 0.5f, 2);
        // The expected loads count on gravity not acting: the weight of 2 kg is 19.6 N, which
        // would leave about 80 N of the vertical pull and hide both thresholds near 100.
        FreeBody(o);
        // With no connected body set, the joint ties the sphere to the world.
        auto* joint = o->AddComponent<FixedJoint>();
        joint->breakForce = c.breakForce;
        // Normalizing keeps the total at 100 N in any direction. On the diagonal each axis gets
        // about 57.7 N, below the threshold of 80, while the whole vector is above it.
        o->AddComponent<Pusher>()->force = c.direction.Normalized() * load;
        Steps(50);
        EXPECT_EQ(joint->IsBroken(), c.breaks) << c.what;
        if (c.breaks) {
            EXPECT_FALSE(joint->Enabled()) << c.what;
            // Once free, 100 N on 2 kg accelerates at 50 m/s², so the body is many metres away by
            // the end of the run and 1 is an easy bound.
            EXPECT_GT(Vec3::Distance(o->Position(), {0, 5, 0}), 1.0f) << c.what;
        } else {
            EXPECT_LT(Vec3::Distance(o->Position(), {0, 5, 0}), 0.01f) << c.what;
            // Holding still is not enough: the reported force must also match the applied load,
            // within 2 N.
            EXPECT_NEAR(joint->CurrentForce().Magnitude(), load, 0.02f * load) << c.what;
        }
        Destroy(o);
        Steps();
    }
}

// Three separate bodies share one run: one joint fails by force, one by torque, and one with
// untouched thresholds serves as the control.
TEST_P(JointTest, BreakTorqueAndZeroBreakForce) {
    // A joint with break force 0 gives way under any load (gravity here).
    Object* a = Sphere("hanging", Kind::Dynamic, {0, 5, 0});
    auto* loose = a->AddComponent<FixedJoint>();
    // Zero is a real threshold here, not a way to say unlimited.
    loose->breakForce = 0;
    // A torque load over the break torque.
    Object* b = Sphere("twisted", Kind::Dynamic, {5, 5, 0});
    FreeBody(b);
    auto* twisted = b->AddComponent<FixedJoint>();
    // The torque below is 10, twice this value. The break force is left at its default, so a break
    // here comes from the torque.
    twisted->breakTorque = 5;
    struct Twister : Component {
        void OnPhysicsStep() override { GetComponent<RigidBody>()->AddTorque({0, 10, 0}); }
    };
    b->AddComponent<Twister>();
    // Held: a third joint without limits keeps its body in place under gravity.
    Object* c = Sphere("held", Kind::Dynamic, {-5, 5, 0});
    auto* held = c->AddComponent<FixedJoint>();
    Steps(30);
    EXPECT_TRUE(loose->IsBroken());
    // Free fall over 30 steps covers about 1.8, so the bound leaves room for a joint that gives
    // way a little late.
    EXPECT_LT(a->Position().y, 4.5f);
    EXPECT_TRUE(twisted->IsBroken());
    EXPECT_FALSE(held->IsBroken());
    EXPECT_NEAR(c->Position().y, 5, 0.01f);
}

// Changing a threshold on a joint that already exists in the simulation must reach it by the next
// step, without recreating the component.
TEST_P(JointTest, ThresholdsLoweredAtRunTimeTakeEffect) {
    // Both hang from the world under gravity; 20 N load on each.
    Object* a = Sphere("lowered", Kind::Dynamic, {0, 5, 0}, 0.5f, 2);
    Object* b = Sphere("zeroed", Kind::Dynamic, {3, 5, 0}, 0.5f, 2);
    auto* lowered = a->AddComponent<FixedJoint>();
    auto* zeroed = b->AddComponent<FixedJoint>();
    // Gives the joints time to take up the weight, so that the measured force below is a settled
    // one.
    Steps(10);
    EXPECT_FALSE(lowered->IsBroken());
    EXPECT_NEAR(lowered->CurrentForce().Magnitude(), 2 * 9.81f, 0.5f);
    // Below the 19.6 N the joint already carries, so the weight alone must break it in the next
    // step.
    lowered->breakForce = 15;
    zeroed->breakForce = 0;
    // The impulse gives 15 / 2 = 7.5 m/s, less about 0.2 from one step of gravity, so roughly 7.3
    // remains. If the joint still took part in that step it would absorb the push, and the check
    // for more than 7 would fail.
    b->GetComponent<RigidBody>()->AddForce({0, 15, 0}, ForceMode::Impulse);
    Steps();
    EXPECT_TRUE(lowered->IsBroken());
    EXPECT_TRUE(zeroed->IsBroken());
    EXPECT_GT(b->GetComponent<RigidBody>()->Velocity().y, 7.0f) << "a zero threshold gives way before the solve";
}

TEST_P(JointTest, JointBetweenFrozenBodiesHoldsUntilAndAfterTheyAreReleased) {
    // The ragdoll-on-truck case: both sides kinematic until the launch, then both dynamic.
    Box("ground", Kind::Static, {0, -0.5f, 0}, {20, 1, 20});
    Object* truck = Box("truck", Kind::Kinematic, {0, 0.5f, 0}, {2, 1, 4}, 1200);
    Object* pelvis = Make<CapsuleCollider>("pelvis", Kind::Kinematic, {0, 2, 0}, 10);
    auto* joint = pelvis->AddComponent<FixedJoint>();
    joint->connectedBody = truck->GetComponent<RigidBody>();
    joint->breakForce = 9000;
    joint->breakTorque = 6000;
    Steps(20);
    EXPECT_FALSE(joint->IsBroken()) << "frozen bodies load nothing";
    // Both bodies are released before the next step runs, so no step sees one side dynamic and the
    // other still frozen.
    pelvis->GetComponent<RigidBody>()->SetKinematic(false);
    truck->GetComponent<RigidBody>()->SetKinematic(false);
    Steps(50);
    EXPECT_FALSE(joint->IsBroken());
    // The joint carries the pelvis, 10 kg and so 98.1 N. The truck's own weight goes into the
    // ground and must not show up here.
    EXPECT_NEAR(joint->CurrentForce().Magnitude(), 10 * 9.81f, 5.0f);
    EXPECT_NEAR(pelvis->Position().y, 2, 0.02f);
}

TEST_P(JointTest, BreakRemovesTheJointBeforeTheNextStep) {
    Object* o = Sphere("carried", Kind::Dynamic, {0, 5, 0});
    auto* joint = o->AddComponent<FixedJoint>();
    Steps(10);
    EXPECT_NEAR(o->Position().y, 5, 0.01f);
    // Called between steps: the joint has to report itself broken at once, before the simulation
    // runs again.
    joint->Break();
    EXPECT_TRUE(joint->IsBroken());
    o->GetComponent<RigidBody>()->AddForce({0, 15, 0}, ForceMode::Impulse);
    Steps();
    // Rising 0.2 within a single 0.02 s step takes about 10 m/s, which a joint still in place
    // would have held back.
    EXPECT_GT(o->Position().y, 5.2f) << "the impulse of the same frame acts on the freed body";
}

// Two faulty joints and one healthy body run side by side, so the test also shows that an error
// does not stop the simulation for the others.
TEST_P(JointTest, BadJointSetUpsLogAnErrorNamingTheObjectAndTheRestRuns) {
    Object* bodiless = CreateObject("NoBodyHere");
    bodiless->AddComponent<FixedJoint>();

    Object* a = Sphere("Orphan", Kind::Dynamic, {0, 5, 0});
    Object* gone = Sphere("Gone", Kind::Dynamic, {2, 5, 0});
    auto* joint = a->AddComponent<FixedJoint>();
    // The reference is valid when it is set and loses its target before the first physics step, so
    // the joint meets a missing body when the simulation starts.
    joint->connectedBody = gone->GetComponent<RigidBody>();
    Destroy(gone);
    engine->Frame(0.001f);  // no step: the destruction takes effect at the end of this frame

    Object* free = Sphere("Free", Kind::Dynamic, {4, 5, 0});
    Steps(10);
    auto errors = ErrorLines();
    // Both texts must occur in the same log line, so that a message about one object cannot
    // satisfy the check for another. Inside the lambda, a is the text and hides the sphere of the
    // same name.
    auto has = [&](const std::string& a, const std::string& b) {
        for (auto& e : errors)
            if (e.find(a) != std::string::npos && e.find(b) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("'NoBodyHere'", "no RigidBody"));
    EXPECT_TRUE(has("'Orphan'", "missing"));
    EXPECT_LT(a->Position().y, 5.0f) << "a joint to a missing body holds nothing";
    EXPECT_LT(free->Position().y, 5.0f);
}

TEST_P(JointTest, JointLimitsKeepTheAuthoredRanges) {
    // A body turned steadily about one axis by up to 57 degrees stops at the limit. Joint axis +Y,
    // swing axis +X: twist low -20 / high 40, swing1 (about X) 15, swing2 (about Y × X) 30.
    struct Case {
        const char* what;
        bool hinge;
        Vec3 turn;
        // In degrees and signed by the direction of the turn. A swing limit is one number that
        // holds both ways, so 15 is expected as 15 and as −15, while twist and hinge have separate
        // low and high ends.
        float limit;
    } cases[] = {
        {"twist up", false, {0, 1, 0}, 40},    {"twist down", false, {0, -1, 0}, -20},
        {"swing1", false, {1, 0, 0}, 15},      {"swing1 back", false, {-1, 0, 0}, -15},
        {"swing2", false, {0, 0, 1}, 30},      {"hinge up", true, {0, 1, 0}, 40},
        {"hinge down", true, {0, -1, 0}, -20},
    };
    Physics::SetGravity({0, 0, 0});
    for (const Case& c : cases) {
        Object* o = Sphere("limb", Kind::Dynamic, {0, 5, 0});
        RigidBody* rb = FreeBody(o);
        if (c.hinge) {
            auto* j = o->AddComponent<HingeJoint>();
            j->axis = {0, 1, 0};
            j->useLimits = true;
            j->minLimit = -20;
            j->maxLimit = 40;
        } else {
            auto* j = o->AddComponent<CharacterJoint>();
            j->axis = {0, 1, 0};
            j->swingAxis = {1, 0, 0};
            j->lowTwistLimit = -20;
            j->highTwistLimit = 40;
            j->swing1Limit = 15;
            j->swing2Limit = 30;
        }
        // At 0.5 rad/s for 100 steps of 0.02 s the body would turn 1 rad, about 57 degrees, past
        // every limit in the table. The velocity is set again each step because the limit takes it
        // away.
        for (int i = 0; i < 100; ++i) {
            rb->SetAngularVelocity(c.turn * 0.5f);
            Steps();
        }
        // Stops the drive and lets the joint settle, so that the angle is not read while the body
        // is still being pushed into its limit.
        rb->SetAngularVelocity({});
        Steps(5);
        Quat q = o->Rotation();
        // The axis is made positive so that the sign of the angle shows the direction: a turn
        // about −Y reads as a negative angle about +Y.
        Vec3 axis = Vec3{std::fabs(c.turn.x), std::fabs(c.turn.y), std::fabs(c.turn.z)};
        // Takes the part of the rotation about the tested axis. At 40 degrees about Y, q.y is
        // 0.342 and q.w is 0.940; atan2 gives 20 degrees, doubled to 40.
        float angle = 2 * std::atan2(Vec3::Dot({q.x, q.y, q.z}, axis), q.w) * RAD_TO_DEG;
        EXPECT_NEAR(angle, c.limit, 3.0f) << c.what;
        Destroy(o);
        Steps();
    }
}

TEST_P(JointTest, JointedChainHangsTogetherUnderGravity) {
    // Three capsules: the top one fixed to the world, then a character joint and a hinge.
    Object* top = Make<CapsuleCollider>("top", Kind::Dynamic, {0, 10, 0});
    Object* mid = Make<CapsuleCollider>("mid", Kind::Dynamic, {0, 8, 0});
    Object* low = Make<CapsuleCollider>("low", Kind::Dynamic, {0, 6, 0});
    top->AddComponent<FixedJoint>();
    auto* cj = mid->AddComponent<CharacterJoint>();
    cj->connectedBody = top->GetComponent<RigidBody>();
    // In the body's own space: the upper end of mid at y = 8 + 1 = 9, where the lower end of top
    // also lies at 10 − 1. The anchor of low meets mid at y = 7 in the same way, so the chain
    // starts without a gap.
    cj->anchor = {0, 1, 0};
    cj->axis = {0, 1, 0};
    cj->swingAxis = {1, 0, 0};
    auto* hj = low->AddComponent<HingeJoint>();
    hj->connectedBody = mid->GetComponent<RigidBody>();
    hj->anchor = {0, 1, 0};
    hj->useLimits = true;
    // A sideways kick to the lowest link makes the chain swing, which loads the joints more than
    // hanging still would.
    low->GetComponent<RigidBody>()->AddForce({3, 0, 2}, ForceMode::VelocityChange);
    Steps(150);
    EXPECT_NEAR(Vec3::Distance(top->Position(), {0, 10, 0}), 0, 0.02f);
    // The shared point is computed once from each body. The distance between the two results is
    // how far the joint has been pulled apart, whatever pose the chain has swung into.
    EXPECT_NEAR(Vec3::Distance(mid->TransformPoint({0, 1, 0}), top->TransformPoint({0, -1, 0})), 0, 0.05f);
    EXPECT_NEAR(Vec3::Distance(low->TransformPoint({0, 1, 0}), mid->TransformPoint({0, -1, 0})), 0, 0.05f);
}

KOVRA_EVERY_BACKEND(JointTest);

}  // namespace
}  // namespace kovra::test
