// World-level behaviour: overlap queries by layer, objects entering and leaving the world,
// placement by game code, compound bodies and their centre of mass, bad input, determinism.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "PhysicsWorld.h"

namespace kovra::test {
namespace {

using WorldTest = PhysicsWorld;

// Sets one bit per listed layer, so {8, 31} gives 0x80000100. The shifted 1 is unsigned so that
// layer 31 is well defined; layers must lie in 0 to 31, since a wider shift is undefined. Counts
// on a default LayerMask having no bits set.
LayerMask Mask(std::initializer_list<int> layers) {
    LayerMask m;
    for (int l : layers) m.bits |= 1u << l;
    return m;
}

// With gravity off the dynamic box stays near the origin, so a query sphere of radius 1 there
// reaches every collider except the one on `far`.
TEST_P(WorldTest, OverlapSphereFindsCollidersOnTheMaskedLayersTriggersIncluded) {
    Physics::SetGravity({0, 0, 0});
    Object* onThree = Box("three", Kind::Static, {0, 0, 0});
    onThree->SetLayer(3);
    Object* onEight = Box("eight", Kind::Dynamic, {0.5f, 0, 0});
    onEight->SetLayer(8);
    Object* trigger = Box("trigger", Kind::Static, {-0.5f, 0, 0});
    trigger->SetLayer(8);
    trigger->GetComponent<BoxCollider>()->isTrigger = true;
    Object* top = Sphere("top", Kind::Kinematic, {0, 0.5f, 0});
    top->SetLayer(31);
    // A body whose child collider sits on another layer: only the child's layer counts for it.
    Object* body = Box("body", Kind::Kinematic, {0, 0, 0.6f});
    body->SetLayer(3);
    // The child's sphere is centred at z = 0.6 + 0.2 = 0.8 with radius 0.2, so it starts 0.6 from
    // the origin, well inside the query. Mask 31 must return it and mask 3 must return the body's
    // own box instead.
    Object* child = CreateObject("child", body);
    child->SetLayer(31);
    child->SetLocalPosition({0, 0, 0.2f});
    child->AddComponent<SphereCollider>()->radius = 0.2f;
    // Shares layer 8 with two boxes near the origin, so it would show up in the counts if the
    // query matched by layer without checking distance.
    Object* far = Box("far", Kind::Static, {20, 0, 0});
    far->SetLayer(8);
    Steps();

    struct Case {
        LayerMask mask;
        std::vector<Object*> found;
    } cases[] = {
        {Mask({8}), {onEight, trigger}},
        {Mask({31}), {top, child}},
        {Mask({3}), {onThree, body}},
        {Mask({8, 31}), {onEight, trigger, top, child}},
        {Mask({5}), {}},
    };
    for (const Case& c : cases) {
        std::vector<Collider*> out{nullptr};  // appends after what is there
        int n = Physics::OverlapSphere({0, 0, 0}, 1.0f, c.mask, out);
        ASSERT_EQ(n, static_cast<int>(c.found.size())) << "mask " << c.mask.bits;
        // The returned count leaves out the entry that was already there: mask 8 gives n = 2 and a
        // size of 3. As the objects expected here have one collider each, matching the count and
        // then finding every one of them rules out extras and duplicates.
        ASSERT_EQ(out.size(), c.found.size() + 1);
        for (Object* o : c.found)
            EXPECT_TRUE(std::any_of(out.begin() + 1, out.end(), [&](Collider* col) { return &col->GetObject() == o; }))
                << o->Name() << " for mask " << c.mask.bits;
    }
    std::vector<Collider*> out;
    // The sphere's lowest point is at y = 2 and the top of `far` at y = 0.5, so the layer matches
    // but the shapes are 1.5 apart.
    EXPECT_EQ(Physics::OverlapSphere({20, 3, 0}, 1.0f, Mask({8}), out), 0);
}

// A probe sphere just clear of a surface finds nothing: Bullet's contact margin (a few cm for
// boxes) must not count as overlap, or a wheel probe above the road reads as on the ground.
TEST_P(WorldTest, OverlapSphereCountsOnlyRealOverlapNotTheContactMargin) {
    // The three targets stand 20 apart, so a probe above one cannot touch another. Their tops are
    // the `top` points in the cases: box 0, sphere 0.5 + 0.5 = 1, capsule 2. The last counts on a
    // default capsule reaching 1 above its centre.
    Box("ground", Kind::Static, {0, -0.5f, 0}, {10, 1, 10});
    Sphere("ball", Kind::Static, {20, 0.5f, 0}, 0.5f);
    Object* capsule = Make<CapsuleCollider>("capsule", Kind::Static, {-20, 1, 0});
    (void)capsule;
    Steps();
    struct Case {
        const char* name;
        Vec3 top;   // the point of the target surface right below the probe
        float gap;  // probe's lowest point above it (negative: sunk in)
        bool found;
    } cases[] = {
        {"box, sunk in", {0, 0, 0}, -0.02f, true},       {"box, 1 cm clear", {0, 0, 0}, 0.01f, false},
        {"box, 3 cm clear", {0, 0, 0}, 0.03f, false},    {"box, 5 cm clear", {0, 0, 0}, 0.05f, false},
        {"sphere, sunk in", {20, 1, 0}, -0.02f, true},   {"sphere, 1 cm clear", {20, 1, 0}, 0.01f, false},
        {"capsule, sunk in", {-20, 2, 0}, -0.02f, true}, {"capsule, 3 cm clear", {-20, 2, 0}, 0.03f, false},
    };
    const float radius = 0.3f;
    for (const Case& c : cases) {
        std::vector<Collider*> out;
        // Raising the centre by radius + gap puts the probe's lowest point exactly `gap` above the
        // surface: a gap of -0.02 puts the centre 0.28 above it, a gap of 0.03 puts it 0.33 above.
        // Mask 0 fits because the targets keep their default layer.
        int n = Physics::OverlapSphere(c.top + Vec3{0, radius + c.gap, 0}, radius, Mask({0}), out);
        EXPECT_EQ(n > 0, c.found) << c.name;
    }
}

TEST_P(WorldTest, InactiveObjectsLeaveTheWorldAndComeBack) {
    Object* ground = Box("ground", Kind::Static, {0, -0.5f, 0}, {10, 1, 10});
    Object* ball = Sphere("ball", Kind::Dynamic, {0, 0.5f, 0});
    Steps(20);
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f);
    ground->SetActive(false);
    // 20 steps are 0.4 s, enough to fall about 0.8 m under ordinary gravity, so the ball's centre
    // passes below the old ground surface.
    Steps(20);
    EXPECT_LT(ball->Position().y, 0.0f);
    ball->SetActive(false);
    float y = ball->Position().y;
    Steps(20);
    EXPECT_FLOAT_EQ(ball->Position().y, y) << "an inactive body does not move";
    // The ball is placed while it is out of the world, so on its return the body has to start from
    // the object's new position rather than from where it left.
    ball->SetPosition({0, 1, 0});
    ground->SetActive(true);
    ball->SetActive(true);
    Steps(60);
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f);
}

