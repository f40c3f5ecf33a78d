// Level props: the spring's single firing and rise, the patrol's legs, the barrel trigger and
// the explosive barrel, the tutorial zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GameWorld.h"
#include "KovraGame/Scripts/MyExplosive.h"
#include "KovraGame/Scripts/MyPathFollow.h"
#include "KovraGame/Scripts/MyPizza.h"
#include "KovraGame/Scripts/MyReceiver.h"
#include "KovraGame/Scripts/Spring.h"
#include "KovraGame/Scripts/TutorialTrigger.h"
#include "KovraGame/Scripts/motionStretch.h"
#include "platform/effects.h"

namespace kovra::test {
namespace {

using State = MyLevelManager::State;
using PropsTest = GameWorld;

// Builds small scenes on the GameWorld fixture and drives the level props through them. Many tests
// call a prop's trigger or contact handler directly with a chosen collider, then step frames and
// read back positions, velocities, flags and the number of matching log lines. A frame is stepped
// between building the scene and delivering the event. The patrol test runs from a table of
// parameters, while the blast test loops over real vehicle templates with the barrel placed beside
// and ahead.
struct SpringRig {
    Spring* spring;
    // Belongs to the plain crate, whose entry must be logged but must not fire the spring.
    Collider* untagged;
    Collider* truckPart;
    Collider* bone;
};

class SpringTest : public GameWorld {
protected:
    // The crate stands 10 units and the truck 20 units from the pad at the origin, so the entries
    // a test counts are the ones it delivers itself.
    SpringRig Rig() {
        MakeController(State::GO);
        Object* pad = CreateObject("Spring");
        pad->SetPosition({0, 0, 0});
        auto* trigger = pad->AddComponent<BoxCollider>();
        trigger->isTrigger = true;
        auto* spring = pad->AddComponent<Spring>();
        Object* crate = Box("Crate", {10, 0.5f, 0}, {1, 1, 1});
        MyTruck* truck = Truck({20, 0, 0}, 1);
        // Taken from the truck's first ragdoll, so the truck must have been built with at least
        // one rider.
        Object* bone = &truck->availableRagdolls[0]->MainBody()->GetObject();
        return {spring, crate->GetComponent<Collider>(), truck->GetObject().GetComponent<Collider>(),
                bone->GetComponent<Collider>()};
    }
};

// spring_speed 10 at 0.1 s frames: +1 in the frame of the entry, +1 in the next, then done.
TEST_F(SpringTest, RisesOneStepPerFrameAndStopsAtItsHeight) {
    SpringRig rig = Rig();
    Step(1, 0.1f);
    rig.spring->OnTriggerEnter(*rig.truckPart);
    Object& pad = rig.spring->GetObject();
    // No frame is stepped between the entry and this check, so the first rise of 10 x 0.1 s = 1
    // comes from the handler call itself.
    EXPECT_NEAR(pad.Position().y, 1, 1e-4f);
    Step(1, 0.1f);
    EXPECT_NEAR(pad.Position().y, 2, 1e-4f);
    // Three further frames would carry the pad from 2 to 5 if the rise did not stop at its height.
    Step(3, 0.1f);
    EXPECT_NEAR(pad.Position().y, 2, 1e-4f);
    // The stored original position must stay at the start height although the pad now stands at 2.
    EXPECT_NEAR(rig.spring->OriginalPos().y, 0, 1e-6f);
}

// Counts two different log lines: one written for an entry by anything, the other only when the
// spring fires. The search text has to match the logged spelling exactly, or the zero count would
// pass without proving anything.
TEST_F(SpringTest, FiresOnceAndOnlyForTheTruckOrTheRagdoll) {
    SpringRig rig = Rig();
    Step();
    rig.spring->OnTriggerEnter(*rig.untagged);
    EXPECT_FALSE(rig.spring->SpringEnabled());
    EXPECT_EQ(LogCount("OnTrigger Enter other=Crate"), 1u);
    EXPECT_EQ(LogCount("Srping Enter"), 0u);

    rig.spring->OnTriggerEnter(*rig.truckPart);
    EXPECT_TRUE(rig.spring->SpringEnabled());
    rig.spring->OnTriggerEnter(*rig.bone);
    rig.spring->OnTriggerEnter(*rig.truckPart);
    // The crate, the truck, the bone and the truck again make four entries, of which only the
    // first truck entry fired.
    EXPECT_EQ(LogCount("OnTrigger Enter other="), 4u);  // every entry is logged
    EXPECT_EQ(LogCount("Srping Enter"), 1u);
    StepSeconds(1);
    // At 1/60 s a frame a speed of 10 moves the pad about 0.17 at a time, so the tolerance of 0.2
    // allows for one frame's step around the height.
    EXPECT_NEAR(rig.spring->GetObject().Position().y, rig.spring->spring_height, 0.2f);
}

// The kick is the radial explosion force from the pad's centre, radius 1, as a force for one
// step: a truck body within reach above the pad leaves upward.
TEST_F(SpringTest, KicksTheTruckBodyThatEntered) {
    MakeController(State::GO);
    Object* pad = CreateObject("Spring");
    auto* spring = pad->AddComponent<Spring>();
    spring->explosive_force = 200000;
    MyTruck* truck = Truck({0, -0.5f, 0}, 1);  // chassis bottom on the pad's centre
    Step();
    spring->OnTriggerEnter(*truck->GetObject().GetComponent<Collider>());
    Step();
    EXPECT_GT(truck->Body()->Velocity().y, 0.5f);
}

// A kick gives any body at most MAX_KICK_SPEED, and whichever part of the vehicle enters first
// kicks the body it belongs to: a wheel its truck, a bone its own body.
TEST_F(SpringTest, KickIsBoundedForAnyMassAndReachesTheBodyOfThePartThatEntered) {
    // The same force gives 2 kg 500 times the speed it gives 1000 kg, and 6000 kg a sixth of that,
    // so each case carries its own lower bound while the upper bound is shared.
    struct Case {
        const char* name;
        float mass;
        // Delivers the entry with a wheel's collider instead of the chassis collider; the speed is
        // still measured on the truck's body.
        bool viaWheel;
        float atLeast;
    } cases[] = {
        {"LightBodyCapped", 2, false, Spring::MAX_KICK_SPEED * 0.5f},
        {"TruckThroughItsChassis", 1000, false, 0.5f},
        {"HeavyTruckThroughAWheel", 6000, true, 0.1f},
    };
    MakeController(State::GO);
    for (const Case& c : cases) {
        Object* pad = CreateObject("Spring");
        auto* spring = pad->AddComponent<Spring>();
        spring->explosive_force = 420000;
        MyTruck* truck = Truck({0, -0.5f, 0}, 1);
        RigidBody* body = truck->GetObject().GetComponent<RigidBody>();
        body->SetMass(c.mass);
        Collider* entering = truck->GetObject().GetComponent<Collider>();
        if (c.viaWheel) {
            // The wheel gets a collider of its own here, so the spring has to find its way from
            // the wheel to the truck's body.
            auto* wheel = truck->wheels[0]->AddComponent<SphereCollider>();
            wheel->radius = 0.4f;
            entering = wheel;
        }
        Step();
        spring->OnTriggerEnter(*entering);
        Step();
        EXPECT_GT(body->Velocity().y, c.atLeast) << c.name;
        // The limit applies to the whole velocity, not just its upward part, with one percent of
        // tolerance.
        EXPECT_LE(body->Velocity().Magnitude(), Spring::MAX_KICK_SPEED * 1.01f) << c.name;
        // Pad and truck are rebuilt at the same place for the next case, so the old pair is
        // removed and a frame stepped first.
        Destroy(pad);
        Destroy(&truck->GetObject());
        Step();
    }
}

struct PatrolCase {
    const char* name;
    std::vector<Vec3> points;
    // Measured in lengths of the first leg: with points at x = 0 and x = 10, 0.5 starts at 5 and
    // 1.5 starts at 15, past the second point.
    float startPos;
    Vec3 startAt;
    std::vector<int> legs;  // toPoint after each arrival, in order
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const PatrolCase& c, std::ostream* os) { *os << c.name; }

class Patrol : public GameWorld, public ::testing::WithParamInterface<PatrolCase> {};

// Watches the patrol's target index frame by frame and records each change, then compares the list
// with the expected one. The point the patrol heads for at the start is not recorded, so a
// two-point path lists 0 first, on arriving at point 1.
TEST_P(Patrol, WalksItsLegsInOrder) {
    const PatrolCase& c = GetParam();
    Object* target = CreateObject("Drone");
    auto* patrol = CreateObject("Patrol")->AddComponent<MyPathFollow>();
    patrol->target = target;
    patrol->speed = 5;
    patrol->startPos = c.startPos;
    for (size_t i = 0; i < c.points.size(); ++i) {
        Object* p = CreateObject("Point" + std::to_string(i));
        p->SetPosition(c.points[i]);
        patrol->points.push_back(p);
    }
    Step(1, 0.1f);
    // One move is 5 x 0.1 s = 0.5, and 0.01 is left for rounding.
    EXPECT_NEAR(Vec3::Distance(target->Position(), c.startAt), 0, 0.51f);  // placed, then one move
    std::vector<int> legs;
    int lastTo = patrol->ToPoint();
    // The frame count only guards against a patrol that never arrives. The longest case walks 10 +
    // 10 + 14.1 + 10 = 44.1 units, which is about 90 frames at 0.5 each.
    for (int frame = 0; frame < 400 && legs.size() < c.legs.size(); ++frame) {
        Vec3 before = target->Position();
        Step(1, 0.1f);
        float moved = Vec3::Distance(before, target->Position());
        EXPECT_LE(moved, 0.5f + 1e-4f);  // speed x frame time, never more
        if (patrol->ToPoint() != lastTo) {
            EXPECT_FLOAT_EQ(moved, 0);  // the frame that advances the leg does not move
            lastTo = patrol->ToPoint();
            legs.push_back(lastTo);
            int from = patrol->FromPoint();
            // The leg must start at the point before its target, wrapping round the loop. Adding
            // the size before subtracting 1 keeps the value from going negative: target 0 of three
            // points gives (0 + 3 - 1) % 3 = 2.
            EXPECT_EQ(from, (lastTo + static_cast<int>(c.points.size()) - 1) % static_cast<int>(c.points.size()));
        }
    }
    EXPECT_EQ(legs, c.legs);
}

// The last argument turns the case names into test names, which GoogleTest requires to be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Legs, Patrol,
    ::testing::Values(PatrolCase{"TwoPointsBackAndForth", {{0, 0, 0}, {10, 0, 0}}, 0, {0, 0, 0}, {0, 1, 0, 1}},
                      PatrolCase{
                          "ThreePointsRoundTheLoop", {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, 0, {0, 0, 0}, {2, 0, 1, 2}},
                      PatrolCase{"StartHalfway", {{0, 0, 0}, {10, 0, 0}}, 0.5f, {5, 0, 0}, {0, 1}},
                      PatrolCase{"StartBeyondTheSecondPoint", {{0, 0, 0}, {10, 0, 0}}, 1.5f, {15, 0, 0}, {0, 1}}),
    [](const ::testing::TestParamInfo<PatrolCase>& info) { return std::string(info.param.name); });

TEST_F(PropsTest, PatrolFacesAlongItsLeg) {
    Object* target = CreateObject("Drone");
    auto* patrol = CreateObject("Patrol")->AddComponent<MyPathFollow>();
    patrol->target = target;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{10, 0, 0}}) {
        Object* point = CreateObject("Point");
        point->SetPosition(p);
        patrol->points.push_back(point);
    }
    Step();
    EXPECT_NEAR(Vec3::Distance(target->Forward(), {1, 0, 0}), 0, 1e-4f);
}

