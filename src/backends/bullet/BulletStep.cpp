// One fixed step: follow moved objects, apply the step's requests by the engine's rules
// (pre-tick), step Bullet once, write dynamic bodies back, test joint breaks, then hand this
// step's touching pairs to the engine's contact tracker and deliver the beginnings in pair order. Nothing here
// allocates once the vectors have grown.
#include <algorithm>
#include <cmath>

#include "backends/bullet/BulletPhysics.h"
#include "backends/bullet/BulletRecords.h"
#include "engine/PhysicsRules.h"
#include "engine/TransformStamps.h"

namespace kovra {
namespace {

bool Moved(Vec3 p, Quat q, Vec3 lastP, Quat lastQ) {
    float tol = 1e-5f * (1.0f + std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z));
    if ((p - lastP).SqrMagnitude() > tol * tol) return true;
    // A rotation composed through the hierarchy differs from the one written in its last bits (a
    // dot product one step below 1 is 6e-8 off): only a turn of more than about 0.15 degrees is
    // game code placing the object, or every such rounding would wake and place the body anew.
    float dot = q.x * lastQ.x + q.y * lastQ.y + q.z * lastQ.z + q.w * lastQ.w;
    return 1.0f - std::fabs(dot) > 1e-6f;
}

btTransform BodyTransform(Vec3 p, Quat q, Vec3 com) { return btTransform(ToBt(q), ToBt(p + q * com)); }

// The body took the object's world pose.
void Follow(BodyRecord& r, Vec3 p, Quat q) {
    r.lastPosition = p;
    r.lastRotation = q;
    r.lastIsObjectPose = true;
    r.hasLast = true;
}

const btVector3& PreVelocity(const BodyRecord& r) { return r.owner ? r.owner->preVelocity : r.preVelocity; }

void Receivers(const BodyRecord& r, Collider* own, Object* out[2]) {
    out[0] = r.object;
    out[1] = nullptr;
    if (own && &own->GetObject() != r.object) out[1] = &own->GetObject();
}

}  // namespace

void BulletPhysics::FixedStep(float dt) {
    if (!(dt > 0)) return;
    Flush();
    stepDt_ = dt;
    SyncBeforeStep();
    for (JointRecord* j : breakable_) {
        // A threshold of zero gives way at once, before this step's solve (any load exceeds it).
        if (j->inWorld && j->joint && j->constraint->isEnabled() && PhysicsRules::BreaksBeforeSolve(*j->joint))
            BreakJoint(*j);
        j->feedback = btJointFeedback{};
    }
    world_->stepSimulation(dt, 0, dt);
    WriteBack();
    CheckJointBreaks(dt);
    CollectPairs();
    DeliverEvents();
}

void BulletPhysics::SyncBeforeStep() {
    FollowMovedStatics();
    bool reparented = false;
    for (BodyRecord* r : bodies_) reparented |= r->object->Parent() != r->parent;
    if (reparented) SortBodies();
    for (BodyRecord* r : bodies_) {
        Object& obj = *r->object;
        // Nothing placed the object, nor anything above it, since body and object last agreed:
        // no walk up the hierarchy, and a dynamic body is where its object is.
        bool unchanged = r->hasLast && !TransformStamps::ChangedSince(obj, r->agreedStamp);
        btRigidBody& rb = *r->rb;
        if (r->kind == BodyKind::Kinematic) {
            Vec3 p = r->lastPosition;
            Quat q = r->lastRotation;
            if (!unchanged || !r->lastIsObjectPose) obj.GetWorldPose(p, q);
            // Bullet derives the kinematic velocity from the change since the last step.
            rb.setWorldTransform(BodyTransform(p, q, r->comOffset));
            if (!r->hasLast) rb.setInterpolationWorldTransform(rb.getWorldTransform());
            r->preVelocity = rb.getLinearVelocity();
            Follow(*r, p, q);
        } else if (!unchanged) {
            Vec3 p;
            Quat q;
            obj.GetWorldPose(p, q);
            if (!r->hasLast || Moved(p, q, r->lastPosition, r->lastRotation)) {
                // Game code placed the object: the body follows.
                btTransform t = BodyTransform(p, q, r->comOffset);
                rb.setWorldTransform(t);
                rb.setInterpolationWorldTransform(t);
                rb.activate(true);
                Follow(*r, p, q);
            }
        }
        r->agreedStamp = TransformStamps::Now();
    }
    for (BodyRecord* px : proxies_) px->co->setWorldTransform(px->owner->rb->getWorldTransform() * px->localPose);
}