TEST_P(WorldTest, MovingABodysObjectPlacesTheBody) {
    Object* ground = Box("ground", Kind::Static, {0, -0.5f, 0}, {100, 1, 100});
    Object* truck = Box("truck", Kind::Dynamic, {0, 0.5f, 0});
    Object* rider = Sphere("rider", Kind::Dynamic, {0, 1.5f, 0}, 0.25f);
    rider->SetParent(truck);
    Steps(30);
    // The rider rests straight above the truck's centre, so the quarter turn about Y leaves its x
    // and z offsets at zero and it should land at x = 20 too.
    truck->SetPositionAndRotation({20, 0.5f, 5}, Quat::Euler({0, 90, 0}));
    Steps();
    EXPECT_NEAR(truck->Position().x, 20, 0.05f);
    EXPECT_NEAR(truck->Position().z, 5, 0.05f);
    EXPECT_NEAR(rider->Position().x, 20, 0.05f) << "a body below the moved object moves with it";
    // Checks again after 30 more steps that the placement lasts and did not leave the truck with a
    // speed that carries it off.
    Steps(30);
    EXPECT_NEAR(truck->Position().x, 20, 0.05f);
    // The absolute value accepts the forward axis along +X or -X, so the check does not depend on
    // the sign convention of the turn.
    EXPECT_NEAR(std::fabs(Vec3::Dot(truck->Forward(), {1, 0, 0})), 1, 1e-3f);
    (void)ground;
}

