// The controller's cameras: points the rig's virtual cameras at the ragdoll and plays the stored
// view on the rig's state selector. The rig itself (placement, blends, priorities) is content.
#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "platform/camera_rig.h"
#include "platform/physics.h"

namespace kovra {

namespace {
void Target(const ObjectRef& camera, Object* target) {
    if (Object* o = camera.Get())
        if (auto* vcam = o->GetComponent<VirtualCamera>()) {
            vcam->follow = target;
            vcam->lookAt = target;
        }
}
}  // namespace

void MyLevelManager::SetupVcam() {
    Object* target = nullptr;
    if (MyRagdoll* ragdoll = myRagdoll.Get())
        if (RigidBody* body = ragdoll->mainRigidBody.Get()) target = &body->GetObject();
    // vCamGoPizza keeps its authored targets.
    for (const ObjectRef* camera :
         {&vCamFront, &vCamBack, &vCamWide, &vCamStart, &vCamPose, &vCamPower, &vCamGoHip, &vCamGoFinish})
        Target(*camera, target);
    // The rider must stay in view; its vehicle may be seen through, the level gives way.
    if (CameraBrain* brain = CameraBrain::Main())
        if (auto* clearance = brain->GetObject().GetComponent<CameraClearance>()) {
            MyRagdoll* ragdoll = myRagdoll.Get();
            clearance->SetSubject(ragdoll ? &ragdoll->GetObject() : nullptr, currentTruckAndRagdoll.Get());
        }
    if (Object* o = vcamAnimator.Get())
        if (auto* selector = o->GetComponent<CameraStateSelector>()) selector->Play(SelectedCam());
}

void MyLevelManager::SetCurrentVcamOffset(Vec3 offset) {
    if (CameraBrain* brain = CameraBrain::Main())
        if (VirtualCamera* live = brain->ActiveVirtualCamera()) live->followOffset = offset;
}

std::string MyLevelManager::GetNextCam() {
    std::string cam = SelectedCam();
    if (cam == "Front") return "Back";
    if (cam == "Back") return "Wide";
    return "Front";  // "Wide" and any unknown text
}

void MyLevelManager::OnChangeViewButton() {
    std::string cam = GetNextCam();
    Log::Info("OnChangeViewButton cam=" + cam);
    // Stored first: a view that the rig cannot play is still the player's choice.
    SetSelectedCam(cam);
    if (Object* o = vcamAnimator.Get())
        if (auto* selector = o->GetComponent<CameraStateSelector>()) selector->Play(cam);
}

}  // namespace kovra
