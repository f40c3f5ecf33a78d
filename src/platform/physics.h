// Rigid bodies, colliders, joints and world queries: the components content puts on objects and
// the calls game code makes. The components hold the authored values and the requests of the
// current step; the physics backend installed at start-up (src/backends/bullet) owns the simulated
// state and is reached through engine/PhysicsBackend.h. Main thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/debug.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace kovra {

class RigidBody;
struct BodyRecord;   // backend state of a body or of a static collider (opaque here)
struct JointRecord;  // backend state of a joint

// Engine-side state kept in a component; a copy of the component (template instance) starts
// without it, as Component's copy rule asks.
template <class T>
struct FreshOnCopy {
    T value{};
    FreshOnCopy() = default;
    FreshOnCopy(const FreshOnCopy&) {}
    FreshOnCopy& operator=(const FreshOnCopy&) { return *this; }
};

// How AddForce / AddTorque values act at the next physics step (dt = 0.02):
//   Force: Δv = F·dt/m          Acceleration: Δv = F·dt
//   Impulse: Δv = F/m           VelocityChange: Δv = F
// Torque goes through the inverse inertia for Force and Impulse; Acceleration and VelocityChange
// change the angular velocity directly (inertia ignored).
enum class ForceMode { Force = 0, Acceleration = 1, Impulse = 2, VelocityChange = 3 };

// A dynamic or kinematic body. Every collider on its object and below it (down to the next
// RigidBody) is part of it. Requests made between steps are summed and applied at the next step.
class RigidBody : public Component {
public:
    ~RigidBody() override;

    float Mass() const { return mass_; }
    void SetMass(float mass);  // <= 0 logs an error naming the object and keeps the old mass
    // Kinematic bodies move only with their object's transform; they push dynamic bodies.
    bool IsKinematic() const { return isKinematic_; }
    void SetKinematic(bool kinematic);
    float Drag() const { return drag_; }
    void SetDrag(float drag) { drag_ = drag < 0 ? 0 : drag; }
    float AngularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag) { angularDrag_ = drag < 0 ? 0 : drag; }
    bool UseGravity() const { return useGravity_; }
    void SetUseGravity(bool use) { useGravity_ = use; }
    float MaxAngularVelocity() const { return maxAngularVelocity_; }
    void SetMaxAngularVelocity(float radiansPerSecond) { maxAngularVelocity_ = radiansPerSecond; }

    // Centre of mass in the body object's local frame. Automatic (the colliders' volume-weighted
    // centre) until set; forces through it do not turn the body.
    Vec3 CenterOfMass() const;
    void SetCenterOfMass(Vec3 local);
    bool AutomaticCenterOfMass() const { return automaticCenterOfMass_; }
    void ResetCenterOfMass();
    Vec3 WorldCenterOfMass() const;

    Vec3 Velocity() const;
    void SetVelocity(Vec3 velocity);
    Vec3 AngularVelocity() const;  // world frame, radians per second
    void SetAngularVelocity(Vec3 velocity);

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // The force through the centre of mass plus the torque (position − world centre of mass) × force.
    // Force and Impulse: the torque in the same mode. Acceleration and VelocityChange: the turn is
    // that of the push scaled by the mass (a Force or Impulse torque of lever × force·mass), so it
    // goes through the inertia like any push at a point.
    void AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
    // Radial push: magnitude force·(1 − d/radius), d = distance from `centre` to the closest point
    // of the body's colliders, applied at that point (at the centre of mass when `centre` is inside
    // or the body has no collider). Nothing beyond the radius; radius 0 = full force at any
    // distance. The direction is taken from `centre` lowered by `upwardsModifier` on Y.
    void AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // Friction scale along the body's own axes, 1 = the materials' friction: (1, 1, 0) lets a
    // vehicle whose wheels are colliders of its body roll along its forward axis (+Z) while it
    // grips sideways. Every contact of the body takes it.
    Vec3 FrictionAxes() const { return frictionAxes_; }
    void SetFrictionAxes(Vec3 scale);

    // A small fast body sweeps its motion each step so that it cannot pass through thin colliders
    // (on by default). A body carried by another, as a rider fastened to its truck, need not:
    // switching it off saves the sweeps' cost.
    bool Sweeps() const { return sweeps_; }
    void SetSweeps(bool sweeps);

    // The body may sleep after 2 s below both speeds (m/s, rad/s). A body turned dynamic from
    // kinematic counts as having rested that long: if nothing pushes it in its first step, no
    // joint holds it and that step leaves it below both speeds, it sleeps at once.
    void SetSleepThresholds(float linear, float angular);
    float SleepLinearThreshold() const { return sleepLinear_; }
    float SleepAngularThreshold() const { return sleepAngular_; }
    void WakeUp();
    bool IsSleeping() const;

    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void OnDestroyed() override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    friend struct PhysicsAccess;  // the backend's plumbing (engine/PhysicsBackend.h)
    // Requests summed since the last step, by mode (read and cleared by the backend).
    struct Pending {
        Vec3 force, acceleration, impulse, velocityChange;
        Vec3 torque, angularAcceleration, angularImpulse, angularVelocityChange;
        bool any = false;
    };
    BodyRecord* Record() const { return state_.value.record; }

    float mass_ = 1;
    bool isKinematic_ = false;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool automaticCenterOfMass_ = true;
    Vec3 centerOfMass_{};
    float sleepLinear_ = 0.05f;
    float sleepAngular_ = 0.1f;
    float maxAngularVelocity_ = 50;
    Vec3 frictionAxes_{1, 1, 1};
    bool sweeps_ = true;
    struct State {
        Vec3 velocity, angularVelocity;  // set before the body exists; applied when it is built
        Pending pending;
        BodyRecord* record = nullptr;
    };
    FreshOnCopy<State> state_;
};