TEST_P(WorldTest, BodyReparentedUnderAnotherMovingBodyKeepsItsOwnMotion) {
    Physics::SetGravity({0, 0, 0});
    Object* child = Sphere("child", Kind::Dynamic, {0, 0, 5});  // made first: the lower id
    Object* parent = Sphere("parent", Kind::Dynamic, {0, 0, 0});
    for (Object* o : {child, parent}) FreeBody(o)->SetVelocity({2, 0, 0});
    Steps();
    // Keeps the world placement, so the child stays at z = 5. One step came before and 50 follow,
    // hence 2 * 51 * 0.02 = 2.04 m. Adding the parent's motion to the child's own would take it to
    // about 4.04.
    child->SetParent(parent, true);
    Steps(50);
    EXPECT_NEAR(parent->Position().x, 2 * 51 * DT, 1e-3f);
    EXPECT_NEAR(child->Position().x, 2 * 51 * DT, 1e-3f) << "written after its new parent, not dragged twice";
    EXPECT_NEAR(child->Position().z, 5, 1e-4f);
}

// A body hangs two plain objects below a holder; game code then places something above it. The
// step must see the change however far up it is, for a body that is asleep, moving or kinematic.
TEST_P(WorldTest, ABodyFollowsAPlacementAnywhereAboveIt) {
    Box("ground", Kind::Static, {0, -0.5f, 0}, {200, 1, 200});
    // Names which object game code touches in a case: the top of the chain, the plain object
    // between, the body's own object, or the body's parent link.
    enum Placed { HOLDER, MIDDLE, ITSELF, REPARENTED };
    struct Case {
        const char* name;
        Kind kind;
        bool moving;  // gravity off and a steady 1 m/s along x, so it never sleeps
        Placed placed;
    } cases[] = {
        {"asleep, holder moved", Kind::Dynamic, false, HOLDER},
        {"asleep, middle moved", Kind::Dynamic, false, MIDDLE},
        {"asleep, re-parented", Kind::Dynamic, false, REPARENTED},
        {"moving, holder moved", Kind::Dynamic, true, HOLDER},
        {"moving, itself moved", Kind::Dynamic, true, ITSELF},
        {"kinematic, holder moved", Kind::Kinematic, false, HOLDER},
        {"kinematic, re-parented", Kind::Kinematic, false, REPARENTED},
    };
    const int n = static_cast<int>(std::size(cases));
    std::vector<Object*> holders, middles, bodies;
    Object* elsewhere = CreateObject("elsewhere");
    elsewhere->SetPosition({0, 0, 10});
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        Object* holder = CreateObject(c.name);
        holder->SetPosition({i * 10.0f, 0, -50});
        Object* middle = CreateObject("middle", holder);
        // Resting cases start at y = 0.5, touching the ground so that they can fall asleep.
        // Kinematic and moving ones start at y = 3, clear of it. The world position is set before
        // the body is hung below `middle`.
        Object* body = Sphere("body", c.kind, {i * 10.0f, c.kind == Kind::Kinematic || c.moving ? 3.0f : 0.5f, -50});
        body->SetParent(middle);
        if (c.moving) FreeBody(body)->SetVelocity({1, 0, 0});
        holders.push_back(holder);
        middles.push_back(middle);
        bodies.push_back(body);
    }
    // Three seconds: time for the resting bodies to fall asleep, while the moving ones drift 3 m,
    // well short of their neighbours 10 m away.
    Steps(150);
    std::vector<Vec3> before;
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        // Stops the test if a resting body is still awake, because the case would then say nothing
        // about noticing a change above a sleeping body.
        if (c.kind == Kind::Dynamic && !c.moving) {
            ASSERT_TRUE(bodies[i]->GetComponent<RigidBody>()->IsSleeping()) << c.name;
        }
        before.push_back(bodies[i]->Position());
        Object* placed = c.placed == HOLDER ? holders[i] : c.placed == MIDDLE ? middles[i] : bodies[i];
        // Passing false keeps the local placement, so the body jumps to the same offset from
        // `elsewhere` that it had from its old parent.
        if (c.placed == REPARENTED) bodies[i]->SetParent(elsewhere, false);
        else placed->SetPosition(placed->Position() + Vec3{0, 0, 10});
    }
    // A single step, so the change has to be picked up by the very next one.
    Steps();
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        // Re-parenting without keeping the world placement moves it by where `elsewhere` is.
        Vec3 shift = c.placed == REPARENTED ? elsewhere->Position() - holders[i]->Position() : Vec3{0, 0, 10};
        // For "asleep, re-parented" the holder is at (20, 0, -50), so the shift is (-20, 0, 60)
        // and the body goes from (20, 0.5, -50) to (0, 0.5, 10). A moving body also gains one step
        // of its own motion, 1 m/s * 0.02 s, which shows the placement kept its velocity.
        Vec3 expected = before[i] + shift + (c.moving ? Vec3{DT, 0, 0} : Vec3{});
        EXPECT_TRUE(Near(bodies[i]->Position(), expected, 0.02f))
            << c.name << ": at " << bodies[i]->Position().x << "," << bodies[i]->Position().y << ","
            << bodies[i]->Position().z;
    }
}