// A barrel with MyExplosive: an untagged hit does nothing; the truck's hit sets the request,
// the barrel explodes once after its delay, pushes the bodies in its radius and leaves its
// effect object; the barrel itself is gone from the world.
TEST_F(PropsTest, BarrelExplodesOnceWhenTheTruckHitsIt) {
    MakeController(State::GO);
    Object* barrelObject = Box("Barrel", {0, 0.5f, 0}, {1, 1, 1}, 0, 30);
    // Without gravity, here and on the crates, a velocity measured later comes from the blast and
    // not from falling.
    barrelObject->GetComponent<RigidBody>()->SetUseGravity(false);
    auto* barrel = barrelObject->AddComponent<ExplosiveBarrel>();
    barrel->delay = 0.1f;
    // The near crate at 3 lies inside this radius and the far one at 9 outside it, which is what
    // the two velocity checks rely on.
    barrel->radius = 5;
    barrel->force = 10;
    // A velocity change ignores mass, so the push does not depend on the 10 kg of the crates.
    barrel->forceMode = static_cast<int>(ForceMode::VelocityChange);
    barrel->explosionEffect.path = "templates/effects/explosion.json";
    auto* trigger = barrelObject->AddComponent<MyExplosive>();
    Object* near = Box("NearCrate", {3, 0.5f, 0}, {1, 1, 1}, 0, 10);
    Object* far = Box("FarCrate", {9, 0.5f, 0}, {1, 1, 1}, 0, 10);
    for (Object* o : {near, far}) o->GetComponent<RigidBody>()->SetUseGravity(false);
    MyTruck* truck = Truck({0, 0, -10}, 1);
    Step();

    // The contact is filled in by hand with only a collider and an object, so the outcome rests on
    // who hit the barrel and not on how hard.
    Collision crateHit;
    crateHit.collider = near->GetComponent<Collider>();
    crateHit.object = near;
    trigger->OnContactBegin(crateHit);
    EXPECT_FALSE(barrel->explode);

    Collision truckHit;
    truckHit.collider = truck->GetObject().GetComponent<Collider>();
    truckHit.object = &truck->GetObject();
    trigger->OnContactBegin(truckHit);
    EXPECT_TRUE(barrel->explode);
    Step(3);  // 0.05 s: still within the delay
    EXPECT_FALSE(barrel->HasExploded());
    // Nine frames since the hit make 0.15 s, past the delay of 0.1 s.
    Step(6);
    ASSERT_TRUE(barrel->HasExploded());
    // The barrel is switched off rather than destroyed, and the lines below still use its
    // components.
    EXPECT_FALSE(barrelObject->ActiveInHierarchy());
    EXPECT_GT(near->GetComponent<RigidBody>()->Velocity().x, 1);
    EXPECT_NEAR(far->GetComponent<RigidBody>()->Velocity().Magnitude(), 0, 1e-4f);
    EXPECT_NE(FindObject("Explosion"), nullptr);
    EXPECT_EQ(LogCount("exploded"), 1u);

    // Asks again in both ways, by the flag and by a contact, and the log must still show a single
    // explosion.
    barrel->explode = true;
    trigger->OnContactBegin(truckHit);
    Step(20);
    EXPECT_EQ(LogCount("exploded"), 1u);
}