// Surface response; two touching colliders use the averages of their values.
struct PhysicsMaterial {
    float friction = 0.6f;
    float bounciness = 0;
};

// Base of every collider. A collider with no RigidBody on its object or above it is static; it
// follows moves of its own object or its parent (a deeper ancestor moving is not seen: give
// colliders that move a kinematic RigidBody). Triggers report entries (OnTriggerEnter), never push.
class Collider : public Component {
public:
    ~Collider() override;
    bool isTrigger = false;
    PhysicsMaterial material{};

    // The body this collider belongs to (nearest RigidBody on its object or above), or nullptr.
    RigidBody* AttachedRigidBody() const;

    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void OnDestroyed() override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    friend struct PhysicsAccess;
    BodyRecord* Record() const { return record_.value; }  // set for static colliders only
    FreshOnCopy<BodyRecord*> record_;
};

class BoxCollider : public Collider {
public:
    Vec3 center{};
    Vec3 size{1, 1, 1};  // full extents, local to the object (scaled by it)
    void VisitFields(FieldVisitor& visitor) override;
};

class SphereCollider : public Collider {
public:
    Vec3 center{};
    float radius = 0.5f;
    void VisitFields(FieldVisitor& visitor) override;
};

class CapsuleCollider : public Collider {
public:
    Vec3 center{};
    float radius = 0.5f;
    float height = 2;   // end to end, caps included
    int direction = 1;  // axis of the capsule: 0 = X, 1 = Y, 2 = Z
    void VisitFields(FieldVisitor& visitor) override;
};

// A triangle mesh (static colliders only) or, with `convex`, the convex hull of the vertices
// (any collider; a non-convex mesh on a body is used as its hull, with an error line).
// Vertices and triangles come from the fields, or from `mesh`: a content path to a JSON file
// {"vertices": [[x, y, z], ...], "triangles": [i0, i1, i2, ...]}.
class MeshCollider : public Collider {
public:
    bool convex = false;
    std::string mesh;
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    void VisitFields(FieldVisitor& visitor) override;
    // Fills vertices/triangles from `mesh` when set; false with an error line when unreadable.
    bool LoadMesh();
};

