// Placeholder bodies so the controller links; the drive comes with the physics interface.
#include "KovraGame/Scripts/MyTruck.h"

#include "KovraGame/Scripts/MyRagdoll.h"

namespace kovra {

int MyTruck::activeRagdollIndex() const {
    int stored = PreferenceStore::GetInt(ACTIVE_RAGDOLL_INDEX_KEY, 0);
    return stored >= 0 && stored < static_cast<int>(availableRagdolls.size()) ? stored : 0;
}
void MyTruck::SetActiveRagdollIndex(int index) {
    PreferenceStore::SetInt(ACTIVE_RAGDOLL_INDEX_KEY, index);
    PreferenceStore::Save();
}
MyRagdoll* MyTruck::getCurrentRagdoll() const {
    if (availableRagdolls.empty()) return nullptr;
    return availableRagdolls[static_cast<size_t>(activeRagdollIndex())].Get();
}
void MyTruck::SetKinematic(bool) {}
void MyTruck::SetSpeedAcceleration(float newSpeed, float newAcceleration) {
    speed = newSpeed;
    acceleration = newAcceleration;
}
void MyTruck::NextRagdoll() {}
void MyTruck::PlayEngineSound() {}
void MyTruck::StopEngineSound() {}
Sequence MyTruck::PlayEngineSoundEnumerator() { co_return; }
RigidBody* MyTruck::Body() const { return nullptr; }
void MyTruck::VisitFields(FieldVisitor&) {}
void MyTruck::OnFirstFrame() {}
void MyTruck::OnPhysicsStep() {}
void MyTruck::OnContactBegin(const Collision&) {}
void MyTruck::ActivateSlot(int) {}
bool MyTruck::ProbeGround() const { return false; }

}  // namespace kovra
