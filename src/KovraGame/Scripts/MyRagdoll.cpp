#include "KovraGame/Scripts/MyRagdoll.h"

#include <algorithm>
#include <cmath>

#include "KovraGame/Scripts/CountDownController.h"
#include "KovraGame/Scripts/MyLevelManager.h"
#include "platform/physics.h"

namespace kovra {

namespace {

// Lets go at once (the rest of this frame's steps fly free) and removes the components at the
// end of the frame. Returns how many joints were still holding.
// Seconds of game clock from now to `due`. The clock adds up 32-bit frame times, so a frame that
// lands a hair before the due time (ten 0.02 s frames make 0.19999999 s) counts as on time.
float SecondsUntil(double due) {
    constexpr double ON_TIME = 1e-5;
    return static_cast<float>(std::max(0.0, due - ON_TIME - Time::NowPrecise()));
}

int BreakFixedJoints(Object& node) {
    int broken = 0;
    for (Component* c : node.Components()) {
        if (auto* joint = dynamic_cast<FixedJoint*>(c)) {
            if (!joint->IsBroken()) {
                joint->Break();
                ++broken;
            }
            Destroy(joint);
        }
    }
    for (Object* child : node.Children()) broken += BreakFixedJoints(*child);
    return broken;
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

int64_t MyRagdoll::MoveWindowSteps() {
    return std::clamp<int64_t>(std::lround(MOVE_WINDOW / Time::FixedDeltaTime()), 1, TRAIL_STEPS - 1);
}

float MyRagdoll::MeanSpeed(int64_t window) const {
    const int64_t steps = std::min(window, trailSteps_ - 1);
    if (steps <= 0) return MainSpeed();
    const Vec3 newest = trail_[(trailSteps_ - 1) % TRAIL_STEPS],
               oldest = trail_[(trailSteps_ - 1 - steps) % TRAIL_STEPS];
    return (newest - oldest).Magnitude() / (static_cast<float>(steps) * Time::FixedDeltaTime());
}

bool MyRagdoll::PastRunLimit() const {
    MyLevelManager* manager = MyLevelManager::instance;
    return manager && manager->GetPlayedSec() >= MAX_RUN_SECONDS;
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

bool MyRagdoll::IsHeldByJoints() const {
    // The fixed joints below the root are looked up again only when the tree changed; otherwise
    // this reads their broken flags (several times a frame during a run).
    if (jointsVersion_ != TreeVersion()) {
        jointsVersion_ = TreeVersion();
        jointScratch_.clear();
        GetObject().GetComponentsInChildren<FixedJoint>(jointScratch_, true);
        fixedJoints_.assign(jointScratch_.begin(), jointScratch_.end());
    }
    for (const Ref<FixedJoint>& ref : fixedJoints_)
        if (FixedJoint* joint = ref.Get(); joint && !joint->IsBroken()) return true;
    return false;
}

bool MyRagdoll::isAttachedToTruck() const { return releasedFrame_ == Time::FrameCount() || IsHeldByJoints(); }

void MyRagdoll::JumpRagdoll() {
    if (BreakFixedJoints(GetObject()) > 0) releasedFrame_ = Time::FrameCount();
    RigidBody* main = mainRigidBody.Get();
    if (!main) return;
    // The jump's impulse is shared by every bone in proportion to its mass, so the whole figure
    // leaves at one speed: all of it on the main bone alone tore the limbs past their joints'
    // limits for several steps while the joints dragged them along.
    std::vector<RigidBody*>& bones = scratchBodies_;
    bones.clear();
    GetObject().GetComponentsInChildren<RigidBody>(bones);
    float mass = 0;
    for (RigidBody* b : bones) mass += b->IsKinematic() ? 0 : b->Mass();
    if (!(mass > 0) || std::find(bones.begin(), bones.end(), main) == bones.end()) {
        main->AddForce(Vec3::Up() * JUMP_IMPULSE, ForceMode::Impulse);
        return;
    }
    for (RigidBody* b : bones)
        if (!b->IsKinematic()) b->AddForce(Vec3::Up() * (JUMP_IMPULSE / mass), ForceMode::VelocityChange);
}

void MyRagdoll::OnFirstFrame() {
    // No animation component exists on this platform's ragdolls: physics alone moves the bones.
    state = State::ALIVE;
    // The jump's list of bones gets its storage now, not in the drive.
    GetObject().GetComponentsInChildren<RigidBody>(scratchBodies_);
    scratchBodies_.clear();
}

void MyRagdoll::HoldOnToTheTruck() {
    if (!holdFound_) {
        holdFound_ = true;
        std::vector<FixedJoint*> joints;
        GetObject().GetComponentsInChildren<FixedJoint>(joints);
        for (FixedJoint* j : joints)
            if (j->connectedBody.Get()) {
                holdJoint_ = j;
                break;
            }
        std::vector<RigidBody*> bones;
        GetObject().GetComponentsInChildren<RigidBody>(bones);
        for (RigidBody* b : bones) holdBones_.push_back(b);
    }
    FixedJoint* joint = holdJoint_.Get();
    RigidBody* truck = joint && !joint->IsBroken() && joint->Enabled() ? joint->connectedBody.Get() : nullptr;
    bool holding = truck && !truck->IsKinematic();
    if (holding != sweepsOff_) {
        // Carried bones cannot pass through anything the truck does not: their sweeps against
        // tunnelling stop while the rider is fastened and come back when it lets go.
        sweepsOff_ = holding;
        for (const Ref<RigidBody>& ref : holdBones_)
            if (RigidBody* bone = ref.Get()) bone->SetSweeps(!holding);
    }
    if (!holding) return;
    Vec3 v = truck->Velocity(), w = truck->AngularVelocity(), centre = truck->WorldCenterOfMass();
    for (const Ref<RigidBody>& ref : holdBones_) {
        RigidBody* bone = ref.Get();
        if (!bone || bone->IsKinematic()) continue;
        Vec3 carried = v + Vec3::Cross(w, bone->WorldCenterOfMass() - centre);
        bone->AddForce((carried - bone->Velocity()) * HOLD_PER_STEP, ForceMode::VelocityChange);
        bone->AddTorque((w - bone->AngularVelocity()) * HOLD_PER_STEP, ForceMode::VelocityChange);
    }
}

void MyRagdoll::OnPhysicsStep() {
    HoldOnToTheTruck();
    if (RigidBody* body = mainRigidBody.Get()) trail_[trailSteps_++ % TRAIL_STEPS] = body->WorldCenterOfMass();
    MyLevelManager* manager = MyLevelManager::instance;
    if (!manager) return;
    if (manager->GetPlayedSec() < startDelay) return;
    if (manager->currentState != MyLevelManager::State::GO) return;
    if (state == State::ALIVE &&
        (MainSpeed() < deadVelocity || MeanSpeed(MoveWindowSteps()) <= deadVelocity || PastRunLimit())) {
        state = State::WAIT_DEAD;
        StartSequence(CountDownToDie());
    }
}

Sequence MyRagdoll::CountDownToDie() {
    // 32-bit accumulation on purpose: the fifth sum is exactly 1 (not past it) and the twentieth
    // just above 4, which places the first OnWaitDead at the 6th wake-up and the end at the 20th.
    // Each wake-up is due on the watch's own 0.2 s grid, not 0.2 s after the previous one: a
    // wait resumes up to a frame late, and twenty late waits at a low frame rate would carry the
    // end of the run past the countdown's three seconds.
    float timepass = 0;
    const float step = WATCH_STEP;
    const double watchStart = Time::NowPrecise();
    int wakeUps = 0;
    const int64_t watchStartStep = trailSteps_;
    while (state == State::WAIT_DEAD) {
        ++wakeUps;
        co_await WaitSeconds{SecondsUntil(watchStart + wakeUps * static_cast<double>(step))};
        timepass = timepass + step;
        MyLevelManager* manager = MyLevelManager::instance;
        // Moving again: over the last second, and since the watch began (a body still sliding to
        // a stop was faster a second ago, which is no reason to start again).
        const int64_t sinceStart = trailSteps_ - watchStartStep;
        if (MeanSpeed(MoveWindowSteps()) > deadVelocity &&
            MeanSpeed(std::min(MoveWindowSteps(), sinceStart)) > deadVelocity && !PastRunLimit()) {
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