// Base of joints. The joint sits on an object with a RigidBody and ties it to `connectedBody`, or
// to the world when that is empty. After each step, a force or torque above its threshold breaks
// it; a threshold of 0 or less breaks it before the next step. A broken joint removes its
// constraint and disables itself. Thresholds may be changed at any time.
class Joint : public Component {
public:
    ~Joint() override;
    Ref<RigidBody> connectedBody;
    float breakForce = std::numeric_limits<float>::infinity();
    float breakTorque = std::numeric_limits<float>::infinity();

    bool IsBroken() const { return state_.value.broken; }
    // Removes the joint at once, as a break does (the constraint leaves before the next step).
    void Break();
    // Force and torque the joint applied to its own body at the last step.
    Vec3 CurrentForce() const { return state_.value.force; }
    Vec3 CurrentTorque() const { return state_.value.torque; }

    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void OnDestroyed() override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    friend struct PhysicsAccess;
    JointRecord* Record() const { return state_.value.record; }

    struct State {
        bool broken = false;
        Vec3 force, torque;
        JointRecord* record = nullptr;
    };
    FreshOnCopy<State> state_;
};

// Holds the two bodies in the relative placement they had when the joint was made.
class FixedJoint : public Joint {};

// A limited ball joint for ragdoll limbs. anchor, axis and swingAxis are local to this object;
// twist turns about `axis`, swing1 about `swingAxis`, swing2 about axis × swingAxis. Degrees.
class CharacterJoint : public Joint {
public:
    Vec3 anchor{};
    Vec3 axis{1, 0, 0};
    Vec3 swingAxis{0, 1, 0};
    float lowTwistLimit = -20;
    float highTwistLimit = 70;
    float swing1Limit = 40;
    float swing2Limit = 40;
    void VisitFields(FieldVisitor& visitor) override;
};

// A hinge (elbows, knees, doors). anchor and axis are local to this object; limits in degrees.
class HingeJoint : public Joint {
public:
    Vec3 anchor{};
    Vec3 axis{1, 0, 0};
    bool useLimits = false;
    float minLimit = -90;
    float maxLimit = 90;
    void VisitFields(FieldVisitor& visitor) override;
};

struct ContactPoint {
    Vec3 point;   // world position
    Vec3 normal;  // world, pointing from the other collider toward the receiving one
};

// What a receiver learns about a contact that began, all about the other side.
struct Collision {
    static constexpr int MAX_CONTACTS = 8;
    Collider* collider = nullptr;    // the other collider
    Object* object = nullptr;        // the other side's object (its body's object, else the collider's)
    RigidBody* rigidbody = nullptr;  // the other side's body; nullptr for a static collider
    Vec3 impulse;                    // total impulse of the step on the receiver (N·s)
    Vec3 relativeVelocity;           // receiver's velocity minus the other's, before the step
    bool impact = true;              // false: the sides met too slowly for a hit (settled, pressed)
    int contactCount = 0;
    ContactPoint contacts[MAX_CONTACTS];
    const ContactPoint& GetContact(int i) const {
        KOVRA_ASSERT(i >= 0 && i < contactCount, "GetContact: index outside the contact count");
        return contacts[i];
    }
};

namespace Physics {
// Every collider overlapping the sphere whose object's layer is in `mask`, triggers included;
// appends to `out` (each collider once) and returns how many it appended.
int OverlapSphere(Vec3 centre, float radius, LayerMask mask, std::vector<Collider*>& out);
// Layer matrix (0..31); all pairs collide by default. Takes effect for pairs that start touching.
void SetLayerCollision(int a, int b, bool collide);
bool GetLayerCollision(int a, int b);
Vec3 Gravity();  // (0, -9.81, 0) by default
void SetGravity(Vec3 gravity);
}  // namespace Physics

// Registers RigidBody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, FixedJoint,
// CharacterJoint and HingeJoint by their class names.
void RegisterPhysicsComponents();

}  // namespace kovra
