// The vehicle of a run: owns the truck's body, drives it forward during GO while it touches the
// ground and is under its speed limit, freezes on a stopping obstacle, plays the engine loop and
// holds the ragdoll slots (one active, its index stored for every vehicle). Main thread only.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace kovra {

class RigidBody;
class MyRagdoll;

class MyTruck : public Component {
public:
    static constexpr const char* ACTIVE_RAGDOLL_INDEX_KEY = "activeRagdollIndex";
    static constexpr float FUEL_TIME = 60;

    // Authored in the vehicle template.
    ObjectRef centerOfMass;  // may be empty: the push then goes through the body's own centre
    float max_speed = 10;
    float max_acceleration = 10;
    bool isTouchGround = false;  // result of the latest ground test
    LayerMask groundLayer;
    float wheelRadius = 0.35f;
    std::vector<ObjectRef> wheels;
    AudioClipRef engineLoopSound;
    std::vector<Ref<MyRagdoll>> availableRagdolls;

    // The stored slot index, shared by every vehicle: values outside this vehicle's slots read 0.
    int activeRagdollIndex() const;
    void SetActiveRagdollIndex(int index);  // stores and saves at once

    MyRagdoll* getCurrentRagdoll() const;
    // Sets the kinematic flag of the body on the truck's own object (looked up at each call).
    void SetKinematic(bool isKinematic);
    void SetSpeedAcceleration(float newSpeed, float newAcceleration);
    void NextRagdoll();
    void PlayEngineSound();
    void StopEngineSound();
    Sequence PlayEngineSoundEnumerator();

    // Read-only views for the controller, the HUD and tests.
    float Speed() const { return speed; }
    float Acceleration() const { return acceleration; }
    bool PlayingEngineSound() const { return playingEngineSound; }
    RigidBody* Body() const;

    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override;
    void OnPhysicsStep() override;
    void OnContactBegin(const Collision& collision) override;

private:
    bool stoppedByBarrier_ = false;  // its slam is heard once
    void ActivateSlot(int index);
    bool ProbeGround() const;

    ComponentHandle rb;  // RigidBody on the truck's object, taken on the first frame
    float speed = 0;
    float acceleration = 0;
    float fuelTime = FUEL_TIME;
    bool playingEngineSound = false;
    ComponentHandle audioSource;  // AudioSource on the truck's object
};

}  // namespace kovra
