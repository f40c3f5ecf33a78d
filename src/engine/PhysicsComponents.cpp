// The physics components' own code: authored fields, hooks that tell the installed backend about
// creation, activation and destruction, and the body requests. Talks to the backend only through
// PhysicsBackend, so it builds without one; with none installed the values are kept and used once
// a backend builds the body.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Backends.h"
#include "engine/MeshFile.h"
#include "engine/PhysicsBackend.h"
#include "engine/PhysicsSettings.h"
#include "platform/assets.h"
#include "platform/debug.h"
#include "platform/log.h"

namespace kovra {
namespace {

// Bit b of rows[a] says whether layers a and b collide. The matrix is kept symmetric, so one row
// is enough to answer for a layer. The constructor calls Reset because rows has no initial value
// of its own.
struct Settings {
    uint32_t rows[32];
    Vec3 gravity{0, -9.81f, 0};
    Settings() { Reset(); }
    void Reset() {
        for (uint32_t& r : rows) r = 0xFFFFFFFFu;
        gravity = {0, -9.81f, 0};
    }
};
// Built at first use, so it is ready even for code that runs during static initialisation. One set
// serves the whole process.
Settings& TheSettings() {
    static Settings s;
    return s;
}

// The installed backend's component side, or nullptr.
PhysicsBackend* Backend() {
    // Looked up on each call instead of being kept, so a component follows whatever backend is
    // installed at that moment.
    PhysicsSystem* world = Backends::Physics();
    return world ? world->Components() : nullptr;
}

}  // namespace

namespace PhysicsSettings {
// A layer outside 0..31 gets an empty row, which means it collides with nothing, and the shift and
// array bounds hold.
uint32_t LayerRow(int layer) { return layer >= 0 && layer < 32 ? TheSettings().rows[layer] : 0; }
Vec3 Gravity() { return TheSettings().gravity; }
void Reset() { TheSettings().Reset(); }
}  // namespace PhysicsSettings

// ---- RigidBody ----

RigidBody::~RigidBody() {
    // OnDestroyed is the usual way out, but it does not run for a body that was never created. A
    // record still attached at this point means the backend knows the body, so it is told before
    // the memory goes.
    if (PhysicsBackend* p = Backend(); p && Record()) p->BodyGone(*this);
}

void RigidBody::SetMass(float mass) {
    // Written as !(mass > 0) so that NaN is refused along with 0 and negative values; infinity
    // needs the second test.
    if (!(mass > 0) || !std::isfinite(mass)) {
        Log::Error("RigidBody on '" + GetObject().Name() + "': mass " + FormatFloat(mass) +
                   " refused (must be above 0); keeping " + FormatFloat(mass_));
        return;
    }
    mass_ = mass;
    // Sent without asking for a record, because this is a queued request and not a change to a
    // built body.
    if (PhysicsBackend* p = Backend()) p->BodyKindChanged(*this);
}

void RigidBody::SetKinematic(bool kinematic) {
    if (kinematic == isKinematic_) return;
    isKinematic_ = kinematic;
    if (PhysicsBackend* p = Backend()) p->BodyKindChanged(*this);
}

// Gives the authored centre when automatic mode is off, and also as the fallback while no built
// body can answer.
Vec3 RigidBody::CenterOfMass() const {
    if (!automaticCenterOfMass_) return centerOfMass_;
    Vec3 offset;
    PhysicsBackend* p = Backend();
    if (!p || !Record() || !p->CenterOfMassOffset(*this, offset)) return centerOfMass_;
    // The backend keeps the offset in the body's rotated frame; local coordinates are scaled.
    Vec3 s = GetObject().LossyScale();
    // An axis scaled to almost nothing gives 0 instead of a huge or infinite value. An offset of 1
    // on an axis of scale 2 gives 0.5 in local coordinates.
    auto div = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : 0.0f; };
    return {div(offset.x, s.x), div(offset.y, s.y), div(offset.z, s.z)};
}

