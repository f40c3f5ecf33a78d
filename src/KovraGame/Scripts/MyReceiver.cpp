/*
 * Turns the object towards the ragdoll that the level manager currently holds.
 */
#include "KovraGame/Scripts/MyReceiver.h"

#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/SceneHelpers.h"

namespace kovra {

void MyReceiver::OnFrame() {
    MyLevelManager* manager = MyLevelManager::instance;
    MyRagdoll* ragdoll = manager ? manager->myRagdoll.Get() : nullptr;
    if (!ragdoll) return;
    Vec3 toRagdoll = ragdoll->GetObject().Position() - GetObject().Position();
    // Closer than 0.0001 units there is no usable direction, so the previous rotation stays.
    if (toRagdoll.SqrMagnitude() < 1e-8f) return;
    GetObject().SetRotation(LookRotation(toRagdoll, Vec3::Up()));
}

}  // namespace kovra
