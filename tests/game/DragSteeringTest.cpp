// Drag steering in the level scene: pushes only in GO, the truck before the jump, the ragdoll after.
#include <cmath>

#include "GameWorld.h"
#include "KovraGame/Scripts/InputHandler.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "KovraGame/Scripts/SliderController.h"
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

// A swipe across half the screen during the drive is felt: 600 pixels in 0.3 s, one second after
// the launch, take the truck about 1 to 3 m aside over the next seconds of the drive.
TEST_F(Drag, ASixHundredPixelSwipeMovesTheTruckOneToThreeMetresAside) {
    for (float power : {0.35f, 0.5f}) {  // stopping short of the ramps and barrels
        SCOPED_TRACE(power);
        MyLevelManager& m = *MyLevelManager::instance;
        MyLevelManager::SetIsTutorialFinished(true);  // no hint stopping the clock
        m.OnStartPlayButton();
        m.OnPoseOkButton();
        Step(5);
        auto* slider = m.powerSliderController->GetComponent<SliderController>();
        slider->StopMove();
        slider->slider->SetValue(power);
        m.OnPowerGoButton();
        StepSeconds(1);
        Object* truck = &m.myTruck->GetObject();
        const Vec3 before = truck->Position();
        engine->SetPointer({{340, 300}, true});
        Step();
        for (int i = 1; i <= 18; ++i) {
            engine->SetPointer({{340 + 600.0f * static_cast<float>(i) / 18, 300}, true});
            Step();
        }
        engine->SetPointer({{940, 300}, false});
        StepSeconds(3);
        const Vec3 after = truck->Position();
        EXPECT_GT(after.z - before.z, 10) << "still driving";
        EXPECT_GT(after.x - before.x, 1.0f);
        EXPECT_LT(after.x - before.x, 3.0f);
        m.OnReloadButton();
        Step(2);
    }
}

}  // namespace
}  // namespace kovra::test
