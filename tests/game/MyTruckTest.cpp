// The truck: when the drive pushes, the stopping obstacle, the ragdoll slots and their stored
// index, the push at the centre-of-mass marker and the engine loop.
#include <gtest/gtest.h>

#include "GameWorld.h"
#include "KovraGame/Scripts/ObstacleStopTruck.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "engine/PhysicsBackend.h"

namespace kovra::test {
namespace {

using State = MyLevelManager::State;

struct DriveCase {
    const char* name;
    float velocity;   // forward speed of the body when the step runs
    float height;     // truck root above the ground top (0: wheels on the ground)
    int groundLayer;  // layer of the surface below
    State state;
    float secondsSinceLaunch;
    bool pushed;
};
void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class TruckDrive : public GameWorld, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(TruckDrive, PushesOnlyWhenEveryConditionHolds) {
    const DriveCase& c = GetParam();
    MyLevelManager* manager = MakeController(State::START);
    Ground(c.groundLayer);
    MyTruck* truck = Truck({0, c.height, 0});
    Step(2);
    manager->currentState = c.state;
    manager->startTime = Time::Now() - c.secondsSinceLaunch;
    truck->SetSpeedAcceleration(10, 6);
    RigidBody* body = truck->Body();
    ASSERT_NE(body, nullptr);
    body->SetVelocity({0, 0, c.velocity});
    PhysicsAccess::Requests(*body) = {};

    truck->OnPhysicsStep();

    EXPECT_EQ(truck->isTouchGround, c.height == 0 && c.groundLayer == GROUND_LAYER);
    Vec3 expected = c.pushed ? Vec3{0, 0, 6} : Vec3{};
    EXPECT_NEAR(PhysicsAccess::Requests(*body).acceleration.z, expected.z, 1e-4f);
    EXPECT_NEAR(PhysicsAccess::Requests(*body).acceleration.x, 0, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Conditions, TruckDrive,
                         ::testing::Values(DriveCase{"AllHold", 0, 0, GROUND_LAYER, State::GO, 5, true},
                                           DriveCase{"JustUnderTheLimit", 9.9f, 0, GROUND_LAYER, State::GO, 5, true},
                                           DriveCase{"AtTheLimit", 10, 0, GROUND_LAYER, State::GO, 5, false},
                                           DriveCase{"OverTheLimit", 14, 0, GROUND_LAYER, State::GO, 5, false},
                                           DriveCase{"InTheAir", 0, 3, GROUND_LAYER, State::GO, 5, false},
                                           DriveCase{"OnAnotherLayer", 0, 0, 0, State::GO, 5, false},
                                           DriveCase{"BeforeGo", 0, 0, GROUND_LAYER, State::POWER, 5, false},
                                           DriveCase{"AfterFinish", 0, 0, GROUND_LAYER, State::FINISH, 5, false},
                                           DriveCase{"LastSecondOfFuel", 0, 0, GROUND_LAYER, State::GO, 59.5f, true},
                                           DriveCase{"FuelSpent", 0, 0, GROUND_LAYER, State::GO, 60.5f, false}),
                         [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

using TruckTest = GameWorld;

TEST_F(TruckTest, PowerZeroNeverPushes) {
    MyLevelManager* manager = MakeController(State::GO, 5);
    Ground();
    MyTruck* truck = Truck({0, 0, 0});
    Step(2);
    manager->startTime = Time::Now() - 5;
    truck->SetSpeedAcceleration(0, 0);
    PhysicsAccess::Requests(*truck->Body()) = {};
    truck->OnPhysicsStep();
    EXPECT_TRUE(truck->isTouchGround);
    EXPECT_FALSE(PhysicsAccess::Requests(*truck->Body()).any);
}

// Driving into a wall: only a wall that carries ObstacleStopTruck freezes the truck, in the step
// of the contact, and a frozen truck ignores later pushes.
TEST_F(TruckTest, StoppingObstacleFreezesTheTruckForGood) {
    for (bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked wall" : "plain wall");
        Object* wall = Box(marked ? "StopWall" : "PlainWall", {0, 1, 6}, {6, 2, 1});
        if (marked) wall->AddComponent<ObstacleStopTruck>();
        MyTruck* truck = Truck({0, 0.05f, 0});
        Step(2);
        truck->Body()->SetVelocity({0, 0, 8});
        Step(60);
        EXPECT_EQ(truck->Body()->IsKinematic(), marked);
        if (marked) {
            Vec3 frozenAt = truck->GetObject().Position();
            truck->Body()->AddForce({0, 0, 500}, ForceMode::VelocityChange);
            Step(20);
            EXPECT_NEAR(Vec3::Distance(truck->GetObject().Position(), frozenAt), 0, 1e-4f);
            EXPECT_LT(frozenAt.z, 6 - 0.5f - 2 + 0.05f);  // held at the wall's face, not through it
        }
        Destroy(wall);
        Destroy(&truck->GetObject());
        Step();
    }
}

TEST_F(TruckTest, NextRagdollCyclesAndStoresTheIndex) {
    MakeController(State::START);
    PreferenceStore::SetInt(MyTruck::ACTIVE_RAGDOLL_INDEX_KEY, 2);
    MyTruck* truck = Truck({0, 0, 0}, 3);
    Step();
    auto activeSlots = [&] {
        std::vector<int> active;
        for (int i = 0; i < 3; ++i)
            if (truck->availableRagdolls[i]->GetObject().ActiveSelf()) active.push_back(i);
        return active;
    };
    EXPECT_EQ(activeSlots(), std::vector<int>{2});
    const int expected[] = {0, 1, 2, 0};
    for (int want : expected) {
        truck->NextRagdoll();
        EXPECT_EQ(PreferenceStore::GetInt(MyTruck::ACTIVE_RAGDOLL_INDEX_KEY), want);
        EXPECT_EQ(activeSlots(), std::vector<int>{want});
        EXPECT_EQ(truck->getCurrentRagdoll(), truck->availableRagdolls[want].Get());
        EXPECT_TRUE(truck->getCurrentRagdoll()->MainBody()->IsKinematic());
    }
    // Saved at once: a restart reads the last value back.
    Restart();
    EXPECT_EQ(PreferenceStore::GetInt(MyTruck::ACTIVE_RAGDOLL_INDEX_KEY), 0);
}

// A stored index kept from a vehicle with more slots reads as slot 0, and is left as stored.
TEST_F(TruckTest, OutOfRangeStoredIndexSelectsTheFirstSlot) {
    MakeController(State::START);
    for (int stored : {2, 7, -1}) {
        SCOPED_TRACE(stored);
        PreferenceStore::SetInt(MyTruck::ACTIVE_RAGDOLL_INDEX_KEY, stored);
        MyTruck* truck = Truck({0, 0, 0}, 2);
        Step();
        EXPECT_EQ(truck->activeRagdollIndex(), 0);
        EXPECT_EQ(truck->getCurrentRagdoll(), truck->availableRagdolls[0].Get());
        EXPECT_TRUE(truck->availableRagdolls[0]->GetObject().ActiveSelf());
        EXPECT_FALSE(truck->availableRagdolls[1]->GetObject().ActiveSelf());
        EXPECT_EQ(PreferenceStore::GetInt(MyTruck::ACTIVE_RAGDOLL_INDEX_KEY), stored);
        truck->NextRagdoll();  // 0 + 1
        EXPECT_EQ(PreferenceStore::GetInt(MyTruck::ACTIVE_RAGDOLL_INDEX_KEY), 1);
        Destroy(&truck->GetObject());
        Step();
    }
}

// The marker becomes the body's centre of mass on the first frame, and the drive pushes at the
// marker's current world position: a push through the centre never turns the truck, a marker
// moved off the centre later makes the same push turn it.
TEST_F(TruckTest, DrivePushActsAtTheCentreOfMassMarker) {
    MyLevelManager* manager = MakeController(State::GO, 5);
    Ground();
    MyTruck* truck = Truck({0, 0, 0});
    Object* marker = CreateObject("CenterOfMass", &truck->GetObject());
    marker->SetLocalPosition({0, 0.5f, 0.8f});
    truck->centerOfMass = marker;
    Step(2);
    manager->startTime = Time::Now() - 5;
    RigidBody* body = truck->Body();
    EXPECT_NEAR(Vec3::Distance(body->WorldCenterOfMass(), marker->Position()), 0, 1e-3f);

    truck->SetSpeedAcceleration(10, 4);
    PhysicsAccess::Requests(*body) = {};
    truck->OnPhysicsStep();
    EXPECT_NEAR(PhysicsAccess::Requests(*body).acceleration.z, 4, 1e-4f);
    EXPECT_NEAR(PhysicsAccess::Requests(*body).torque.Magnitude(), 0, 1e-4f * body->Mass());

    marker->SetLocalPosition({0, 1.5f, 0.8f});  // one metre above the centre
    PhysicsAccess::Requests(*body) = {};
    truck->OnPhysicsStep();
    // (up 1) x (forward 4) = +4 about X, turned through the inertia as the mass-scaled push
    // (a torque of 4 x mass): the nose dips.
    EXPECT_NEAR(PhysicsAccess::Requests(*body).torque.x, 4 * body->Mass(), 1e-3f * body->Mass());
    EXPECT_NEAR(PhysicsAccess::Requests(*body).acceleration.z, 4, 1e-4f);
}

TEST_F(TruckTest, WithoutAMarkerThePushGoesThroughTheCentre) {
    MyLevelManager* manager = MakeController(State::GO, 5);
    Ground();
    MyTruck* truck = Truck({0, 0, 0});
    Step(2);
    manager->startTime = Time::Now() - 5;
    truck->SetSpeedAcceleration(10, 4);
    PhysicsAccess::Requests(*truck->Body()) = {};
    truck->OnPhysicsStep();
    EXPECT_NEAR(PhysicsAccess::Requests(*truck->Body()).acceleration.z, 4, 1e-4f);
    EXPECT_NEAR(PhysicsAccess::Requests(*truck->Body()).torque.Magnitude(), 0, 1e-6f);
}

TEST_F(TruckTest, EngineLoopStartsOnceAndObeysTheSoundSwitch) {
    MakeController(State::GO);
    Object* sound = CreateObject("SoundManager");
    sound->AddComponent<AudioSource>();
    sound->AddComponent<SoundManager>();
    MyTruck* truck = Truck({0, 0, 0});
    truck->GetObject().AddComponent<AudioSource>();
    truck->engineLoopSound.path = "sounds/engine_loop.wav";
    Step();
    truck->PlayEngineSound();
    truck->PlayEngineSound();
    EXPECT_TRUE(truck->PlayingEngineSound());
    Step();
    size_t playedAfterStart = audio->played.size();
    EXPECT_EQ(playedAfterStart, 1u);  // one sequence: one clip so far

    SoundManager::SetSoundEnabled(false);
    truck->StopEngineSound();  // switched off: changes nothing
    EXPECT_TRUE(truck->PlayingEngineSound());
    SoundManager::SetSoundEnabled(true);
    truck->StopEngineSound();
    EXPECT_FALSE(truck->PlayingEngineSound());
    EXPECT_FALSE(audio->stopped.empty());  // the clip playing is cut at once
    StepSeconds(2);
    EXPECT_EQ(audio->played.size(), playedAfterStart);
}

// A clip that cannot be read would be replayed every frame; the loop ends with one error line.
TEST_F(TruckTest, UnreadableEngineClipEndsTheLoop) {
    MakeController(State::GO);
    Object* sound = CreateObject("SoundManager");
    sound->AddComponent<AudioSource>();
    sound->AddComponent<SoundManager>();
    MyTruck* truck = Truck({0, 0, 0});
    truck->GetObject().AddComponent<AudioSource>();
    truck->engineLoopSound.path = "sounds/no_such_engine.wav";
    Step();
    truck->PlayEngineSound();
    StepSeconds(1);
    truck->PlayEngineSound();  // still flagged: no second loop
    StepSeconds(1);
    EXPECT_TRUE(audio->played.empty());
    EXPECT_EQ(LogCount("has no length; engine sound off"), 1u);
}

}  // namespace
}  // namespace kovra::test