TEST_F(PropsTest, TutorialZoneFiresOnceForARagdollBone) {
    MyLevelManager* manager = MakeController(State::GO);
    Object* zone = CreateObject("Zone");
    auto* box = zone->AddComponent<BoxCollider>();
    box->isTrigger = true;
    auto* tutorial = zone->AddComponent<TutorialTrigger>();
    tutorial->action = TutorialTrigger::Action::JUMP;
    MyTruck* truck = Truck({30, 0, 0}, 1);
    MyRagdoll* rider = truck->availableRagdolls[0].Get();
    // The joint to the truck's body is what makes the rider count as still aboard.
    rider->MainBody()->GetObject().AddComponent<FixedJoint>()->connectedBody =
        truck->GetObject().GetComponent<RigidBody>();
    manager->myRagdoll = rider;  // the hint waits for a rider still on the truck
    Step();
    // The truck's own collider must leave the zone unfired, so that the bone can still fire it.
    tutorial->OnTriggerEnter(*truck->GetObject().GetComponent<Collider>());
    EXPECT_FALSE(tutorial->IsTriggerFired());
    Collider* bone = truck->availableRagdolls[0]->MainBody()->GetObject().GetComponent<Collider>();
    tutorial->OnTriggerEnter(*bone);
    tutorial->OnTriggerEnter(*bone);
    EXPECT_TRUE(tutorial->IsTriggerFired());
    EXPECT_EQ(LogCount("TutorialTrigger"), 1u);
    EXPECT_EQ(manager->CurrentTutorialAction(), TutorialTrigger::Action::JUMP);
    // The time scale is global, so it is set back to 1 in case the hint changed it.
    Time::SetTimeScale(1);
}

