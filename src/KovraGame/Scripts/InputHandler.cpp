/*
 * Converts the pointer's sideways movement between frames into a push on the body that currently
 * carries the run.
 */
#include "KovraGame/Scripts/InputHandler.h"

#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/MyTruck.h"
#include "platform/physics.h"

namespace kovra {

void InputHandler::OnFrame() {
    MyLevelManager* manager = MyLevelManager::instance;
    if (!manager || manager->currentState != MyLevelManager::State::GO) return;
    // The press only stores a start point, so the gap since the previous drag never counts as
    // movement.
    if (Input::PointerWentDown()) {
        lastpos = Input::PointerPosition();
        return;
    }
    if (!Input::PointerHeld()) return;
    Vec2 position = Input::PointerPosition();
    float dx = position.x - lastpos.x;
    MyRagdoll* ragdoll = manager->myRagdoll.Get();
    MyTruck* truck = manager->myTruck.Get();
    RigidBody* target = nullptr;
    if (ragdoll && ragdoll->isAttachedToTruck()) target = truck ? truck->Body() : nullptr;
    else if (ragdoll) target = ragdoll->MainBody();
    // At the default force, 50 pixels give 0.5.
    if (target) target->AddForce(Vec3::Right() * (dx * force), ForceMode::Acceleration);
    lastpos = position;
}

}  // namespace kovra