void RigidBody::SetCenterOfMass(Vec3 local) {
    // Setting a centre by hand ends automatic mode until ResetCenterOfMass is called.
    automaticCenterOfMass_ = false;
    centerOfMass_ = local;
    if (PhysicsBackend* p = Backend()) p->BodyShapeChanged(*this);
}

void RigidBody::ResetCenterOfMass() {
    automaticCenterOfMass_ = true;
    centerOfMass_ = {};
    if (PhysicsBackend* p = Backend()) p->BodyShapeChanged(*this);
}

// The fallback takes the authored centre through the object's pose, so the result is usable before
// a body is built.
Vec3 RigidBody::WorldCenterOfMass() const {
    Vec3 centre;
    if (PhysicsBackend* p = Backend(); p && Record() && p->WorldCenterOfMass(*this, centre)) return centre;
    return GetObject().TransformPoint(centerOfMass_);
}

// The backend's value wins while the body is built, since simulation changes it; the stored one is
// the value last set through SetVelocity.
Vec3 RigidBody::Velocity() const {
    Vec3 linear, angular;
    if (PhysicsBackend* p = Backend(); p && Record() && p->Motion(*this, linear, angular)) return linear;
    return state_.value.velocity;
}

// The value is stored in every case, so one set before the body is built is not lost. A kinematic
// body keeps it here and the backend is not told.
void RigidBody::SetVelocity(Vec3 velocity) {
    state_.value.velocity = velocity;
    if (PhysicsBackend* p = Backend(); p && Record() && !isKinematic_) p->SetVelocity(*this, velocity);
}

Vec3 RigidBody::AngularVelocity() const {
    Vec3 linear, angular;
    if (PhysicsBackend* p = Backend(); p && Record() && p->Motion(*this, linear, angular)) return angular;
    return state_.value.angularVelocity;
}

void RigidBody::SetAngularVelocity(Vec3 velocity) {
    state_.value.angularVelocity = velocity;
    if (PhysicsBackend* p = Backend(); p && Record() && !isKinematic_) p->SetAngularVelocity(*this, velocity);
}

// Adds to the pending requests and applies nothing itself, so several calls before the backend
// picks them up sum within their mode. This works without a backend or a built body too.
void RigidBody::AddForce(Vec3 force, ForceMode mode) {
    KOVRA_ASSERT(std::isfinite(force.x) && std::isfinite(force.y) && std::isfinite(force.z),
                 "RigidBody::AddForce: the force must be finite");
    Pending& p = state_.value.pending;
    switch (mode) {
        case ForceMode::Force: p.force += force; break;
        case ForceMode::Acceleration: p.acceleration += force; break;
        case ForceMode::Impulse: p.impulse += force; break;
        case ForceMode::VelocityChange: p.velocityChange += force; break;
    }
    // Lets a reader skip bodies without requests, so it has to be set together with each sum.
    p.any = true;
}

void RigidBody::AddTorque(Vec3 torque, ForceMode mode) {
    KOVRA_ASSERT(std::isfinite(torque.x) && std::isfinite(torque.y) && std::isfinite(torque.z),
                 "RigidBody::AddTorque: the torque must be finite");
    Pending& p = state_.value.pending;
    switch (mode) {
        case ForceMode::Force: p.torque += torque; break;
        case ForceMode::Acceleration: p.angularAcceleration += torque; break;
        case ForceMode::Impulse: p.angularImpulse += torque; break;
        case ForceMode::VelocityChange: p.angularVelocityChange += torque; break;
    }
    p.any = true;
}

void RigidBody::AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
    AddForce(force, mode);
    // A mass-independent push turns the body as the same push scaled by its mass: through its
    // inertia (applied as the mass-free angular modes, a bus hit at its end spun like a bone).
    Vec3 lever = position - WorldCenterOfMass();
    // SetMass refuses bad values, but VisitFields hands out mass_ without a check, so an unusable
    // mass can still turn up here and counts as 1.
    float mass = mass_ > 0 && std::isfinite(mass_) ? mass_ : 1.0f;  // as the body is built
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Impulse: AddTorque(Vec3::Cross(lever, force), mode); break;
        case ForceMode::Acceleration: AddTorque(Vec3::Cross(lever, force * mass), ForceMode::Force); break;
        // A velocity change of 2 along y, applied 1 along x from the centre of a body of mass 3,
        // becomes an angular impulse of 1 * 2 * 3 = 6 about z.
        case ForceMode::VelocityChange: AddTorque(Vec3::Cross(lever, force * mass), ForceMode::Impulse); break;
    }
}

