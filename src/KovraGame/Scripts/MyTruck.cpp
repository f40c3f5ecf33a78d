#include "KovraGame/Scripts/MyTruck.h"

#include "KovraGame/Scripts/MyLevelManager.h"
#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/ObstacleStopTruck.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "platform/physics.h"

namespace kovra {

namespace {
// Overlap results of the ground probes. One buffer for every truck: probes run one after the
// other on the main thread, and keeping it reserved means the per-step test never allocates.
std::vector<Collider*>& ProbeBuffer() {
    // The lambda runs once, on the first call; later calls return the same vector with its
    // capacity kept.
    static std::vector<Collider*> buffer = [] {
        std::vector<Collider*> b;
        b.reserve(64);
        return b;
    }();
    return buffer;
}
}  // namespace

void MyTruck::VisitFields(FieldVisitor& v) {
    v.Field("centerOfMass", centerOfMass);
    v.Field("max_speed", max_speed);
    v.Field("max_acceleration", max_acceleration);
    v.Field("groundLayer", groundLayer);
    v.Field("wheelRadius", wheelRadius);
    v.Field("wheels", wheels);
    v.Field("engineLoopSound", engineLoopSound);
    v.Field("availableRagdolls", availableRagdolls);
}

// With three slots, a stored 3 or -1 reads as 0. An empty list also gives 0, so a caller must
// check for emptiness before it indexes with the result.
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

RigidBody* MyTruck::Body() const { return static_cast<RigidBody*>(rb.Get()); }

void MyTruck::SetKinematic(bool isKinematic) {
    if (RigidBody* body = GetObject().GetComponent<RigidBody>()) body->SetKinematic(isKinematic);
}

void MyTruck::SetSpeedAcceleration(float newSpeed, float newAcceleration) {
    speed = newSpeed;
    acceleration = newAcceleration;
}

// Switches every slot off before switching one on, so two ragdolls are not left active together.
// Apart from the empty list the index is not checked here; it has to come from
// activeRagdollIndex().
void MyTruck::ActivateSlot(int index) {
    for (const Ref<MyRagdoll>& slot : availableRagdolls)
        if (MyRagdoll* r = slot.Get()) r->GetObject().SetActive(false);
    if (availableRagdolls.empty()) return;
    if (MyRagdoll* r = availableRagdolls[static_cast<size_t>(index)].Get()) {
        r->GetObject().SetActive(true);
        r->SetKinematicRecursive(&r->GetObject(), true);
    }
}

void MyTruck::OnFirstFrame() {
    RigidBody* body = GetObject().GetComponent<RigidBody>();
    rb = body ? body->Handle() : ComponentHandle{};
    if (body && centerOfMass) body->SetCenterOfMass(GetObject().InverseTransformPoint(centerOfMass->Position()));
    // The wheels are colliders of the truck's body: they roll along its forward axis and grip
    // sideways, so the drive is not spent against the road's friction and a withheld push coasts.
    if (body) body->SetFrictionAxes({1, 1, 0});
    ActivateSlot(activeRagdollIndex());
    AudioSource* source = GetObject().GetComponent<AudioSource>();
    audioSource = source ? source->Handle() : ComponentHandle{};
    playingEngineSound = false;
}

// Steps round the slots: with three of them 0, 1, 2 and back to 0. The choice is saved first and
// then read back through the range check before the slot is activated.
void MyTruck::NextRagdoll() {
    int n = activeRagdollIndex() + 1;
    SetActiveRagdollIndex(n >= static_cast<int>(availableRagdolls.size()) ? 0 : n);
    ActivateSlot(activeRagdollIndex());
}

// One touching wheel is enough, and the search ends at the first hit. The shared buffer is cleared
// before each probe, and wheels whose object is gone are skipped.
bool MyTruck::ProbeGround() const {
    std::vector<Collider*>& hits = ProbeBuffer();
    for (const ObjectRef& wheel : wheels) {
        Object* w = wheel.Get();
        if (!w) continue;
        hits.clear();
        if (Physics::OverlapSphere(w->Position(), wheelRadius, groundLayer, hits) > 0) return true;
    }
    return false;
}

void MyTruck::OnPhysicsStep() {
    // Probed before any early return, so isTouchGround stays current even when the truck is not
    // being pushed.
    isTouchGround = ProbeGround();
    RigidBody* body = Body();
    if (!body) return;
    // Cheapest tests first; the order is the rule's, so a slow airborne truck is never pushed.
    if (!(body->Velocity().Magnitude() < speed)) return;
    if (!isTouchGround) return;
    MyLevelManager* manager = MyLevelManager::instance;
    if (!manager || manager->currentState != MyLevelManager::State::GO) return;
    // With fuelTime at its default of 60, the push ends once 60 seconds have been played.
    if (!(manager->GetPlayedSec() < fuelTime)) return;
    Vec3 push = GetObject().Forward() * acceleration;
    if (Object* marker = centerOfMass.Get())
        body->AddForceAtPosition(push, marker->Position(), ForceMode::Acceleration);
    else body->AddForce(push, ForceMode::Acceleration);
}

void MyTruck::OnContactBegin(const Collision& collision) {
    bool stops = (collision.object && collision.object->GetComponent<ObstacleStopTruck>()) ||
                 (collision.collider && collision.collider->GetObject().GetComponent<ObstacleStopTruck>());
    if (!stops) return;
    if (!stoppedByBarrier_ && SoundManager::instance) SoundManager::instance->PlayBarrierSound();
    stoppedByBarrier_ = true;
    SetKinematic(true);
}

void MyTruck::PlayEngineSound() {
    if (!SoundManager::instance || !SoundManager::SoundEnabled()) return;
    // While the flag is set a further call returns here, so repeated calls do not stack loops.
    if (engineLoopSound.Empty() || !audioSource.Get() || playingEngineSound) return;
    playingEngineSound = true;
    StartSequence(PlayEngineSoundEnumerator());
}

// Plays the clip once, waits for its length and repeats. The flag is read again only after the
// wait; StopEngineSound therefore also stops the source itself, so the sound ends without waiting
// for the clip to run out.
Sequence MyTruck::PlayEngineSoundEnumerator() {
    while (playingEngineSound) {
        auto* source = static_cast<AudioSource*>(audioSource.Get());
        if (!source) break;
        float length = engineLoopSound.Length();
        if (!(length > 0)) {
            // An unreadable clip (its error is already logged) would be replayed every frame;
            // the loop ends instead, and the flag stays set so PlayEngineSound does not retry.
            Log::Error("MyTruck on " + GetObject().Name() + ": engine clip " + engineLoopSound.path +
                       " has no length; engine sound off for this run");
            co_return;
        }
        source->PlayOneShot(engineLoopSound);
        co_await WaitSeconds{length};
    }
}

void MyTruck::StopEngineSound() {
    if (!SoundManager::instance || !SoundManager::SoundEnabled()) return;
    playingEngineSound = false;
    if (auto* source = static_cast<AudioSource*>(audioSource.Get())) source->Stop();
}

}  // namespace kovra