void BulletPhysics::PreTick(btDynamicsWorld* world, float dt) {
    static_cast<BulletPhysics*>(world->getWorldUserInfo())->ApplyRequests(dt);
}

void BulletPhysics::ApplyRequests(float dt) {
    for (BodyRecord* r : bodies_) {
        RigidBody& body = *r->body;
        btRigidBody& rb = *r->rb;
        if (r->kind != BodyKind::Dynamic) {
            PhysicsRules::DropRequests(body);
            continue;
        }
        if (r->released) {
            // Game code let go of a body it held still (a level's props at the launch). Unless
            // something pushes it now or a joint holds it (whose load game code reads), it lies
            // where it was put: its rest counts as already long enough, so it sleeps after this
            // step if the step leaves it at rest. One that falls or is pushed moves and waits the
            // whole time, as any body does. Without this every prop of a level stays awake and
            // solved for the first two seconds of a run.
            r->released = false;
            r->lastVelocity = r->lastAngularVelocity = {};
            if (!PhysicsRules::HasRequests(body) && !Jointed(*r)) rb.setDeactivationTime(gDeactivationTime);
        }
        if (!rb.isActive()) {
            r->awakeBeforeStep = false;
            r->pushedThisStep = false;
            r->preVelocity.setZero();
            r->lastVelocity = r->lastAngularVelocity = {};
            if (!PhysicsRules::HasRequests(body)) continue;
            rb.activate(true);
        }
        r->awakeBeforeStep = true;
        r->pushedThisStep = PhysicsRules::HasRequests(body);
        r->preVelocity = rb.getLinearVelocity();
        Vec3 v = FromBt(rb.getLinearVelocity());
        Vec3 w = FromBt(rb.getAngularVelocity());
        const btMatrix3x3& inertia = rb.getInvInertiaTensorWorld();
        PhysicsRules::InverseInertia inverse{{FromBt(inertia[0]), FromBt(inertia[1]), FromBt(inertia[2])}};
        PhysicsRules::ApplyRequests(body, rb.getInvMass(), inverse, dt, v, w);
        rb.setLinearVelocity(ToBt(v));
        rb.setAngularVelocity(ToBt(w));
    }
}

bool BulletPhysics::Jointed(const BodyRecord& r) const {
    for (const JointRecord* j : breakable_)
        if (j->constraint->isEnabled() && (j->a == &r || j->b == &r)) return true;
    return false;
}

void BulletPhysics::CapAngularSpeeds() {
    for (BodyRecord* r : bodies_) {
        if (r->kind != BodyKind::Dynamic || !r->rb->isActive()) continue;
        Vec3 v = FromBt(r->rb->getLinearVelocity());
        Vec3 w = PhysicsRules::CapSpin(*r->body, FromBt(r->rb->getAngularVelocity()));
        if (!r->pushedThisStep) PhysicsRules::Settle(v, w, r->lastVelocity, r->lastAngularVelocity);
        r->lastVelocity = v;
        r->lastAngularVelocity = w;
        r->rb->setLinearVelocity(ToBt(v));
        r->rb->setAngularVelocity(ToBt(w));
    }
}