// Two separate setups share the world: a ball on a platform low down, and a rider on a slab whose
// top is at y = 4, with a blade beside it.
TEST_P(WorldTest, StaticCollidersFollowTheirObjectsWhenGameCodeMovesThem) {
    Object* platform = Box("platform", Kind::Static, {0, -0.5f, 0}, {2, 1, 2});
    Object* ball = Sphere("ball", Kind::Dynamic, {0, 0.5f, 0});
    Object* pusher = CreateObject("pusher");  // the collider sits on a child of the moved object
    pusher->SetPosition({-3, 4.5f, 0});
    Object* blade = CreateObject("blade", pusher);
    blade->AddComponent<BoxCollider>()->size = {0.5f, 1, 2};
    Object* ground = Box("ground", Kind::Static, {0, 3.5f, 0}, {20, 1, 4});
    Object* rider = Sphere("rider", Kind::Dynamic, {0, 4.5f, 0});
    Steps(150);
    // The ball must be asleep before its support goes, or the fall below would not show that
    // moving a static collider wakes what rested on it.
    ASSERT_TRUE(ball->GetComponent<RigidBody>()->IsSleeping());
    platform->SetPosition({10, -0.5f, 0});  // pulled away under a sleeping ball
    for (int i = 1; i <= 100; ++i) {
        pusher->SetPosition({-3 + i * 0.04f, 4.5f, 0});  // sweeps the rider along at 2 m/s
        Steps();
    }
    EXPECT_LT(ball->Position().y, -1.0f);
    // The pusher ends at x = -3 + 100 * 0.04 = 1 and the blade is 0.25 deep on each side, so the
    // rider's centre must be beyond the blade's final front face.
    EXPECT_GT(rider->Position().x, 1.0f + 0.25f);
    (void)ground;
}

// The root has no collider of its own. Two equal spheres at x = -1 and x = 1 put the centre of
// mass on the root, so a plain force must not turn the body.
TEST_P(WorldTest, ChildCollidersFormOneBodyAroundItsCentreOfMass) {
    Physics::SetGravity({0, 0, 0});
    Object* root = CreateObject("cart");
    root->SetPosition({0, 10, 0});
    RigidBody* rb = root->AddComponent<RigidBody>();
    FreeBody(root);
    for (float x : {-1.0f, 1.0f}) {
        Object* wheel = CreateObject("wheel", root);
        wheel->SetLocalPosition({x, 0, 0});
        wheel->AddComponent<SphereCollider>()->radius = 0.5f;
    }
    Steps();
    EXPECT_TRUE(Near(rb->WorldCenterOfMass(), {0, 10, 0}, 1e-5f)) << "the two spheres' centre";
    rb->AddForce({0, 0, 10}, ForceMode::Impulse);
    Steps();
    EXPECT_NEAR(rb->AngularVelocity().Magnitude(), 0, 1e-5f);

    // Taken before the rebuild for comparison. Gravity and drag are off, so the velocity should
    // come through the next step unchanged.
    Vec3 moving = rb->Velocity();
    rb->SetCenterOfMass({1, 0, 0});  // rebuilds the body: its motion carries over
    Steps();
    EXPECT_TRUE(Near(rb->Velocity(), moving, 1e-5f));
    // Stops the body before the pushes that follow, so the remaining checks look at the turning
    // caused by each push.
    rb->SetVelocity({});
    Steps();
    // The centre is given in the root's local space, so it is compared through the root's
    // transform rather than with a fixed world point.
    EXPECT_TRUE(Near(rb->WorldCenterOfMass(), root->TransformPoint({1, 0, 0}), 1e-4f));
    rb->AddForceAtPosition({0, 0, 10}, rb->WorldCenterOfMass(), ForceMode::Impulse);
    Steps();
    EXPECT_NEAR(rb->AngularVelocity().Magnitude(), 0, 1e-5f) << "a push through the set centre does not turn";
    // The root is 1 m from the centre set above, so the same impulse now has a lever arm and must
    // turn the body.
    rb->AddForceAtPosition({0, 0, 10}, root->Position(), ForceMode::Impulse);
    Steps();
    EXPECT_GT(rb->AngularVelocity().Magnitude(), 0.1f);
}