// Level 1's own barrel blowing up half a metre beside or ahead of each vehicle with its rider
// aboard: the truck is pushed away and tipped but stays low (the walls are 3 m high) and is not
// turned over, and a figure standing on the other side is flung.
TEST_F(PropsTest, BarrelBlastPushesAndTipsEveryVehicleWithoutLaunchingIt) {
    struct Vehicle {
        const char* path;
        float halfWidth, halfLength;
    } vehicles[] = {{"templates/vehicles/vehicle1.json", 1.0f, 2.1f},
                    {"templates/vehicles/vehicle2.json", 1.2f, 2.7f},
                    {"templates/vehicles/vehicle3.json", 2.2f, 2.2f}};  // out to its wheels
    // Angle in degrees between the vehicle's up axis and the world's: the y of the turned up
    // vector is its cosine, so 0.5 means 60 degrees and turning about the vertical counts for
    // nothing. The clamp keeps a value rounded just past 1 from making acos return NaN.
    auto tilt = [](const Object* o) {
        return std::acos(std::clamp((o->Rotation() * Vec3::Up()).y, -1.0f, 1.0f)) * 57.29578f;
    };
    for (const Vehicle& c : vehicles) {
        for (bool ahead : {false, true}) {
            SCOPED_TRACE(std::string(c.path) + (ahead ? " with the barrel ahead" : " with the barrel beside"));
            Object* level = Instantiate(TemplateRef{"templates/levels/level1.json"}, Vec3{}, Quat::Identity());
            Object* barrelObject = FindObject("ExplosiveBarrel");
            ASSERT_NE(barrelObject, nullptr);
            // Renaming takes this barrel out of the search by name. The loop below ends for the
            // same reason: a barrel that kept its name could be found again forever. The others
            // are switched off so that a single blast is measured.
            barrelObject->SetName("ThisBarrel");
            while (Object* other = FindObject("ExplosiveBarrel"))
                other->SetName("OtherBarrel"), other->SetActive(false);
            auto* barrel = barrelObject->GetComponent<ExplosiveBarrel>();
            const Vec3 at = barrelObject->Position();
            // Distance from the barrel's axis to the nearest side of the vehicle: its radius plus
            // the half metre of clearance.
            const float gap = barrelObject->GetComponent<CapsuleCollider>()->radius + 0.5f;
            Vec3 place =
                ahead ? Vec3{at.x, 0.02f, at.z - gap - c.halfLength} : Vec3{at.x + gap + c.halfWidth, 0.02f, at.z};
            Object* vehicle = Instantiate(TemplateRef{c.path}, place, Quat::Identity());
            Vec3 away = ahead ? Vec3{0, 0, -1} : Vec3{1, 0, 0};
            // Stands 2 m from the barrel on the side opposite the vehicle. The offset cancels the
            // barrel's own height, leaving the figure at y = 0.02 like the vehicle.
            Object* figure = Instantiate(TemplateRef{"templates/ragdoll/ragdoll.json"},
                                         at - away * 2.0f + Vec3{0, 0.02f - at.y, 0}, Quat::Identity());
            Step();  // the truck's first frame freezes its rider; free everything as the launch does
            auto* truck = vehicle->GetComponent<MyTruck>();
            MyRagdoll* rider = truck->getCurrentRagdoll();
            rider->SetKinematicRecursive(&rider->GetObject(), false);
            truck->SetKinematic(false);
            MyRagdoll* standing = figure->GetComponentInChildren<MyRagdoll>();
            standing->SetKinematicRecursive(&standing->GetObject(), false);
            StepSeconds(1);
            // A vehicle already leaning here would make the later tilt meaningless, so the test
            // stops instead of going on.
            ASSERT_LT(tilt(vehicle), 2.0f) << "settled on its wheels";
            const Vec3 start = vehicle->Position();

            barrel->explode = true;
            // Keeps the peaks over four seconds, because a vehicle that tips and drops back onto
            // its wheels would look untouched at the end.
            float rise = 0, mostTilt = 0, fling = 0;
            for (int i = 0; i < 60 * 4; ++i) {
                Step();
                rise = std::max(rise, vehicle->Position().y - start.y);
                mostTilt = std::max(mostTilt, tilt(vehicle));
                fling = std::max(fling, standing->MainBody()->Velocity().Magnitude());
            }
            ASSERT_TRUE(barrel->HasExploded());
            // The dot product counts only movement directly away from the barrel; a slide to the
            // side adds nothing.
            EXPECT_GT(Vec3::Dot(vehicle->Position() - start, away), 1.0f) << "pushed away";
            EXPECT_GT(mostTilt, 2.0f) << "tipped";  // a long heavy truck pitches least
            EXPECT_LT(mostTilt, 60.0f) << "not turned over";
            EXPECT_LT(rise, 1.5f) << "not launched";
            EXPECT_GT(fling, 3.0f) << "the figure is flung";
            // The next round loads the level again at the same place, so this round's objects are
            // cleared first.
            Destroy(level);
            Destroy(vehicle);
            Destroy(figure);
            Step();
        }
    }
}

