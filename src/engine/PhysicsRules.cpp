// The rigid-body rules of PhysicsRules.h.
#include "engine/PhysicsRules.h"

#include <algorithm>
#include <cmath>

#include "engine/PhysicsBackend.h"
#include "engine/PhysicsSettings.h"
#include "platform/log.h"

namespace kovra::PhysicsRules {

// The cast only gets a const body through the mutable accessor; nothing is written.
bool HasRequests(const RigidBody& body) { return PhysicsAccess::Requests(const_cast<RigidBody&>(body)).any; }

void DropRequests(RigidBody& body) { PhysicsAccess::Requests(body) = {}; }

void ApplyRequests(RigidBody& body, float inverseMass, const InverseInertia& inverseInertia, float dt, Vec3& v,
                   Vec3& w) {
    auto& req = PhysicsAccess::Requests(body);
    if (req.any) {
        // Force and acceleration act over the step, impulse and velocity change at once, and only
        // force and impulse divide by mass. With mass 2 and dt 0.02, a force of 10 adds 0.1 m/s,
        // an impulse of 10 adds 5.
        v += req.force * (dt * inverseMass) + req.acceleration * dt + req.impulse * inverseMass + req.velocityChange;
        w += inverseInertia.Apply(req.torque * dt + req.angularImpulse) + req.angularAcceleration * dt +
             req.angularVelocityChange;
        // Without this the same requests would push the body again next step.
        req = {};
    }
    if (body.UseGravity()) v += PhysicsSettings::Gravity() * dt;
    // The clamp keeps strong drag from reversing motion: drag 60 at dt 0.02 gives 1 - 1.2, so the
    // body stops.
    v = v * std::max(0.0f, 1.0f - body.Drag() * dt);
    w = w * std::max(0.0f, 1.0f - body.AngularDrag() * dt);
}

Vec3 CapSpin(const RigidBody& body, Vec3 w) {
    float maxW = body.MaxAngularVelocity();
    float w2 = w.SqrMagnitude();
    // Scaling keeps the axis: (0, 6, 8) with cap 5 becomes (0, 3, 4). A cap of zero or less means
    // no limit.
    if (maxW > 0 && w2 > maxW * maxW) return w * (maxW / std::sqrt(w2));
    return w;
}

namespace {
bool Slow(Vec3 v, Vec3 w) {
    return v.SqrMagnitude() < REST_SPEED * REST_SPEED && w.SqrMagnitude() < REST_ANGULAR_SPEED * REST_ANGULAR_SPEED;
}
}  // namespace

void Settle(Vec3& v, Vec3& w, Vec3 lastV, Vec3 lastW) {
    // Turning at 1.0 after -0.9 about one axis averages 0.05, under the rest speed, though neither
    // turn is slow alone. A zero last spin makes the dot product 0, so it never counts as rocking.
    bool rocking = Vec3::Dot(w, lastW) < 0 && v.SqrMagnitude() < REST_SPEED * REST_SPEED &&
                   Slow((v + lastV) * 0.5f, (w + lastW) * 0.5f);
    if (rocking || Slow(v, w)) {
        v = {};
        w = {};
    }
}

// BreaksUnder compares strictly, so a zero limit under zero load would hold there; this test
// catches it.
bool BreaksBeforeSolve(const Joint& joint) { return joint.breakForce <= 0 || joint.breakTorque <= 0; }

bool BreaksUnder(const Joint& joint, Vec3 force, Vec3 torque) {
    float f = force.Magnitude(), t = torque.Magnitude();
    if (!(f > joint.breakForce) && !(t > joint.breakTorque)) return false;
    // Kept between breaks: a jump breaks several joints in one step, and logging them allocates nothing.
    static std::string line;
    char number[32];
    auto put = [&](float value) { line.append(number, FormatFloatTo(value, number, sizeof number)); };
    line.assign(joint.Type().name).append(" on '").append(joint.GetObject().Name()).append("' broke: force ");
    put(f);
    line.append(" (limit ");
    put(joint.breakForce);
    line.append("), torque ");
    put(t);
    line.append(" (limit ");
    put(joint.breakTorque);
    line.append(")");
    Log::Info(line);
    return true;
}

float CombinedFriction(const PhysicsMaterial& a, const PhysicsMaterial& b) { return (a.friction + b.friction) * 0.5f; }
float CombinedBounce(const PhysicsMaterial& a, const PhysicsMaterial& b) {
    return (a.bounciness + b.bounciness) * 0.5f;
}

bool ShouldPair(const PairSide& a, const PairSide& b) {
    // The null check matters: two sides without an owner would otherwise compare equal and never
    // pair.
    if (a.owner && a.owner == b.owner) return false;
    if (!PhysicsSettings::LayersCollide(a.layer, b.layer)) return false;
    // Decided before the solid test, so a trigger also pairs with a body that has no solid
    // colliders.
    if (a.trigger || b.trigger) return !(a.kind == BodyKind::Static && b.kind == BodyKind::Static);
    if (!a.solid || !b.solid) return false;
    return a.kind == BodyKind::Dynamic || b.kind == BodyKind::Dynamic;
}

}  // namespace kovra::PhysicsRules
