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