TEST_F(PropsTest, DroppedPizzaLetsGoOfTheArmAndHops) {
    Object* arm = Box("Arm", {0, 2, 0}, {0.2f, 0.2f, 1}, 0, 5);
    // The kinematic arm does not fall, so the pizza stays up only as long as the joint holds it.
    arm->GetComponent<RigidBody>()->SetKinematic(true);
    Object* prop = Box("Pizza", {0, 2, 0.8f}, {0.6f, 0.05f, 0.6f}, 0, 1.5f);
    auto* joint = prop->AddComponent<FixedJoint>();
    joint->connectedBody = arm->GetComponent<RigidBody>();
    auto* pizza = prop->AddComponent<MyPizza>();
    pizza->mainRigidBody = prop->GetComponent<RigidBody>();
    pizza->jointToArm = joint;
    Step(10);
    EXPECT_FALSE(joint->IsBroken());
    // Ten frames of free fall would drop it about 0.14 m, so a tolerance of 0.05 does show that
    // the joint carries it.
    EXPECT_NEAR(prop->Position().y, 2, 0.05f);
    pizza->DropPizza();
    Step(2);
    EXPECT_TRUE(joint->IsBroken());
    EXPECT_GT(prop->GetComponent<RigidBody>()->Velocity().y, 5);  // 15 / 1.5 kg, less a little gravity
}

