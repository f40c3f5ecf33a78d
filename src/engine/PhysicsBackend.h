// The physics backend's side of platform/physics.h. The components (engine/PhysicsComponents.cpp)
// reach the installed backend only through PhysicsBackend (PhysicsSystem::Components() of the
// world installed with Backends::SetPhysics), so the game and its tests link without Bullet where
// they need no physics; and the backend reaches the components' plumbing (requests, records,
// joint feedback) only through PhysicsAccess. Game code never includes this header. Main thread only.
#pragma once

#include <vector>

#include "platform/physics.h"

namespace kovra {

class PhysicsBackend {
public:
    virtual ~PhysicsBackend() = default;

    // Structural changes: queued, applied at the next step or query, never while the backend or
    // the hook delivery is running.
    virtual void BodyCreated(RigidBody& body) = 0;
    virtual void BodyActive(RigidBody& body, bool active) = 0;
    virtual void BodyGone(RigidBody& body) = 0;
    virtual void BodyShapeChanged(RigidBody& body) = 0;
    virtual void BodyKindChanged(RigidBody& body) = 0;
    virtual void ColliderCreated(Collider& collider) = 0;
    virtual void ColliderActive(Collider& collider, bool active) = 0;
    virtual void ColliderGone(Collider& collider) = 0;
    virtual void JointCreated(Joint& joint) = 0;
    virtual void JointActive(Joint& joint, bool active) = 0;
    virtual void JointGone(Joint& joint) = 0;

    // A built body's state. False while the body is not built: the component keeps its own values
    // and hands them over when it is.
    virtual bool Motion(const RigidBody& body, Vec3& velocity, Vec3& angularVelocity) = 0;
    virtual bool SetVelocity(RigidBody& body, Vec3 velocity) = 0;
    virtual bool SetAngularVelocity(RigidBody& body, Vec3 velocity) = 0;
    // The centre of mass from the object origin, in the body's rotated frame (built bodies).
    virtual bool CenterOfMassOffset(const RigidBody& body, Vec3& offset) = 0;
    // Builds pending changes first, so that the answer is the body as it is now.
    virtual bool WorldCenterOfMass(const RigidBody& body, Vec3& centre) = 0;
    virtual void SetSleepThresholds(RigidBody& body, float linear, float angular) = 0;
    virtual void SetFrictionAxes(RigidBody& body, Vec3 scale) = 0;
    virtual void SetSweeps(RigidBody& body, bool sweeps) = 0;
    virtual void WakeUp(RigidBody& body) = 0;
    virtual bool IsSleeping(const RigidBody& body) = 0;

    // Closest point of the body's solid colliders to `centre` within `maxDistance`.
    enum class Closest { Found, NoneWithin, NotMeasurable };  // NotMeasurable: not built, no solid collider
    virtual Closest ClosestPoint(const RigidBody& body, Vec3 centre, float maxDistance, Vec3& point, float& distance,
                                 bool& inside) = 0;
    virtual int OverlapSphere(Vec3 centre, float radius, LayerMask mask, std::vector<Collider*>& out) = 0;
};

// The components' plumbing, for backends only (friend of the components).
struct PhysicsAccess {
    static RigidBody::Pending& Requests(RigidBody& b) { return b.state_.value.pending; }
    static BodyRecord* Record(const RigidBody& b) { return b.state_.value.record; }
    static void SetRecord(RigidBody& b, BodyRecord* r) { b.state_.value.record = r; }
    static BodyRecord* Record(const Collider& c) { return c.record_.value; }
    static void SetRecord(Collider& c, BodyRecord* r) { c.record_.value = r; }
    static JointRecord* Record(const Joint& j) { return j.state_.value.record; }
    static void SetRecord(Joint& j, JointRecord* r) { j.state_.value.record = r; }
    static void SetFeedback(Joint& j, Vec3 force, Vec3 torque) {
        j.state_.value.force = force;
        j.state_.value.torque = torque;
    }
    static void MarkBroken(Joint& j) { j.state_.value.broken = true; }
};

}  // namespace kovra
