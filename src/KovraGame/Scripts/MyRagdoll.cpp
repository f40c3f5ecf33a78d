// Placeholder bodies so the controller links; the behaviour comes with the physics interface.
#include "KovraGame/Scripts/MyRagdoll.h"

namespace kovra {

void MyRagdoll::SetKinematicRecursive(Object*, bool) {}
void MyRagdoll::JumpRagdoll() {}
bool MyRagdoll::isAttachedToTruck() const { return true; }
Sequence MyRagdoll::CountDownToDie() { co_return; }
RigidBody* MyRagdoll::MainBody() const { return nullptr; }
void MyRagdoll::VisitFields(FieldVisitor&) {}
void MyRagdoll::OnFirstFrame() {}
void MyRagdoll::OnPhysicsStep() {}
float MyRagdoll::MainSpeed() const { return 0; }

float RagdollRigidBody::BloodScale(float magnitude) {
    float s = magnitude / 200.0f;
    return s > 2.0f ? 3.0f : s;
}
void RagdollRigidBody::VisitFields(FieldVisitor&) {}
void RagdollRigidBody::OnContactBegin(const Collision&) {}

}  // namespace kovra
