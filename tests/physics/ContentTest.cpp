// Physics components authored in content: fields by their declared names, child colliders of a
// template instance included in its body, joints resolved inside the copy, sleeping and waking.
#include <filesystem>

#include "PhysicsWorld.h"

namespace kovra::test {
namespace {

class ContentTest : public PhysicsWorld {
protected:
    std::string ContentRoot() const override {
        static const std::filesystem::path root = [] {
            auto p = std::filesystem::temp_directory_path() / ("kovra-physics-content-" + std::to_string(::getpid()));
            WriteFile(p / "templates/cart.json", R"({"objects": [
              {"id": "cart", "name": "Cart", "layer": 8,
               "components": [{"type": "RigidBody", "mass": 4, "drag": 0.5, "angularDrag": 0.2}],
               "children": [
                 {"id": "body", "name": "Body", "position": [0, 0.5, 0],
                  "components": [{"type": "BoxCollider", "size": [2, 1, 4], "friction": 0.3, "bounciness": 0.1}]},
                 {"id": "sensor", "name": "Sensor", "position": [0, 0.5, 3],
                  "components": [{"type": "SphereCollider", "radius": 0.5, "isTrigger": true}]},
                 {"id": "flag", "name": "Flag", "position": [0, 2, -1.5],
                  "components": [{"type": "RigidBody", "mass": 0.5},
                                 {"type": "CapsuleCollider", "radius": 0.1, "height": 1, "direction": 1},
                                 {"type": "FixedJoint", "connectedBody": "cart", "breakForce": 1000}]}
               ]}
            ]})");
            return p;
        }();
        return root.string();
    }
};

TEST_P(ContentTest, TemplateInstanceBuildsOneBodyFromItsChildCollidersAndKeepsItsJoint) {
    Box("ground", Kind::Static, {0, -0.5f, 0}, {40, 1, 40});
    Object* cart = Instantiate(TemplateRef{"templates/cart.json"}, {0, 1, 0}, Quat::Identity());
    ASSERT_NE(cart, nullptr);
    RigidBody* rb = cart->GetComponent<RigidBody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->Mass(), 4);
    EXPECT_EQ(rb->Drag(), 0.5f);
    EXPECT_EQ(rb->AngularDrag(), 0.2f);
    Object* flag = cart->FindChild("Flag");
    ASSERT_NE(flag, nullptr);
    auto* joint = flag->GetComponent<FixedJoint>();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->connectedBody.Get(), rb) << "the reference points into the copy";
    EXPECT_EQ(joint->breakForce, 1000);
    auto* box = cart->FindChild("Body")->GetComponent<BoxCollider>();
    EXPECT_EQ(box->material.friction, 0.3f);
    EXPECT_EQ(box->size, (Vec3{2, 1, 4}));
    EXPECT_TRUE(cart->FindChild("Sensor")->GetComponent<SphereCollider>()->isTrigger);

    Steps(100);
    // The child box spans 0 to 1 above the cart's origin: the cart rests with its origin on the ground.
    EXPECT_NEAR(cart->Position().y, 0, 0.03f);
    EXPECT_TRUE(Near(rb->WorldCenterOfMass(), cart->TransformPoint({0, 0.5f, 0}), 1e-3f))
        << "the automatic centre is the solid collider's, the trigger does not count";
    EXPECT_FALSE(joint->IsBroken());
    EXPECT_NEAR(Vec3::Distance(flag->Position(), cart->TransformPoint({0, 2, -1.5f})), 0, 0.02f);

    // The trigger of the body reports what it meets, to the body's object.
    auto* probe = cart->AddComponent<ContactProbe>();
    Object* post = Box("post", Kind::Static, cart->TransformPoint({0, 0.5f, 3}), {0.2f, 0.2f, 0.2f});
    Steps(2);
    ASSERT_EQ(probe->triggers.size(), 1u);
    EXPECT_EQ(&probe->triggers[0]->GetObject(), post);
}

TEST_P(ContentTest, RestingBodySleepsAndARequestWakesIt) {
    Box("ground", Kind::Static, {0, -0.5f, 0}, {40, 1, 40});
    Object* crate = Box("crate", Kind::Dynamic, {0, 0.5f, 0});
    RigidBody* rb = crate->GetComponent<RigidBody>();
    Steps(200);
    EXPECT_TRUE(rb->IsSleeping());
    rb->AddForce({0, 0, 5}, ForceMode::VelocityChange);
    Steps();
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_GT(rb->Velocity().z, 4.0f);
    Steps(200);
    EXPECT_GT(crate->Position().z, 1.0f);
}

