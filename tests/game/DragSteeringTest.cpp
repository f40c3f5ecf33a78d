// Drag steering in the level scene: pushes only in GO, the truck before the jump, the ragdoll after;
// a full swipe changes lanes, and the first drive shows once that dragging steers.
#include <cmath>

#include "GameWorld.h"
#include "KovraGame/Scripts/InputHandler.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/SliderController.h"
#include "KovraGame/Scripts/SteerHint.h"
#include "KovraSDK/Utils/StoredFlag.h"
#include "engine/PhysicsBackend.h"
#include "platform/physics.h"

namespace kovra::test {
namespace {

class Drag : public LevelSceneWorld {
protected:
    // Presses at x = 100, then holds and moves to x; the push is pending after the second frame.
    void DragTo(float x) {
        engine->SetPointer({{100, 300}, true});
        Step();
        engine->SetPointer({{x, 300}, true});
        Step();
    }
    static float PendingX(RigidBody* body) { return PhysicsAccess::Requests(*body).acceleration.x; }
    // Through the menus to GO at `power`.
    void Launch(float power) {
        MyLevelManager& m = *MyLevelManager::instance;
        m.OnStartPlayButton();
        m.OnPoseOkButton();
        Step(5);
        auto* slider = m.powerSliderController->GetComponent<SliderController>();
        slider->StopMove();
        slider->slider->SetValue(power);
        m.OnPowerGoButton();
    }
};

TEST_F(Drag, PushesTheTruckThenTheFreedRagdollAndNothingOutsideGo) {
    MyLevelManager& m = *MyLevelManager::instance;
    RigidBody* truck = m.myTruck->Body();
    RigidBody* ragdoll = m.myRagdoll->MainBody();
    ASSERT_TRUE(truck && ragdoll);
    DragTo(200);
    EXPECT_EQ(PendingX(truck), 0.0f);  // START
    engine->SetPointer({{100, 300}, false});
    Step();
    m.OnPowerGoButton();
    const float force = FindObject("InputHandler")->GetComponent<InputHandler>()->force;
    DragTo(200);
    EXPECT_NEAR(PendingX(truck), 100 * force, 1e-5f);  // 100 px times the scene's force
    EXPECT_EQ(PendingX(ragdoll), 0.0f);
    engine->SetPointer({{100, 300}, false});
    Step();
    m.myRagdoll->JumpRagdoll();
    Step();
    DragTo(0);
    EXPECT_NEAR(PendingX(ragdoll), -100 * force, 1e-5f);
    EXPECT_EQ(PendingX(truck), 0.0f);
}

// A swipe across the whole screen (1280 pixels in 0.4 s) one second into the drive takes the
// truck from its lane into another over the next seconds: at least 5 m aside, never over the wall
// of the 24 m lane. Before, the same swipe moved it 1 to 5 m.
TEST_F(Drag, AFullScreenSwipeTakesTheTruckIntoAnotherLane) {
    for (float power : {0.35f, 0.5f}) {  // stopping short of the ramps and barrels
        SCOPED_TRACE(power);
        MyLevelManager& m = *MyLevelManager::instance;
        MyLevelManager::SetIsTutorialFinished(true);  // no hint stopping the clock
        Launch(power);
        StepSeconds(1);
        Object* truck = &m.myTruck->GetObject();
        const Vec3 before = truck->Position();
        engine->SetPointer({{0, 300}, true});
        Step();
        for (int i = 1; i <= 24; ++i) {
            engine->SetPointer({{1280.0f * static_cast<float>(i) / 24, 300}, true});
            Step();
        }
        engine->SetPointer({{1280, 300}, false});
        StepSeconds(3);
        const Vec3 after = truck->Position();
        EXPECT_GT(after.z - before.z, 8) << "still driving";
        EXPECT_GT(after.x - before.x, 5.0f);
        EXPECT_LT(after.x - before.x, 12.0f);
        m.OnReloadButton();
        Step(2);
    }
}

// The first drive shows that dragging steers; a drag or a few seconds put the hint away, and it is
// stored, so a later drive (another scene load, another start of the game) never shows it again.
TEST_F(Drag, TheSteeringHintShowsOnceUntilADragOrItsTime) {
    MyLevelManager& m = *MyLevelManager::instance;
    MyLevelManager::SetIsTutorialFinished(true);
    Object* panel = FindObject("steerHintPanel");
    ASSERT_TRUE(panel);
    const float showSeconds = FindObject("InputHandler")->GetComponent<SteerHint>()->showSeconds;
    m.OnStartPlayButton();
    m.OnPoseOkButton();
    Step(3);
    EXPECT_FALSE(panel->ActiveSelf()) << "not before the drive";
    Launch(0.3f);
    Step();
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_TRUE(StoredFlag::Get(SteerHint::SHOWN_KEY, false)) << "stored as soon as it shows";
    StepSeconds(showSeconds * 0.5f);
    EXPECT_TRUE(panel->ActiveSelf()) << "stays up while the player has not steered";
    DragTo(130);  // a small wiggle is not yet a steer
    EXPECT_TRUE(panel->ActiveSelf());
    DragTo(300);
    Step();
    EXPECT_FALSE(panel->ActiveSelf()) << "a sideways drag puts it away";
    engine->SetPointer({{300, 300}, false});
    m.OnReloadButton();
    Step(2);
    Launch(0.3f);
    Step(5);
    EXPECT_FALSE(FindObject("steerHintPanel")->ActiveSelf()) << "shown once only";

    // Not dragging: it goes after its time.
    StoredFlag::Set(SteerHint::SHOWN_KEY, false);
    MyLevelManager::instance->OnReloadButton();
    Step(2);
    Launch(0.3f);
    Step();
    panel = FindObject("steerHintPanel");
    EXPECT_TRUE(panel->ActiveSelf());
    StepSeconds(showSeconds + 0.1f);
    EXPECT_FALSE(panel->ActiveSelf());
}

}  // namespace
}  // namespace kovra::test