void BulletPhysics::WriteBack() {
    // Parents before children (bodies_ is sorted by depth), so each body's write is final. The
    // parent's placement is taken once for siblings: nothing written later in the pass moves it
    // (only deeper bodies follow, and none of them is its ancestor).
    const Object* parent = nullptr;
    Vec3 parentPosition, parentScale;
    Quat parentInverse;
    for (BodyRecord* r : bodies_) {
        r->written = false;
        if (r->kind != BodyKind::Dynamic) continue;
        const btRigidBody& rb = *r->rb;
        // A sleeping body keeps its place in the world when the body it hangs under moved in
        // this step (a rider lying on the road while its truck drives on): left alone, it would
        // follow the truck as if game code had placed it.
        if (!r->awakeBeforeStep && !rb.isActive() && !(r->carrier && r->carrier->written)) continue;
        r->written = true;
        const btTransform& t = rb.getWorldTransform();
        Quat q = FromBt(t.getRotation());
        Vec3 p = FromBt(t.getOrigin()) - q * r->comOffset;
        Object& obj = *r->object;
        if (const Object* up = obj.Parent()) {
            if (up != parent) {
                parent = up;
                Quat pr;
                up->GetWorldPose(parentPosition, pr, &parentScale);
                parentInverse = pr.Inverse();
            }
            obj.SetLocalPosition(SafeDivide(parentInverse * (p - parentPosition), parentScale));
            obj.SetLocalRotation(parentInverse * q);
        } else {
            obj.SetLocalPosition(p);
            obj.SetLocalRotation(q);
        }
        r->lastPosition = p;
        r->lastRotation = q;
        r->lastIsObjectPose = false;
        r->agreedStamp = TransformStamps::Now();
    }
}

void BulletPhysics::CheckJointBreaks(float) {
    for (JointRecord* j : breakable_) {
        if (!j->inWorld || !j->joint || !j->constraint->isEnabled()) continue;
        Joint& joint = *j->joint;
        Vec3 force = FromBt(j->feedback.m_appliedForceBodyA);
        Vec3 torque = FromBt(j->feedback.m_appliedTorqueBodyA);
        PhysicsAccess::SetFeedback(joint, force, torque);
        if (PhysicsRules::BreaksUnder(joint, force, torque)) BreakJoint(*j);
    }
}

void BulletPhysics::BreakJoint(JointRecord& j) {
    RemoveJoint(j);
    j.wantInWorld = false;
    dirty_ = true;
    PhysicsAccess::MarkBroken(*j.joint);
    j.joint->SetEnabled(false);
}

void BulletPhysics::CollectPairs() {
    pairs_.clear();
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        auto* a = static_cast<const BodyRecord*>(m->getBody0()->getUserPointer());
        auto* b = static_cast<const BodyRecord*>(m->getBody1()->getUserPointer());
        if (!a || !b) continue;
        bool flipped = a->id > b->id;
        TouchKey key = ContactTracker::MakeKey(a->id, b->id);
        if (a->trigger || b->trigger) {
            // Entries are per collider pair: a compound gives one manifold per touching child.
            const btManifoldPoint& pt = m->getContactPoint(0);
            uint32_t ia = a->compound ? static_cast<uint32_t>(pt.m_index0) & 0xffffu : 0;
            uint32_t ib = b->compound ? static_cast<uint32_t>(pt.m_index1) & 0xffffu : 0;
            key.parts = flipped ? (ib << 16) | ia : (ia << 16) | ib;
        }
        pairs_.push_back({key, static_cast<uint32_t>(i), m, flipped});
    }
    std::sort(pairs_.begin(), pairs_.end(),
              [](const Pair& x, const Pair& y) { return x.key == y.key ? x.order < y.order : x.key < y.key; });
    // One key per touching pair (a pair may have several manifolds); the tracker says which begin.
    touchKeys_.clear();
    touchFirst_.clear();
    for (size_t i = 0; i < pairs_.size(); ++i) {
        if (i > 0 && pairs_[i].key == pairs_[i - 1].key) continue;
        touchKeys_.push_back({pairs_[i].key, ClosingSpeed(pairs_[i])});
        touchFirst_.push_back(i);
    }
    touchFirst_.push_back(pairs_.size());
    tracker_.Step(touchKeys_, began_);
    events_.clear();
    for (size_t k = 0; k < touchKeys_.size(); ++k)
        if (began_[k] != ContactTracker::Begin::None)
            BuildEvent(touchFirst_[k], touchFirst_[k + 1], began_[k] == ContactTracker::Begin::Hit);
}

