// Contact-begin and trigger-enter hooks: once per touch, impulses, which pairs report, layers;
// sweeps against tunnelling.
#include <algorithm>

#include "PhysicsWorld.h"

namespace kovra::test {
namespace {

using ContactTest = PhysicsWorld;

const char* Name(Kind k) { return k == Kind::Static ? "static" : k == Kind::Kinematic ? "kinematic" : "dynamic"; }

TEST_P(ContactTest, ContactBeginsOncePerTouchWithTheImpulseOfThatStep) {
    for (float mass : {2.0f, 5.0f}) {
        Object* ground = Box("ground", Kind::Static, {0, -0.5f, 0}, {10, 1, 10});
        Object* ball = Sphere("ball", Kind::Dynamic, {0, 2, 0}, 0.5f, mass);
        ball->GetComponent<SphereCollider>()->material.bounciness = 0;
        auto* probe = ball->AddComponent<ContactProbe>();
        auto* groundProbe = ground->AddComponent<ContactProbe>();
        Steps(150);  // falls, lands, rests
        ASSERT_EQ(probe->contacts.size(), 1u) << "mass " << mass;
        ASSERT_EQ(groundProbe->contacts.size(), 1u);
        const ContactProbe::Hit& hit = probe->contacts[0];
        const Collision& c = hit.collision;
        // Impulse = m·Δv of the contact step, less what gravity added in it.
        Vec3 vBefore = c.relativeVelocity;  // the ground does not move
        float expected = mass * (hit.velocityAfter.y - vBefore.y + 9.81f * DT);
        EXPECT_GT(expected, mass * 4.0f);
        EXPECT_NEAR(c.impulse.y, expected, 0.01f * expected) << "mass " << mass;
        EXPECT_NEAR(groundProbe->contacts[0].collision.impulse.y, -c.impulse.y, 1e-4f);
        EXPECT_TRUE(c.impact);
        EXPECT_EQ(c.object, ground);
        EXPECT_EQ(c.collider, ground->GetComponent<BoxCollider>());
        EXPECT_EQ(c.rigidbody, nullptr);
        EXPECT_EQ(groundProbe->contacts[0].collision.rigidbody, ball->GetComponent<RigidBody>());
        ASSERT_GE(c.contactCount, 1);
        EXPECT_TRUE(Near(c.contacts[0].normal, {0, 1, 0}, 1e-3f));
        EXPECT_NEAR(c.contacts[0].point.y, 0, 0.03f);

        ball->SetPosition({0, 2, 0});  // lifted off: a new touch reports again
        Steps(150);
        EXPECT_EQ(probe->contacts.size(), 2u);
        Destroy(ground);
        Destroy(ball);
        Steps();
    }
}

TEST_P(ContactTest, ABrokenTouchIsOneContactUnlessItComesBackHardOrLongAfter) {
    // A ball resting on the ground is lifted clear of it (beyond the contact distance) for some
    // steps and put back, as a pressed limb jitters against a surface: a short gap, or a slow
    // return within a second, continues the contact; a knock after the short gap or any return
    // after longer apart is a new one, and a hit unless it comes back at no speed worth one (the
    // first touch, the ball set down at rest, is no hit either).
    struct Case {
        int stepsApart;
        float returnSpeed;
        size_t contacts;
        bool lastIsHit;
    } cases[] = {{1, 3, 1, false},  {3, 3, 1, false}, {5, 3, 2, true},  {5, 1, 1, false},
                 {40, 1, 1, false}, {40, 3, 2, true}, {60, 1, 2, true}, {60, 0, 2, false}};
    for (const Case& c : cases) {
        Object* ground = Box("ground", Kind::Static, {0, -0.5f, 0}, {10, 1, 10});
        Object* ball = Sphere("ball", Kind::Dynamic, {0, 0.5f, 0}, 0.5f, 2);
        RigidBody* rb = ball->GetComponent<RigidBody>();
        auto* probe = ball->AddComponent<ContactProbe>();
        auto* groundProbe = ground->AddComponent<ContactProbe>();
        Steps(20);
        ASSERT_EQ(probe->contacts.size(), 1u) << c.stepsApart;
        Vec3 rest = ball->Position();
        for (int i = 0; i < c.stepsApart; ++i) {
            ball->SetPosition(rest + Vec3{0, 0.1f, 0});
            rb->SetVelocity({});
            Steps();
        }
        ball->SetPosition(rest);
        rb->SetVelocity({0, -c.returnSpeed, 0});
        Steps(10);
        EXPECT_EQ(probe->contacts.size(), c.contacts) << "apart for " << c.stepsApart << " steps at " << c.returnSpeed;
        EXPECT_EQ(groundProbe->contacts.size(), c.contacts) << "apart for " << c.stepsApart << " steps";
        EXPECT_EQ(probe->contacts.back().collision.impact, c.lastIsHit) << "apart for " << c.stepsApart << " steps";
        EXPECT_EQ(groundProbe->contacts.back().collision.impact, c.lastIsHit);
        Destroy(ground);
        Destroy(ball);
        Steps();
    }
}

TEST_P(ContactTest, ATouchIsAHitByHowFastItsSidesMetNotByHowHardTheyPress) {
    // A heavy block comes down onto a light ball resting on the ground: set down on it, it
    // presses the ball with more than a newton-second from the first step (a rider pinned under
    // a vehicle), yet that is no hit; dropped from a little height, it is.
    for (float drop : {0.0f, 0.3f}) {
        Object* ground = Box("ground", Kind::Static, {0, -0.5f, 0}, {10, 1, 10});
        Object* ball = Sphere("ball", Kind::Dynamic, {0, 0.5f, 0}, 0.5f, 2);
        auto* probe = ball->AddComponent<ContactProbe>();
        Steps(20);
        Object* block = Box("block", Kind::Dynamic, {0, 1.5f + drop, 0}, {2, 1, 2}, 1000);
        Steps(30);
        const ContactProbe::Hit* first = nullptr;
        for (const ContactProbe::Hit& h : probe->contacts)
            if (h.collision.object == block && !first) first = &h;
        ASSERT_NE(first, nullptr) << "drop " << drop;
        EXPECT_GT(first->collision.impulse.Magnitude(), 1) << "drop " << drop;
        EXPECT_EQ(first->collision.impact, drop > 0) << "drop " << drop;
        Destroy(ground);
        Destroy(ball);
        Destroy(block);
        Steps();
    }
}

TEST_P(ContactTest, EachColliderOfABodyEntersATriggerOnce) {
    Object* zone = Box("zone", Kind::Static, {0, 0, 0}, {8, 1, 8});
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    Object* cart = CreateObject("cart");
    cart->SetPosition({0, 1.5f, 0});
    cart->AddComponent<RigidBody>();
    Collider* wheels[3];
    for (int i = 0; i < 3; ++i) {
        Object* wheel = CreateObject(i == 0 ? "wheelA" : i == 1 ? "wheelB" : "wheelC", cart);
        wheel->SetLocalPosition({-1.5f + 1.5f * i, 0, 0});
        wheels[i] = wheel->AddComponent<SphereCollider>();
        static_cast<SphereCollider*>(wheels[i])->radius = 0.3f;
    }
    auto* onZone = zone->AddComponent<ContactProbe>();
    auto* onCart = cart->AddComponent<ContactProbe>();
    auto* onWheelB = wheels[1]->GetObject().AddComponent<ContactProbe>();
    Steps(40);  // falls through the zone
    ASSERT_LT(cart->Position().y, -1.0f);
    ASSERT_EQ(onZone->triggers.size(), 3u);
    for (Collider* w : wheels)
        EXPECT_EQ(std::count(onZone->triggers.begin(), onZone->triggers.end(), w), 1) << w->GetObject().Name();
    EXPECT_EQ(onCart->triggers.size(), 3u) << "the body hears every one of its colliders' entries";
    ASSERT_EQ(onWheelB->triggers.size(), 1u);
    EXPECT_EQ(onWheelB->triggers[0], zone->GetComponent<BoxCollider>());
}

TEST_P(ContactTest, ContactOnAChildColliderNamesItAndReachesItsObjectAndTheBodys) {
    Box("post", Kind::Static, {2, -0.5f, 0}, {1, 1, 1});
    Object* cart = CreateObject("cart");
    cart->SetPosition({0, 1, 0});
    cart->AddComponent<RigidBody>();
    Object* sides[2];
    for (int i = 0; i < 2; ++i) {
        sides[i] = CreateObject(i == 0 ? "left" : "right", cart);
        sides[i]->SetLocalPosition({i == 0 ? -2.0f : 2.0f, 0, 0});
        sides[i]->AddComponent<SphereCollider>()->radius = 0.5f;
    }
    auto* onCart = cart->AddComponent<ContactProbe>();
    auto* onLeft = sides[0]->AddComponent<ContactProbe>();
    auto* onRight = sides[1]->AddComponent<ContactProbe>();
    auto* onPost = FindObject("post")->AddComponent<ContactProbe>();
    Steps(25);  // falls 0.5 m: only the right sphere lands on the post
    ASSERT_EQ(onPost->contacts.size(), 1u);
    EXPECT_EQ(onPost->contacts[0].collision.collider, sides[1]->GetComponent<SphereCollider>());
    EXPECT_EQ(onPost->contacts[0].collision.object, cart) << "the other side's object is its body's";
    EXPECT_EQ(onPost->contacts[0].collision.rigidbody, cart->GetComponent<RigidBody>());
    EXPECT_EQ(onCart->contacts.size(), 1u);
    EXPECT_EQ(onRight->contacts.size(), 1u);
    EXPECT_TRUE(onLeft->contacts.empty());
}

TEST_P(ContactTest, WhichBodyPairsReportContacts) {
    struct Case {
        Kind a, b;
        bool reports;
    } cases[] = {
        {Kind::Dynamic, Kind::Static, true},       {Kind::Dynamic, Kind::Dynamic, true},
        {Kind::Dynamic, Kind::Kinematic, true},    {Kind::Kinematic, Kind::Static, false},
        {Kind::Kinematic, Kind::Kinematic, false},
    };
    Physics::SetGravity({0, 0, 0});
    for (const Case& c : cases) {
        Object* a = Box("a", c.a, {0, 0, 0});
        Object* b = Box("b", c.b, {0.9f, 0, 0});
        auto* pa = a->AddComponent<ContactProbe>();
        auto* pb = b->AddComponent<ContactProbe>();
        Steps(3);
        size_t want = c.reports ? 1 : 0;
        EXPECT_EQ(pa->contacts.size(), want) << Name(c.a) << " with " << Name(c.b);
        EXPECT_EQ(pb->contacts.size(), want) << Name(c.a) << " with " << Name(c.b);
        EXPECT_TRUE(pa->triggers.empty());
        Destroy(a);
        Destroy(b);
        Steps();
    }
}

TEST_P(ContactTest, WhichPairsReportTriggerEntries) {
    struct Case {
        Kind trigger, other;
        bool reports;
    } cases[] = {
        {Kind::Static, Kind::Static, false},      {Kind::Static, Kind::Kinematic, true},
        {Kind::Static, Kind::Dynamic, true},      {Kind::Kinematic, Kind::Static, true},
        {Kind::Kinematic, Kind::Kinematic, true}, {Kind::Dynamic, Kind::Static, true},
    };
    Physics::SetGravity({0, 0, 0});
    for (const Case& c : cases) {
        Object* zone = Box("zone", c.trigger, {0, 0, 0}, {2, 2, 2});
        zone->GetComponent<BoxCollider>()->isTrigger = true;
        Object* visitor = Sphere("visitor", c.other, {0.5f, 0, 0});
        auto* pz = zone->AddComponent<ContactProbe>();
        auto* pv = visitor->AddComponent<ContactProbe>();
        Steps(3);
        size_t want = c.reports ? 1 : 0;
        ASSERT_EQ(pz->triggers.size(), want) << Name(c.trigger) << " trigger with " << Name(c.other);
        ASSERT_EQ(pv->triggers.size(), want) << Name(c.trigger) << " trigger with " << Name(c.other);
        if (c.reports) {
            EXPECT_EQ(pz->triggers[0], visitor->GetComponent<SphereCollider>());
            EXPECT_EQ(pv->triggers[0], zone->GetComponent<BoxCollider>());
        }
        EXPECT_TRUE(pz->contacts.empty());
        Destroy(zone);
        Destroy(visitor);
        Steps();
    }
}

TEST_P(ContactTest, BodyFallingThroughATriggerEntersItOnceAndIsNotStopped) {
    Object* zone = Box("zone", Kind::Static, {0, 0, 0}, {4, 1, 4});
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    Object* ball = Sphere("ball", Kind::Dynamic, {0, 3, 0}, 0.25f);
    auto* pz = zone->AddComponent<ContactProbe>();
    auto* pb = ball->AddComponent<ContactProbe>();
    Steps(60);
    EXPECT_LT(ball->Position().y, -2.0f);
    EXPECT_EQ(pz->triggers.size(), 1u);
    EXPECT_EQ(pb->triggers.size(), 1u);
    EXPECT_TRUE(pb->contacts.empty());
}

TEST_P(ContactTest, LayerMatrixDecidesWhetherBodiesCollideIncludingLayer31) {
    struct Case {
        int ballLayer, groundLayer;
        bool collide;
    } cases[] = {{8, 9, true}, {8, 9, false}, {30, 31, true}, {30, 31, false}, {31, 31, false}};
    for (const Case& c : cases) {
        PhysicsSettings::Reset();
        Physics::SetLayerCollision(c.ballLayer, c.groundLayer, c.collide);
        EXPECT_EQ(Physics::GetLayerCollision(c.groundLayer, c.ballLayer), c.collide);
        Object* ground = Box("ground", Kind::Static, {0, -0.5f, 0}, {10, 1, 10});
        ground->SetLayer(c.groundLayer);
        Object* ball = Sphere("ball", Kind::Dynamic, {0, 1, 0});
        ball->SetLayer(c.ballLayer);
        Steps(60);
        if (c.collide) EXPECT_NEAR(ball->Position().y, 0.5f, 0.05f) << c.ballLayer << "/" << c.groundLayer;
        else EXPECT_LT(ball->Position().y, -1.0f) << c.ballLayer << "/" << c.groundLayer;
        Destroy(ground);
        Destroy(ball);
        Steps();
    }
}

// A small fast body sweeps its motion and stops at a thin wall; with its sweeps switched off (a
// carried body) it is left to the discrete test and passes through.
TEST_P(ContactTest, SweepingStopsAFastSmallBodyAtAThinWallAndCanBeSwitchedOff) {
    Physics::SetGravity({0, 0, 0});
    for (bool sweeps : {true, false}) {
        Object* wall = Box("wall", Kind::Static, {5, 0, 0}, {0.05f, 4, 4});
        Object* pellet = Sphere("pellet", Kind::Dynamic, {0, 0, 0}, 0.1f, 0.5f);
        RigidBody* rb = FreeBody(pellet);
        rb->SetSweeps(sweeps);
        Steps();
        rb->SetVelocity({200, 0, 0});  // 4 m per step
        Steps(5);
        if (sweeps) EXPECT_LT(pellet->Position().x, 5.0f);
        else EXPECT_GT(pellet->Position().x, 5.0f);
        Destroy(wall);
        Destroy(pellet);
        Steps();
    }
}

// Two small fast bodies that both sweep and overlap, as a rider's crossed legs do: neither may take
// the other for an obstacle at the start of its sweep. Each would stop the other's motion at its
// first instant, step after step, and both would hang in the air while gravity gave them speed.
// Their contact still pushes them apart, and a thin wall ahead still stops both.
TEST_P(ContactTest, TwoOverlappingSweepingBodiesKeepMovingAndStillStopAtAThinWall) {
    Object* wall = Box("wall", Kind::Static, {0, 20, 8}, {4, 4, 0.05f});
    // Leg-sized capsules 10 cm apart, each turned 30 degrees so that its far end reaches ahead of
    // the other's centre, thrown forward at 20 m/s (0.4 m a step, far over their sweep threshold).
    Object* legs[2];
    for (int i = 0; i < 2; ++i) {
        float side = i == 0 ? -1.0f : 1.0f;
        legs[i] = Make<CapsuleCollider>(i == 0 ? "left" : "right", Kind::Dynamic, {side * 0.05f, 20, 0}, 10);
        legs[i]->SetRotation(Quat::AngleAxis(side * 30, Vec3::Up()));
        auto* capsule = legs[i]->GetComponent<CapsuleCollider>();
        capsule->direction = 0;
        capsule->radius = 0.07f;
        capsule->height = 0.46f;
        legs[i]->GetComponent<RigidBody>()->SetVelocity({0, 0, 20});
    }
    Vec3 last[2] = {legs[0]->Position(), legs[1]->Position()};
    int still[2] = {0, 0}, longest[2] = {0, 0};
    for (int step = 0; step < 15; ++step) {  // 6 m of flight, short of the wall
        Steps();
        for (int i = 0; i < 2; ++i) {
            // Standing still: less than a tenth of the way its speed takes it in a step (the
            // solver's push out of the overlap may still shift a blocked body a little).
            float speed = legs[i]->GetComponent<RigidBody>()->Velocity().Magnitude();
            bool kept = Vec3::Distance(legs[i]->Position(), last[i]) < 0.1f * speed * DT;
            still[i] = speed > 0.1f && kept ? still[i] + 1 : 0;
            longest[i] = std::max(longest[i], still[i]);
            last[i] = legs[i]->Position();
        }
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_LE(longest[i], 1) << legs[i]->Name() << " stood still in the air while moving";
        EXPECT_GT(legs[i]->Position().z, 5.0f) << legs[i]->Name();
    }
    EXPECT_GT(legs[1]->Position().x - legs[0]->Position().x, 0.105f) << "their contact pushes them apart";
    Steps(20);
    for (Object* leg : legs) EXPECT_LT(leg->Position().z, 8.0f) << leg->Name() << " passed through the wall";
    (void)wall;
}

TEST_P(ContactTest, ASweepingBoneThrownAlongOrOffABodyItTouchesKeepsMoving) {
    // A leg-sized capsule touching a vehicle-sized body of several shapes (which itself does not
    // sweep), thrown along it or away from it, or carried with it: its sweep must not stop at
    // the body it already touches (it would find it at the start of its sweep, where the body
    // was before it moved on), while the solver keeps them apart.
    struct Case {
        const char* name;
        Vec3 offset;         // capsule centre from the chassis centre (chassis 2 x 1 x 4, cab at the back)
        Vec3 velocity;       // the capsule's
        Vec3 truckVelocity;  // the body's
    } cases[] = {
        {"along the top", {0, 0.55f, 0.5f}, {0, 0, 20}, {}},
        {"off the top", {0, 0.5f, 0.5f}, {0, 10, 10}, {}},
        {"off the side", {1.0f, 0, 0}, {15, 0, 10}, {}},
        {"along the side", {1.05f, 0, 0}, {0, 0, 20}, {}},
        {"ahead of it, both driving on", {0, 0, 2.05f}, {0, 0, 20}, {0, 0, 20}},
        {"in the front, both driving on", {0, 0, 1.98f}, {0, 0, 20}, {0, 0, 20}},
        {"on the top, both driving on", {0, 0.53f, 0}, {0, 0, 20}, {0, 0, 20}},
        {"against the cab, both driving on", {0, 0.9f, -0.45f}, {0, 0, -20}, {0, 0, -20}},
        {"in the side, it drives off", {1.03f, 0, 0}, {-5, 0, 0}, {-20, 0, 0}},
    };
    for (const Case& c : cases) {
        // The leg is made first, so it moves first in a step and its sweep meets the body where
        // it was.
        Object* leg = Make<CapsuleCollider>("leg", Kind::Dynamic, Vec3{0, 20, 0} + c.offset, 10);
        Object* truck = Box("truck", Kind::Dynamic, {0, 20, 0}, {2, 1, 4}, 1000);
        Object* cab = CreateObject("cab", truck);
        cab->SetLocalPosition({0, 0.9f, -1.2f});
        cab->AddComponent<BoxCollider>()->size = {1.8f, 0.8f, 1.4f};
        FreeBody(truck)->SetVelocity(c.truckVelocity);
        auto* capsule = leg->GetComponent<CapsuleCollider>();
        capsule->direction = 2;
        capsule->radius = 0.07f;
        capsule->height = 0.46f;
        FreeBody(leg)->SetVelocity(c.velocity);
        Vec3 last = leg->Position();
        int still = 0, longest = 0;
        for (int step = 0; step < 15; ++step) {
            Steps();
            float speed = leg->GetComponent<RigidBody>()->Velocity().Magnitude();
            bool kept = Vec3::Distance(leg->Position(), last) < 0.1f * speed * DT;
            still = speed > 0.1f && kept ? still + 1 : 0;
            longest = std::max(longest, still);
            last = leg->Position();
        }
        // Not a single step: in this clean scene nothing else holds it.
        EXPECT_EQ(longest, 0) << c.name << ": stood still against the body while moving";
        Destroy(truck);
        Destroy(leg);
        Steps();
    }
}

// A leg-sized capsule (lying along x) that already touches the static world and is thrown into it,
// pressed into it by a heavy body, or thrown along it into more of it: whatever a sweep leaves out
// for a body that touches something, it must never let one pass through a thin wall or a ground of
// one triangle's thickness. (Leaving every touching static pair out of the sweeps lets the pressed
// bone through in a single step.)
TEST_P(ContactTest, ABoneTouchingTheStaticWorldAndThrownIntoItNeverPassesThrough) {
    Physics::SetGravity({0, 0, 0});
    enum Shape { THIN_WALL, GROUND_TRIANGLES, FLOOR_AND_WALL_MESH, FLOOR_AND_THIN_WALL };
    struct Case {
        const char* name;
        Shape shape;
        Vec3 at;               // the capsule's centre, touching the floor or the wall
        Vec3 velocity;         // 20-30 m/s: 0.4-0.6 m a step, several times its thickness
        bool pressed = false;  // a 200 kg block behind it, as fast: the solver leaves it moving in
    } cases[] = {
        {"pressed into a thin wall it touches", THIN_WALL, {0, 0, -0.092f}, {0, 0, 20}, true},
        {"pressed down into ground it lies on", GROUND_TRIANGLES, {0, 0.067f, 0}, {0, -20, 0}, true},
        {"into a thin wall it touches", THIN_WALL, {0, 0, -0.092f}, {0, 0, 20}},
        {"into a thin wall it touches, aslant", THIN_WALL, {0, 0, -0.092f}, {15, 5, 20}},
        {"deep in a thin wall, into it", THIN_WALL, {0, 0, -0.06f}, {0, 0, 20}},
        {"deep in ground, down into it", GROUND_TRIANGLES, {0, 0.03f, 0}, {0, -20, 0}},
        {"down into ground it lies on, aslant", GROUND_TRIANGLES, {0, 0.067f, 0}, {10, -20, 5}},
        {"along a floor into a wall of the same mesh", FLOOR_AND_WALL_MESH, {0, 0.067f, 0}, {0, 0, 30}},
        {"along a floor into a thin wall on it", FLOOR_AND_THIN_WALL, {0, 0.067f, 0}, {0, 0, 30}},
    };
    for (const Case& c : cases) {
        std::vector<Object*> made;
        if (c.shape == THIN_WALL) made.push_back(Box("wall", Kind::Static, {0, 0, 0}, {4, 4, 0.05f}));
        if (c.shape == FLOOR_AND_THIN_WALL) {
            made.push_back(Box("floor", Kind::Static, {0, -0.5f, 0}, {10, 1, 10}));
            made.push_back(Box("wall", Kind::Static, {0, 2, 1}, {4, 4, 0.05f}));
        }
        if (c.shape == GROUND_TRIANGLES || c.shape == FLOOR_AND_WALL_MESH) {
            Object* ground = Make<MeshCollider>("ground", Kind::Static, {0, 0, 0});
            auto* mesh = ground->GetComponent<MeshCollider>();
            mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
            mesh->triangles = {0, 2, 1, 0, 3, 2};
            if (c.shape == FLOOR_AND_WALL_MESH) {
                mesh->vertices.insert(mesh->vertices.end(), {{-5, 0, 1}, {5, 0, 1}, {5, 4, 1}, {-5, 4, 1}});
                mesh->triangles.insert(mesh->triangles.end(), {4, 6, 5, 4, 7, 6});
            }
            made.push_back(ground);
        }
        Object* leg = Make<CapsuleCollider>("leg", Kind::Dynamic, c.at, 10);
        auto* capsule = leg->GetComponent<CapsuleCollider>();
        capsule->direction = 0;
        capsule->radius = 0.07f;
        capsule->height = 0.46f;
        RigidBody* rb = FreeBody(leg);
        Object* block = nullptr;
        if (c.pressed) {
            Vec3 back = c.velocity.Normalized() * -0.33f;  // its face on the leg's far side
            block = Box("block", Kind::Dynamic, c.at + back, {2, 0.5f, 2}, 200);
            if (c.shape == THIN_WALL) block->SetRotation(Quat::AngleAxis(90, Vec3::Right()));
            made.push_back(block);
        }
        Steps(3);  // touching; the solver may have pushed it out of a deep start, so back to it
        leg->SetPosition(c.at);
        rb->SetVelocity(c.velocity);
        if (block) FreeBody(block)->SetVelocity(c.velocity);
        for (int step = 0; step < 20; ++step) {
            Steps();
            Vec3 p = leg->Position();
            // Wholly on the far side (a pressed bone may be crushed into the wall, not through it).
            const float r = capsule->radius;
            bool through = c.shape == GROUND_TRIANGLES ? p.y < -r
                           : c.shape == THIN_WALL      ? p.z > 0.025f + r
                                                       : p.z > 1 + r;
            ASSERT_FALSE(through) << c.name << ": through after " << step + 1 << " steps, at " << p.x << ", " << p.y
                                  << ", " << p.z;
        }
        Destroy(leg);
        for (Object* o : made) Destroy(o);
        Steps();
    }
}

KOVRA_EVERY_BACKEND(ContactTest);

}  // namespace
}  // namespace kovra::test