// Over one period of the sine the x and y scale swing out and come back; z never changes.
TEST_F(PropsTest, MotionStretchSwingsAroundTheStartingScale) {
    Object* balloon = CreateObject("Balloon");
    balloon->SetLocalScale({1, 1, 1});
    auto* stretch = balloon->AddComponent<motionStretch>();
    stretch->speed = 2 * PI;  // one period per second
    stretch->magnitude = 36;
    float widest = 1, narrowest = 1;
    for (int frame = 0; frame < 60; ++frame) {
        Step();
        widest = std::max(widest, balloon->LocalScale().x);
        narrowest = std::min(narrowest, balloon->LocalScale().x);
        EXPECT_FLOAT_EQ(balloon->LocalScale().x, balloon->LocalScale().y);
        EXPECT_FLOAT_EQ(balloon->LocalScale().z, 1);
    }
    // Without this a scale that never moved would pass the other checks.
    EXPECT_GT(widest - narrowest, 0.5f);
    // Sixty frames of 1/60 s make one full period, so the sine is back near zero and the scale
    // near its start.
    EXPECT_NEAR(balloon->LocalScale().x, 1, 0.15f);
}

TEST_F(PropsTest, ReceiverFacesTheRunsRagdoll) {
    MyLevelManager* manager = MakeController(State::POSE);
    MyRagdoll* ragdoll = SmallRagdoll("Ragdoll", nullptr, {10, 0, 0});
    manager->myRagdoll = ragdoll;
    Object* spectator = CreateObject("Spectator");
    spectator->AddComponent<MyReceiver>();
    Step();
    EXPECT_NEAR(Vec3::Distance(spectator->Forward(), {1, 0, 0}), 0, 1e-4f);
    // Moving the ragdoll after the first check shows that the facing is renewed as frames go by
    // and not set once.
    ragdoll->GetObject().SetPosition({0, 0, -5});
    Step();
    EXPECT_NEAR(Vec3::Distance(spectator->Forward(), {0, 0, -1}), 0, 1e-4f);
    EXPECT_NEAR(Vec3::Distance(spectator->Up(), {0, 1, 0}), 0, 1e-4f);
}

}  // namespace
}  // namespace kovra::test
