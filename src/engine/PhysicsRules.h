// The rigid-body rules every physics backend follows, kept here so each is made once: how a
// step's requests, gravity and drag change a body's velocity, the spin cap, when a joint breaks,
// how two materials combine and which pairs of bodies may touch. A backend only builds shapes,
// solves, and calls these from its step. Main thread only.
#pragma once

#include <cstdint>

#include "platform/physics.h"

namespace kovra {

enum class BodyKind : uint8_t { Dynamic, Kinematic, Static };

namespace PhysicsRules {

// Rows of a body's inverse inertia tensor in world axes.
struct InverseInertia {
    Vec3 row[3];
    Vec3 Apply(Vec3 v) const { return {Vec3::Dot(row[0], v), Vec3::Dot(row[1], v), Vec3::Dot(row[2], v)}; }
};

// True when the body has requests waiting for the next step (a sleeping body with requests wakes).
bool HasRequests(const RigidBody& body);
// Drops the requests of a body that forces do not move (kinematic, or not in the world).
void DropRequests(RigidBody& body);
// The velocities a dynamic body enters its solve with, from those it ended the last step with:
// the requests summed since the last step (consumed), then gravity, then drag:
//   v = (v + Δv + g·dt) · max(0, 1 − drag·dt),  ω = (ω + Δω) · max(0, 1 − angularDrag·dt)
void ApplyRequests(RigidBody& body, float inverseMass, const InverseInertia& inverseInertia, float dt, Vec3& velocity,
                   Vec3& angularVelocity);
// The angular velocity after the body's spin cap; applied to what the solver produced, before
// the positions move (joints and contacts spin a light bone far past its cap inside the solve).
Vec3 CapSpin(const RigidBody& body, Vec3 angularVelocity);

// A body no request pushed this step that leaves the solve slower than both rest speeds is
// stopped: the solver leaves resting bodies (a rider lying on the ground, an arm on its chest)
// creeping at a few centimetres per second, and a creeping body never comes to rest or sleeps.
// A free body passing through such a slow moment (the top of a vertical throw) loses at most
// that tenth of a metre per second for one step; gravity carries it on at the next.
// A body the solve turns back every step is at rest too: an arm lying on the ground between its
// joint and the ground's contacts can leave each solve turning the other way at half a radian to
// a few radians per second, going nowhere, and so never sleeps. When its turn reversed since its
// last step, it moves slower than the rest speed, and the mean of the two steps' velocities is
// slower than both rest speeds, it is stopped. A free body keeps turning one way (its spin
// reverses only at an impact), so nothing changes in the air.
inline constexpr float REST_SPEED = 0.1f;          // m/s
inline constexpr float REST_ANGULAR_SPEED = 0.2f;  // rad/s
// last*: the velocities the body left its previous step with (zero after it slept).
void Settle(Vec3& velocity, Vec3& angularVelocity, Vec3 lastVelocity, Vec3 lastAngularVelocity);

// A threshold of zero or less gives way before the next solve (any load exceeds it).
bool BreaksBeforeSolve(const Joint& joint);
// After the solve: the magnitude of the joint's total force or torque above its threshold.
// Logs the break.
bool BreaksUnder(const Joint& joint, Vec3 force, Vec3 torque);

// Two touching colliders act with the averages of their materials, and a contact of a body that
// can roll (one of a single collider) resists rolling: the torque it may oppose to a roll is this
// length times its normal force, so capsules and spheres come to rest on the ground instead of
// rocking for ever (and can then sleep).
inline constexpr float ROLLING_RESISTANCE = 0.02f;
float CombinedFriction(const PhysicsMaterial& a, const PhysicsMaterial& b);
float CombinedBounce(const PhysicsMaterial& a, const PhysicsMaterial& b);

// One side of a candidate pair, as the backend knows it.
struct PairSide {
    BodyKind kind = BodyKind::Static;
    bool trigger = false;
    bool solid = true;            // false: a body without solid colliders (pairs with nothing solid)
    int layer = 0;                // the collider's (or body's) layer
    const void* owner = nullptr;  // the body both sides belong to, if any: parts of one body never pair
};
// Which pairs may touch: the layer matrix first, then the kinds. Triggers pair with everything
// but a static trigger with a static collider; solid pairs need one dynamic side (kinematic with
// static or kinematic reports nothing).
bool ShouldPair(const PairSide& a, const PairSide& b);

}  // namespace PhysicsRules
}  // namespace kovra
