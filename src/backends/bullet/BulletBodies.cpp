// The components' reads and writes of a built body (PhysicsBackend): motion, centre of mass,
// sleep. A body that is not built answers false, and the component keeps its own values.
#include "backends/bullet/BulletPhysics.h"
#include "backends/bullet/BulletRecords.h"

namespace kovra {
namespace {

// The body's Bullet body if it has one; while a rebuild is pending it still holds the motion.
btRigidBody* Built(const RigidBody& b) {
    BodyRecord* r = PhysicsAccess::Record(b);
    return r && r->rb ? r->rb : nullptr;
}

}  // namespace

bool BulletPhysics::Motion(const RigidBody& body, Vec3& velocity, Vec3& angularVelocity) {
    btRigidBody* rb = Built(body);
    if (!rb) return false;
    velocity = FromBt(rb->getLinearVelocity());
    angularVelocity = FromBt(rb->getAngularVelocity());
    return true;
}

bool BulletPhysics::SetVelocity(RigidBody& body, Vec3 velocity) {
    btRigidBody* rb = Built(body);
    if (!rb) return false;
    rb->setLinearVelocity(ToBt(velocity));
    rb->activate(true);
    return true;
}

bool BulletPhysics::SetAngularVelocity(RigidBody& body, Vec3 velocity) {
    btRigidBody* rb = Built(body);
    if (!rb) return false;
    rb->setAngularVelocity(ToBt(velocity));
    rb->activate(true);
    return true;
}

bool BulletPhysics::CenterOfMassOffset(const RigidBody& body, Vec3& offset) {
    BodyRecord* r = PhysicsAccess::Record(body);
    if (!r || !r->rb) return false;
    offset = r->comOffset;
    return true;
}

bool BulletPhysics::WorldCenterOfMass(const RigidBody& body, Vec3& centre) {
    Flush();  // pending bodies built, so that the answer is this one as it is now
    btRigidBody* rb = Built(body);
    if (!rb) return false;
    centre = FromBt(rb->getCenterOfMassPosition());
    return true;
}

void BulletPhysics::SetSleepThresholds(RigidBody& body, float linear, float angular) {
    if (btRigidBody* rb = Built(body)) rb->setSleepingThresholds(linear, angular);
}

void BulletPhysics::SetFrictionAxes(RigidBody& body, Vec3 scale) {
    if (btRigidBody* rb = Built(body))
        rb->setAnisotropicFriction(ToBt(scale), btCollisionObject::CF_ANISOTROPIC_FRICTION);
}

void BulletPhysics::SetSweeps(RigidBody& body, bool sweeps) {
    BodyRecord* r = PhysicsAccess::Record(body);
    if (r && r->rb && r->body) r->rb->setCcdMotionThreshold(sweeps ? r->sweepThreshold : 0);
}

void BulletPhysics::WakeUp(RigidBody& body) {
    if (btRigidBody* rb = Built(body)) rb->activate(true);
}

bool BulletPhysics::IsSleeping(const RigidBody& body) {
    btRigidBody* rb = Built(body);
    return rb && rb->getActivationState() == ISLAND_SLEEPING;
}

PhysicsBackend::Closest BulletPhysics::ClosestPoint(const RigidBody& body, Vec3 centre, float maxDistance, Vec3& point,
                                                    float& distance, bool& inside) {
    BodyRecord* r = PhysicsAccess::Record(body);
    if (!r || !r->rb || r->noSolid) return Closest::NotMeasurable;
    return ClosestPoint(*r, centre, maxDistance, point, distance, inside) ? Closest::Found : Closest::NoneWithin;
}

}  // namespace kovra