TEST_P(WorldTest, ColliderAddedBeforeItsBodyBelongsToTheBody) {
    Object* ground = Box("ground", Kind::Static, {0, -0.5f, 0}, {10, 1, 10});
    Object* crate = CreateObject("crate");
    crate->SetPosition({0, 3, 0});
    crate->AddComponent<BoxCollider>();
    crate->AddComponent<RigidBody>();
    // The probe sits on the ground, so the collision it records names the crate's body as the
    // other side.
    auto* probe = ground->AddComponent<ContactProbe>();
    Steps(100);
    EXPECT_NEAR(crate->Position().y, 0.5f, 0.02f);
    // One contact in the whole two seconds also means that resting on the ground does not report a
    // new begin at each step.
    ASSERT_EQ(probe->contacts.size(), 1u) << "one body, no static copy of its collider";
    EXPECT_EQ(probe->contacts[0].collision.rigidbody, crate->GetComponent<RigidBody>());
}

TEST_P(WorldTest, BadSizesAndMassesLogAnErrorNamingTheObjectAndTheRestRuns) {
    // Zero thickness makes this box invalid. Ground's top is at y = -2, so a sphere of radius 0.5
    // that falls through the flat box comes to rest at y = -1.5.
    Object* flat = Box("FlatBox", Kind::Static, {0, -0.5f, 0}, {10, 0, 10});
    Object* ground = Box("Ground", Kind::Static, {0, -2.5f, 0}, {10, 1, 10});
    Object* massless = Sphere("Massless", Kind::Dynamic, {0, 1, 0});
    // The -1 is the radius; the mass keeps its default of 1.
    Object* inverted = Sphere("Inverted", Kind::Dynamic, {3, 1, 0}, -1);
    Object* capsule = Make<CapsuleCollider>("Stubby", Kind::Dynamic, {-3, 1, 0});
    capsule->GetComponent<CapsuleCollider>()->height = 0;
    massless->GetComponent<RigidBody>()->SetMass(0);  // refused, keeps 1
    Steps(100);
    auto errors = ErrorLines();
    // Looks for the name inside each logged line. Callers include the quotes, so the object's name
    // must appear quoted and whole.
    auto has = [&](const std::string& name) {
        return std::any_of(errors.begin(), errors.end(),
                           [&](const std::string& e) { return e.find(name) != std::string::npos; });
    };
    EXPECT_TRUE(has("'FlatBox'"));
    EXPECT_TRUE(has("'Massless'"));
    EXPECT_TRUE(has("'Inverted'"));
    EXPECT_TRUE(has("'Stubby'"));
    EXPECT_EQ(massless->GetComponent<RigidBody>()->Mass(), 1);
    EXPECT_NEAR(massless->Position().y, -1.5f, 0.05f) << "falls through the ignored flat box onto the ground";
    EXPECT_LT(inverted->Position().y, -5.0f) << "a body whose only collider was refused collides with nothing";
    (void)flat;
    (void)ground;
}

// Folds position and rotation into one number by xor and multiply, in the manner of FNV-1a but
// over whole 32-bit values. The result depends on the order of the objects and on exact float
// bits, so even a difference in the last digit shows. Velocities are not included.
uint64_t SceneHash(const std::vector<Object*>& objects) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](float f) {
        uint32_t bits;
        // Copies the float's bit pattern; reading it through a cast pointer would break the
        // aliasing rules.
        std::memcpy(&bits, &f, 4);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (Object* o : objects) {
        Vec3 p = o->Position();
        Quat q = o->Rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
    }
    return h;
}

// Box and Sphere are protected members of the fixture, so a free function cannot call them and
// takes callables instead. The ground is left out of the result because it does not move.
std::vector<Object*> BuildBusyScene(PhysicsWorld&, auto box, auto sphere) {
    std::vector<Object*> objects;
    box("ground", Kind::Static, Vec3{0, -0.5f, 0}, Vec3{40, 1, 40});
    // A leaning stack: each crate sits 1 m higher and 0.05 m further along x, so the last is at x
    // = 0.25, y = 5.5.
    for (int i = 0; i < 6; ++i)
        objects.push_back(box("crate", Kind::Dynamic, Vec3{0.05f * i, 0.5f + i * 1.0f, 0}, Vec3{1, 1, 1}));
    Object* ball = sphere("ball", Kind::Dynamic, Vec3{-6, 1, 0});
    // Thrown at the stack from 6 m away. The small z part takes the motion out of the x-y plane.
    ball->GetComponent<RigidBody>()->SetVelocity({12, 2, 0.3f});
    objects.push_back(ball);
    return objects;
}

