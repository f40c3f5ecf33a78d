// Drag steering in the level scene: pushes only in GO, the truck before the jump, the ragdoll after.
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "GameWorld.h"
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
    static float PendingX(RigidBody* body) { return body->Requests().acceleration.x; }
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
    DragTo(200);
    EXPECT_NEAR(PendingX(truck), 1.0f, 1e-5f);  // 100 px x 0.01
    EXPECT_EQ(PendingX(ragdoll), 0.0f);
    engine->SetPointer({{100, 300}, false});
    Step();
    m.myRagdoll->JumpRagdoll();
    Step();
    DragTo(0);
    EXPECT_NEAR(PendingX(ragdoll), -1.0f, 1e-5f);
    EXPECT_EQ(PendingX(truck), 0.0f);
}

}  // namespace
}  // namespace kovra::test