// A level's props are held kinematic until the launch. Let go where they rest, they sleep after
// their first step instead of being solved for the whole sleep time; one let go in the air falls,
// one pushed as it is let go moves, and a sleeping one still gives way to a body that drives into it.
TEST_P(ContentTest, BodiesLetGoAtRestSleepAtOnceAndOthersMoveAsBefore) {
    Box("ground", Kind::Static, {0, -0.5f, 0}, {200, 1, 200});
    Object* resting = Box("resting", Kind::Kinematic, {0, 0.5f, 0});
    Object* lower = Box("lower", Kind::Kinematic, {5, 0.5f, 0});
    Object* upper = Box("upper", Kind::Kinematic, {5, 1.5f, 0});
    Object* hanging = Box("hanging", Kind::Kinematic, {10, 3, 0});
    Object* pushed = Box("pushed", Kind::Kinematic, {15, 0.5f, 0});
    Object* hit = Box("hit", Kind::Kinematic, {20, 0.5f, 0});
    Object* cart = Box("cart", Kind::Dynamic, {20, 0.5f, -4}, {2, 1, 2}, 500);
    Steps(5);
    for (Object* o : {resting, lower, upper, hanging, pushed, hit}) o->GetComponent<RigidBody>()->SetKinematic(false);
    pushed->GetComponent<RigidBody>()->AddForce({0, 0, 3}, ForceMode::VelocityChange);
    Steps(3);
    struct Row {
        Object* body;
        bool asleep;
        Vec3 at;  // where it is after three steps, or (0, 0, 0): not where it was let go
    };
    for (const Row& r :
         {Row{resting, true, {0, 0.5f, 0}}, Row{lower, true, {5, 0.5f, 0}}, Row{upper, true, {5, 1.5f, 0}},
          Row{hit, true, {20, 0.5f, 0}}, Row{hanging, false, {}}, Row{pushed, false, {}}}) {
        EXPECT_EQ(r.body->GetComponent<RigidBody>()->IsSleeping(), r.asleep) << r.body->Name();
        if (r.asleep) {
            EXPECT_LT(Vec3::Distance(r.body->Position(), r.at), 0.02f) << r.body->Name();
        }
    }
    EXPECT_LT(hanging->Position().y, 2.99f) << "let go in the air, it falls";
    EXPECT_GT(pushed->Position().z, 0.1f) << "pushed as it was let go, it moves";
    cart->GetComponent<RigidBody>()->SetVelocity({0, 0, 8});
    Steps(100);
    EXPECT_GT(hit->Position().z, 1.0f) << "a sleeping prop gives way to the cart";
    EXPECT_NEAR(hanging->Position().y, 0.5f, 0.03f) << "the fallen one lies on the ground";
}

// Round bodies set rolling come to rest and sleep (contacts resist rolling, and a body the solver
// leaves creeping is stopped); one lying under a body that drives on stays where it lies, asleep,
// instead of being carried along as if game code had placed it.
TEST_P(ContentTest, RollingBodiesComeToRestAndSleepWhereTheyLie) {
    Box("ground", Kind::Static, {0, -0.5f, 0}, {200, 1, 200});
    Object* cart = Box("cart", Kind::Dynamic, {0, 0.5f, -20}, {2, 1, 4}, 500);
    Object* ball = Sphere("ball", Kind::Dynamic, {5, 0.5f, 0}, 0.5f, 3);
    Object* limb = Make<CapsuleCollider>("limb", Kind::Dynamic, {10, 0.5f, 0}, 3);
    limb->GetComponent<CapsuleCollider>()->direction = 0;  // lying across the road
    limb->GetComponent<CapsuleCollider>()->radius = 0.1f;
    limb->SetParent(cart, true);  // the figure's bones hang under its truck in the hierarchy
    ball->GetComponent<RigidBody>()->SetAngularVelocity({0, 0, -4});
    limb->GetComponent<RigidBody>()->SetAngularVelocity({0, 0, -4});
    Steps(50 * 8);
    for (Object* o : {ball, limb}) EXPECT_TRUE(o->GetComponent<RigidBody>()->IsSleeping()) << o->Name();
    Vec3 lying = limb->Position();
    cart->GetComponent<RigidBody>()->SetVelocity({0, 0, 5});
    Steps(50);
    EXPECT_GT(cart->Position().z, -19.0f) << "the cart drove on";
    EXPECT_LT(Vec3::Distance(limb->Position(), lying), 1e-3f);
    EXPECT_TRUE(limb->GetComponent<RigidBody>()->IsSleeping());
}

KOVRA_EVERY_BACKEND(ContentTest);

}  // namespace
}  // namespace kovra::test