float BulletPhysics::ClosingSpeed(const Pair& pair) const {
    auto* m = static_cast<const btPersistentManifold*>(pair.manifold);
    auto* r0 = static_cast<const BodyRecord*>(m->getBody0()->getUserPointer());
    auto* r1 = static_cast<const BodyRecord*>(m->getBody1()->getUserPointer());
    // Bullet's normal points from body1 toward body0: body0 closes when it moves against it.
    return -(PreVelocity(*r0) - PreVelocity(*r1)).dot(m->getContactPoint(0).m_normalWorldOnB);
}

void BulletPhysics::BuildEvent(size_t first, size_t last, bool impact) {
    const Pair& head = pairs_[first];
    auto* m0 = static_cast<const btPersistentManifold*>(head.manifold);
    auto* r0 = static_cast<const BodyRecord*>(m0->getBody0()->getUserPointer());
    auto* r1 = static_cast<const BodyRecord*>(m0->getBody1()->getUserPointer());
    const BodyRecord& a = head.flipped ? *r1 : *r0;
    const BodyRecord& b = head.flipped ? *r0 : *r1;

    events_.emplace_back();
    ContactEvent& ev = events_.back();
    ev.trigger = a.trigger || b.trigger;
    ev.forA = Collision{};
    ev.forB = Collision{};
    btVector3 impulseOnA(0, 0, 0);
    bool haveColliders = false;
    for (size_t i = first; i < last; ++i) {
        auto* m = static_cast<const btPersistentManifold*>(pairs_[i].manifold);
        bool flipped = pairs_[i].flipped;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Bullet's normal points from body1 toward body0.
            btVector3 towardA = flipped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            impulseOnA += towardA * pt.getAppliedImpulse();
            if (!haveColliders) {
                ev.colliderA = PartCollider(a, flipped ? pt.m_index1 : pt.m_index0);
                ev.colliderB = PartCollider(b, flipped ? pt.m_index0 : pt.m_index1);
                haveColliders = true;
            }
            if (ev.forA.contactCount < Collision::MAX_CONTACTS) {
                Vec3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                ev.forA.contacts[ev.forA.contactCount++] = {point, FromBt(towardA)};
                ev.forB.contacts[ev.forB.contactCount++] = {point, FromBt(-towardA)};
            }
        }
    }
    Vec3 relative = FromBt(PreVelocity(a) - PreVelocity(b));
    ev.forA.collider = ev.colliderB;
    ev.forA.object = b.object;
    ev.forA.rigidbody = b.body;
    ev.forA.impulse = FromBt(impulseOnA);
    ev.forA.relativeVelocity = relative;
    ev.forA.impact = impact;
    ev.forB.collider = ev.colliderA;
    ev.forB.object = a.object;
    ev.forB.rigidbody = a.body;
    ev.forB.impulse = -FromBt(impulseOnA);
    ev.forB.relativeVelocity = -relative;
    ev.forB.impact = impact;
    Receivers(a, ev.colliderA, ev.receiversA);
    Receivers(b, ev.colliderB, ev.receiversB);
}

void BulletPhysics::DeliverEvents() {
    // Index loop: a hook may make or remove bodies, which never touches events_.
    for (size_t i = 0; i < events_.size(); ++i) {
        const ContactEvent& ev = events_[i];
        for (int side = 0; side < 2; ++side) {
            Object* const* receivers = side == 0 ? ev.receiversA : ev.receiversB;
            Collider* other = side == 0 ? ev.colliderB : ev.colliderA;
            const Collision& collision = side == 0 ? ev.forA : ev.forB;
            if (!other) continue;
            for (int k = 0; k < 2; ++k) {
                Object* o = receivers[k];
                if (!o || !o->ActiveInHierarchy()) continue;
                if (ev.trigger) Dispatch::TriggerEnter(*o, *other);
                else Dispatch::ContactBegin(*o, collision);
            }
        }
    }
}

}  // namespace kovra