void RigidBody::AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier, ForceMode mode) {
    Vec3 com = WorldCenterOfMass();
    Vec3 point = com;
    float distance = 0;
    PhysicsBackend* p = Backend();
    bool inside = false;
    // A radius of 0 or less means no limit, so the search gets a very large reach instead.
    float reach = radius > 0 ? radius : 1e9f;
    PhysicsBackend::Closest found = p && Record() ? p->ClosestPoint(*this, centre, reach, point, distance, inside)
                                                  : PhysicsBackend::Closest::NotMeasurable;
    if (found == PhysicsBackend::Closest::NoneWithin) {
        // Without a radius nothing counts as too far, so the body takes the full force through its
        // centre of mass.
        if (radius > 0) return;  // beyond the radius
        point = com;
        distance = 0;
    } else if (found == PhysicsBackend::Closest::Found) {
        // With the blast inside the body, the closest surface point gives no sensible outward
        // direction, so the push goes through the centre of mass.
        if (inside) point = com;
    } else {
        point = com;
        // Without a measurable surface the distance runs to the centre of mass. It has not been
        // checked against the radius yet, which is why the next test is needed.
        distance = Vec3::Distance(centre, com);
    }
    if (radius > 0 && distance > radius) return;
    // Falls off linearly to 0 at the radius: force 100 with radius 10 at distance 4 gives 100 * (1
    // - 0.4) = 60. Past the radius the factor would turn negative and pull.
    float magnitude = radius > 0 ? force * (1.0f - distance / radius) : force;
    // Lowering the origin tilts the push upwards without touching the falloff. A point 2 to the
    // side at equal height, with a modifier of 2, is pushed at 45 degrees.
    Vec3 from = centre - Vec3{0, upwardsModifier, 0};
    Vec3 direction = (point - from).Normalized();
    // A point that coincides with the lowered origin has no direction, and the body is left alone.
    if (direction.SqrMagnitude() == 0 || magnitude == 0) return;
    AddForceAtPosition(direction * magnitude, point, mode);
}

void RigidBody::SetSleepThresholds(float linear, float angular) {
    sleepLinear_ = linear < 0 ? 0 : linear;
    sleepAngular_ = angular < 0 ? 0 : angular;
    if (PhysicsBackend* p = Backend(); p && Record()) p->SetSleepThresholds(*this, sleepLinear_, sleepAngular_);
}

void RigidBody::SetFrictionAxes(Vec3 scale) {
    // Limits each axis to 0..1: 2.5 becomes 1, while negative values, NaN and infinity all become
    // 0.
    auto clamp = [](float f) { return std::isfinite(f) && f > 0 ? std::min(f, 1.0f) : 0.0f; };
    frictionAxes_ = {clamp(scale.x), clamp(scale.y), clamp(scale.z)};
    if (PhysicsBackend* p = Backend(); p && Record()) p->SetFrictionAxes(*this, frictionAxes_);
}

void RigidBody::SetSweeps(bool sweeps) {
    if (sweeps == sweeps_) return;
    sweeps_ = sweeps;
    if (PhysicsBackend* p = Backend(); p && Record()) p->SetSweeps(*this, sweeps);
}

void RigidBody::WakeUp() {
    if (PhysicsBackend* p = Backend(); p && Record()) p->WakeUp(*this);
}

// Without a backend or a record the body counts as awake.
bool RigidBody::IsSleeping() const {
    PhysicsBackend* p = Backend();
    return p && Record() && p->IsSleeping(*this);
}

