#include "KovraGame/Scripts/MyRagdoll.h"

#include "KovraGame/Scripts/CountDownController.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "platform/physics.h"

namespace kovra {

namespace {
// Depth-first walk without building a list: isAttachedToTruck runs every frame.
bool HasLiveFixedJoint(const Object& node) {
    for (Component* c : node.Components())
        if (auto* joint = dynamic_cast<FixedJoint*>(c); joint && !joint->IsBroken()) return true;
    for (const Object* child : node.Children())
        if (HasLiveFixedJoint(*child)) return true;
    return false;
}

void BreakFixedJoints(Object& node) {
    for (Component* c : node.Components())
        if (auto* joint = dynamic_cast<FixedJoint*>(c); joint && !joint->IsBroken()) joint->Break();
    for (Object* child : node.Children()) BreakFixedJoints(*child);
}
}  // namespace

void MyRagdoll::VisitFields(FieldVisitor& v) {
    v.Field("mainRigidBody", mainRigidBody);
    v.Field("deadVelocity", deadVelocity);
    v.Field("drag", drag);
    v.Field("angularDrag", angularDrag);
}

RigidBody* MyRagdoll::MainBody() const { return mainRigidBody.Get(); }

float MyRagdoll::MainSpeed() const {
    RigidBody* body = mainRigidBody.Get();
    return body ? body->Velocity().Magnitude() : 0.0f;
}

void MyRagdoll::SetKinematicRecursive(Object* node, bool isKinematic) {
    if (!node) return;
    if (RigidBody* body = node->GetComponent<RigidBody>()) {
        body->SetKinematic(isKinematic);
        body->SetAngularDrag(angularDrag);
        body->SetDrag(drag);
    }
    for (Object* child : node->Children()) SetKinematicRecursive(child, isKinematic);
}

bool MyRagdoll::isAttachedToTruck() const { return HasLiveFixedJoint(GetObject()); }

void MyRagdoll::JumpRagdoll() {
    BreakFixedJoints(GetObject());
    if (RigidBody* body = mainRigidBody.Get()) body->AddForce(Vec3::Up() * JUMP_IMPULSE, ForceMode::Impulse);
}

void MyRagdoll::OnFirstFrame() {
    // No animation component exists on this platform's ragdolls: physics alone moves the bones.
    state = State::ALIVE;
}

void MyRagdoll::OnPhysicsStep() {
    MyLevelManager* manager = MyLevelManager::instance;
    if (!manager) return;
    if (Time::Now() < manager->startTime + startDelay) return;
    if (manager->currentState != MyLevelManager::State::GO) return;
    if (MainSpeed() < deadVelocity && state == State::ALIVE) {
        state = State::WAIT_DEAD;
        StartSequence(CountDownToDie());
    }
}

Sequence MyRagdoll::CountDownToDie() {
    // 32-bit accumulation on purpose: the fifth sum is exactly 1 (not past it) and the twentieth
    // just above 4, which places the first OnWaitDead at the 6th wake-up and the end at the 20th.
    float timepass = 0;
    const float step = WATCH_STEP;
    while (state == State::WAIT_DEAD) {
        co_await WaitSeconds{step};
        timepass = timepass + step;
        MyLevelManager* manager = MyLevelManager::instance;
        if (MainSpeed() > deadVelocity) {
            state = State::ALIVE;
            if (manager)
                if (CountDownController* countDown = manager->countDownController.Get()) countDown->isRunning = false;
            co_return;
        }
        if (timepass > WAIT_DEAD_AFTER && manager) manager->OnWaitDead();
        if (timepass > GAME_OVER_AFTER) {
            state = State::DEAD;
            if (manager) manager->OnGameOver();
        }
    }
}



}  // namespace kovra