// Crates, a thrown ball and a jointed chain swinging into the stack; returns the moving objects.
std::vector<Object*> BuildBusyScene(PhysicsWorld& world, auto box, auto sphere, auto capsule) {
    std::vector<Object*> objects = BuildBusyScene(world, box, sphere);
    Object* prev = nullptr;
    for (int i = 0; i < 4; ++i) {
        Object* link = capsule("link", Vec3{3.0f + 2 * i, 6, 0});
        // `link` has a type that depends on the `capsule` parameter, so the `template` keyword is
        // needed to call its member templates.
        link->template GetComponent<CapsuleCollider>()->direction = 0;
        auto* j = link->template AddComponent<CharacterJoint>();
        // The first link has no predecessor, so its joint keeps the default connectedBody.
        if (prev) j->connectedBody = prev->template GetComponent<RigidBody>();
        // Links are 2 m apart, so an anchor 1 m back lies midway between neighbours: the second
        // link, at x = 5, is anchored at x = 4, which is 1 m ahead of the first at x = 3.
        j->anchor = {-1, 0, 0};
        objects.push_back(link);
        prev = link;
    }
    return objects;
}

class BusyScene : public PhysicsWorld {
protected:
    // Ten seconds of the busy scene from a fresh world: the hash before and after.
    std::pair<uint64_t, uint64_t> Run() {
        // Clears what an earlier Run left behind. Without it a second call in the same test would
        // add a second scene to the first one.
        Restart();
        // These lambdas can reach the protected builders. Default arguments do not carry over
        // through a lambda, so the box size is passed in, while spheres and capsules use the
        // builders' defaults.
        auto box = [this](const char* n, Kind k, Vec3 p, Vec3 s) { return Box(n, k, p, s); };
        auto sphere = [this](const char* n, Kind k, Vec3 p) { return Sphere(n, k, p); };
        auto capsule = [this](const char* n, Vec3 p) { return Make<CapsuleCollider>(n, Kind::Dynamic, p); };
        std::vector<Object*> objects = BuildBusyScene(*this, box, sphere, capsule);
        // Hashed before the first step, so the caller can tell whether anything moved.
        uint64_t initial = SceneHash(objects);
        Steps(500);
        return {initial, SceneHash(objects)};
    }
};

TEST_P(BusyScene, TenSecondsOfTheSameSceneGiveTheSameHashTwice) {
    auto [initial, first] = Run();
    auto [unused, second] = Run();
    // A scene that stood still would give equal hashes in both runs and prove nothing, so movement
    // is checked first.
    EXPECT_NE(first, initial) << "the scene moved";
    EXPECT_EQ(first, second);
}

// The same scene against a pinned hash, one for each backend, so that a change of physics
// behaviour between commits shows. A change meant to alter the simulation updates the pin in the
// same commit.
struct PinnedHash {
    const char* backend;
    uint64_t hash;
};
// One entry per backend name. The value is the hash after the 500 steps, not the initial one.
constexpr PinnedHash PINNED_BUSY_SCENE_HASHES[] = {{"Bullet", 0x01bb4aedc7148ad4ull}};

TEST_P(BusyScene, TenSecondsMatchThePinnedHash) {
    const std::string backend = GetParam().name;
    // The scene runs before the pin is looked up, so that the failure message for a backend with
    // no pin can print the value to add.
    uint64_t hash = Run().second;
    const PinnedHash* pin = nullptr;
    for (const PinnedHash& p : PINNED_BUSY_SCENE_HASHES)
        if (backend == p.backend) pin = &p;
    // An ASSERT, because `pin` is dereferenced right after and must not be null there.
    ASSERT_NE(pin, nullptr) << "no pinned hash for " << backend << ": add {\"" << backend << "\", 0x" << std::hex
                            << hash << "} to PINNED_BUSY_SCENE_HASHES in " << __FILE__;
    EXPECT_EQ(hash, pin->hash) << "the busy scene moved differently on " << backend
                               << ". If that is intended, set its hash in PINNED_BUSY_SCENE_HASHES in " << __FILE__
                               << " to 0x" << std::hex << hash;
}

// A TEST_P suite runs for the parameters it is instantiated with, so BusyScene needs its own line
// although it derives from the same fixture. A new suite in this file needs one as well.
KOVRA_EVERY_BACKEND(BusyScene);
KOVRA_EVERY_BACKEND(WorldTest);

}  // namespace
}  // namespace kovra::test