// No record is asked for here, because this call is what introduces the body to the backend.
// RefreshActive runs it before OnActivated, so the backend hears of a body before it hears that it
// is active.
void RigidBody::OnCreated() {
    if (PhysicsBackend* p = Backend()) p->BodyCreated(*this);
}
void RigidBody::OnActivated() {
    if (PhysicsBackend* p = Backend()) p->BodyActive(*this, true);
}
void RigidBody::OnDeactivated() {
    if (PhysicsBackend* p = Backend()) p->BodyActive(*this, false);
}
void RigidBody::OnDestroyed() {
    if (PhysicsBackend* p = Backend()) p->BodyGone(*this);
}

// Hands the members straight to the visitor, past the setters: a value written this way gets none
// of their checks and sends no notice to the backend. The strings are the names the fields go by
// in data, so renaming one breaks what was saved under it.
void RigidBody::VisitFields(FieldVisitor& v) {
    v.Field("mass", mass_);
    v.Field("isKinematic", isKinematic_);
    v.Field("drag", drag_);
    v.Field("angularDrag", angularDrag_);
    v.Field("useGravity", useGravity_);
    v.Field("automaticCenterOfMass", automaticCenterOfMass_);
    v.Field("centerOfMass", centerOfMass_);
    v.Field("sleepLinearThreshold", sleepLinear_);
    v.Field("sleepAngularThreshold", sleepAngular_);
    v.Field("maxAngularVelocity", maxAngularVelocity_);
}

// ---- colliders ----

Collider::~Collider() {
    // As with bodies, covers a collider that goes while the backend still has a record for it.
    if (PhysicsBackend* p = Backend(); p && Record()) p->ColliderGone(*this);
}

// Searched anew on each call, so the answer follows reparenting and added or removed bodies.
RigidBody* Collider::AttachedRigidBody() const { return GetObject().GetComponentInParent<RigidBody>(); }

void Collider::OnCreated() {
    if (PhysicsBackend* p = Backend()) p->ColliderCreated(*this);
}
void Collider::OnActivated() {
    if (PhysicsBackend* p = Backend()) p->ColliderActive(*this, true);
}
void Collider::OnDeactivated() {
    if (PhysicsBackend* p = Backend()) p->ColliderActive(*this, false);
}
void Collider::OnDestroyed() {
    if (PhysicsBackend* p = Backend()) p->ColliderGone(*this);
}

// The material is flattened into two plain fields. The derived colliders call this first, which
// puts the shared fields ahead of their own.
void Collider::VisitFields(FieldVisitor& v) {
    v.Field("isTrigger", isTrigger);
    v.Field("friction", material.friction);
    v.Field("bounciness", material.bounciness);
}

void BoxCollider::VisitFields(FieldVisitor& v) {
    Collider::VisitFields(v);
    v.Field("center", center);
    v.Field("size", size);
}

void SphereCollider::VisitFields(FieldVisitor& v) {
    Collider::VisitFields(v);
    v.Field("center", center);
    v.Field("radius", radius);
}

void CapsuleCollider::VisitFields(FieldVisitor& v) {
    Collider::VisitFields(v);
    v.Field("center", center);
    v.Field("radius", radius);
    v.Field("height", height);
    v.Field("direction", direction);
}

void MeshCollider::VisitFields(FieldVisitor& v) {
    Collider::VisitFields(v);
    v.Field("convex", convex);
    v.Field("mesh", mesh);
    v.Field("vertices", vertices);
    v.Field("triangles", triangles);
}

// Replaces the collider's vertices and triangles with those of the file. On failure it logs,
// returns false and leaves both lists as they were.
bool MeshCollider::LoadMesh() {
    std::string error;
    const MeshFile* file = MeshFiles::Load(mesh, error);
    if (!file) {
        // The one error that already reads as a verb phrase is used as it is; others get "is not
        // usable: " in front, so both make a whole sentence.
        Log::Error("MeshCollider on " + Log::Quote(GetObject().Name()) + ": mesh file " + Log::Quote(mesh) + " " +
                   (error == "cannot be read" ? error : "is not usable: " + error));
        return false;
    }
    // Copied, because the loaded file is shared by all who use that path. An empty triangle list
    // stays empty, which stands for a convex hull of the vertices.
    vertices = file->positions;
    triangles.assign(file->triangles.begin(), file->triangles.end());
    return true;
}

