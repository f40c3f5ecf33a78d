// The figure a truck carries: switches all its bodies between kinematic and dynamic, tells whether
// it is still fastened to the truck, throws it free on a jump and runs the death watch that ends
// the run once its main body has stayed put for about four seconds. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine.h"

namespace kovra {

class FixedJoint;
class RigidBody;

class MyRagdoll : public Component {
public:
    enum class State { ALIVE = 0, WAIT_DEAD = 1, DEAD = 2 };
    static constexpr float JUMP_IMPULSE = 1000;
    static constexpr float WATCH_STEP = 0.2f;
    static constexpr float WAIT_DEAD_AFTER = 1.0f;
    static constexpr float GAME_OVER_AFTER = 4.0f;
    // From this many seconds after the launch the death watch runs as if the figure were still
    // and moving no longer calls it off: a figure wedged under a heavy truck can twitch for ever.
    static constexpr float MAX_RUN_SECONDS = 90.0f;
    // Moving means covering ground: the main body's mean speed over this many seconds (its net
    // displacement), not its speed of the moment. A figure pressed under a truck can shake at a
    // metre a second on the spot for ever without going anywhere.
    static constexpr float MOVE_WINDOW = 1.0f;

    // Authored in the ragdoll template.
    Ref<RigidBody> mainRigidBody;  // the pelvis: watched, jumped, pushed, followed by the cameras
    float deadVelocity = 0.5f;
    float drag = 0.05f;
    float angularDrag = 0.05f;

    // Depth first, parent before children: kinematic flag, then angular drag, then drag.
    void SetKinematicRecursive(Object* node, bool isKinematic);
    void SetKinematic(bool isKinematic) { SetKinematicRecursive(&GetObject(), isKinematic); }
    // Removes every fixed joint on the ragdoll and throws the main body upward. The joints stop
    // holding at once; their components are destroyed at the end of the frame.
    void JumpRagdoll();
    // True while at least one fixed joint exists on the root or below it: through the rest of
    // the frame of the jump, false from the next frame on.
    bool isAttachedToTruck() const;
    // True while a fixed joint still holds the ragdoll (false at once after the jump).
    bool IsHeldByJoints() const;
    Sequence CountDownToDie();

    // Share of a fastened bone's motion relative to its truck taken away each physics step.
    static constexpr float HOLD_PER_STEP = 0.5f;

    State GetState() const { return state; }
    RigidBody* MainBody() const;

    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override;
    void OnPhysicsStep() override;

private:
    float MainSpeed() const;
    // The main body's net displacement over its last `window` physics steps (fewer at the start)
    // per second; its speed of the moment when no step is covered.
    float MeanSpeed(int64_t window) const;
    static int64_t MoveWindowSteps();  // MOVE_WINDOW in physics steps
    // While fastened to a moving truck, the limbs move with it: left alone they swing and jitter
    // on the truck's pushes, and where they happen to be at the jump decides the run.
    void HoldOnToTheTruck();
    // True from MAX_RUN_SECONDS after the launch: the watch then takes the figure as still.
    bool PastRunLimit() const;

    State state = State::ALIVE;
    static constexpr int TRAIL_STEPS = 64;  // more than MOVE_WINDOW of physics steps
    Vec3 trail_[TRAIL_STEPS];               // the main body's centre of mass at each physics step
    int64_t trailSteps_ = 0;                // steps recorded so far
    float startDelay = 2;
    int64_t releasedFrame_ = -1;             // frame in which the jump removed joints
    std::vector<RigidBody*> scratchBodies_;  // the jump's bones (kept to reuse its storage)
    bool holdFound_ = false;                 // the fastening joint was looked for
    bool sweepsOff_ = false;                 // the bones' sweeps are off while it holds on
    Ref<FixedJoint> holdJoint_;              // a joint fastening the ragdoll to its truck
    std::vector<Ref<RigidBody>> holdBones_;
    // The fixed joints below the root as of tree version jointsVersion_ (IsHeldByJoints).
    mutable std::vector<Ref<FixedJoint>> fixedJoints_;
    mutable std::vector<FixedJoint*> jointScratch_;
    mutable uint64_t jointsVersion_ = 0;
};

}  // namespace kovra