// ---- joints ----

Joint::~Joint() {
    if (PhysicsBackend* p = Backend(); p && Record()) p->JointGone(*this);
}

// SetEnabled runs no hook, so the backend has to be told separately that the joint no longer acts.
// A second call does nothing.
void Joint::Break() {
    if (IsBroken()) return;
    state_.value.broken = true;
    if (PhysicsBackend* p = Backend(); p && Record()) p->JointActive(*this, false);
    SetEnabled(false);
}

void Joint::OnCreated() {
    if (PhysicsBackend* p = Backend()) p->JointCreated(*this);
}
void Joint::OnActivated() {
    if (PhysicsBackend* p = Backend()) p->JointActive(*this, true);
}
void Joint::OnDeactivated() {
    if (PhysicsBackend* p = Backend()) p->JointActive(*this, false);
}
void Joint::OnDestroyed() {
    if (PhysicsBackend* p = Backend()) p->JointGone(*this);
}

void Joint::VisitFields(FieldVisitor& v) {
    v.Field("connectedBody", connectedBody);
    v.Field("breakForce", breakForce);
    v.Field("breakTorque", breakTorque);
}

void CharacterJoint::VisitFields(FieldVisitor& v) {
    Joint::VisitFields(v);
    v.Field("anchor", anchor);
    v.Field("axis", axis);
    v.Field("swingAxis", swingAxis);
    v.Field("lowTwistLimit", lowTwistLimit);
    v.Field("highTwistLimit", highTwistLimit);
    v.Field("swing1Limit", swing1Limit);
    v.Field("swing2Limit", swing2Limit);
}

void HingeJoint::VisitFields(FieldVisitor& v) {
    Joint::VisitFields(v);
    v.Field("anchor", anchor);
    v.Field("axis", axis);
    v.Field("useLimits", useLimits);
    v.Field("minLimit", minLimit);
    v.Field("maxLimit", maxLimit);
}

// ---- world settings and queries ----

namespace Physics {

int OverlapSphere(Vec3 centre, float radius, LayerMask mask, std::vector<Collider*>& out) {
    PhysicsBackend* p = Backend();
    // Without a backend the count is 0 and the output list is left untouched.
    return p ? p->OverlapSphere(centre, radius, mask, out) : 0;
}

void SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Error("Physics::SetLayerCollision: layers " + std::to_string(a) + " and " + std::to_string(b) +
                   " must be 0..31; ignored");
        return;
    }
    uint32_t* rows = TheSettings().rows;
    if (collide) {
        // Both rows are written to keep the matrix symmetric: for layers 3 and 5, rows[3] gets bit
        // 5 (0x20) and rows[5] gets bit 3 (0x8). The unsigned 1u keeps the shift valid for layer
        // 31.
        rows[a] |= 1u << b;
        rows[b] |= 1u << a;
    } else {
        rows[a] &= ~(1u << b);
        rows[b] &= ~(1u << a);
    }
}

bool GetLayerCollision(int a, int b) { return PhysicsSettings::LayersCollide(a, b); }
Vec3 Gravity() { return TheSettings().gravity; }
// Only stores the value, for the whole process; it holds until the next call or
// PhysicsSettings::Reset.
void SetGravity(Vec3 gravity) { TheSettings().gravity = gravity; }

}  // namespace Physics

// Has to run before objects are given these components by name, since Object::AddComponent returns
// nullptr for a name the registry does not know. The bases Collider and Joint are not registered,
// so they cannot be added by name.
void RegisterPhysicsComponents() {
    RegisterComponent<RigidBody>("RigidBody");
    RegisterComponent<BoxCollider>("BoxCollider");
    RegisterComponent<SphereCollider>("SphereCollider");
    RegisterComponent<CapsuleCollider>("CapsuleCollider");
    RegisterComponent<MeshCollider>("MeshCollider");
    RegisterComponent<FixedJoint>("FixedJoint");
    RegisterComponent<CharacterJoint>("CharacterJoint");
    RegisterComponent<HingeJoint>("HingeJoint");
}

}  // namespace kovra
