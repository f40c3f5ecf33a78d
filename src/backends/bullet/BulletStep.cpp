// One fixed step: follow moved objects, apply the step's requests with the game's gravity and
// drag rules (pre-tick), step Bullet once, write dynamic bodies back, test joint breaks, then find
// contact and trigger beginnings by diffing this step's touching pairs against the last step's and
// deliver them in pair order. Nothing here allocates once the vectors have grown.
#include <algorithm>
#include <cmath>

#include "backends/bullet/BulletPhysics.h"
#include "backends/bullet/BulletRecords.h"
#include "engine/PhysicsSettings.h"
#include "platform/log.h"

namespace kovra {
namespace {

bool Moved(Vec3 p, Quat q, Vec3 lastP, Quat lastQ) {
    float tol = 1e-5f * (1.0f + std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z));
    if ((p - lastP).SqrMagnitude() > tol * tol) return true;
    float dot = q.x * lastQ.x + q.y * lastQ.y + q.z * lastQ.z + q.w * lastQ.w;
    return 1.0f - std::fabs(dot) > 1e-9f;
}

btTransform BodyTransform(Vec3 p, Quat q, Vec3 com) { return btTransform(ToBt(q), ToBt(p + q * com)); }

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
        if (j->inWorld && j->joint && j->constraint->isEnabled() &&
            (j->joint->breakForce <= 0 || j->joint->breakTorque <= 0))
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
        Vec3 p;
        Quat q;
        obj.GetWorldPose(p, q);
        btRigidBody& rb = *r->rb;
        if (r->kind == BodyKind::Kinematic) {
            // Bullet derives the kinematic velocity from the change since the last step.
            rb.setWorldTransform(BodyTransform(p, q, r->comOffset));
            if (!r->hasLast) rb.setInterpolationWorldTransform(rb.getWorldTransform());
            r->preVelocity = rb.getLinearVelocity();
            r->lastPosition = p;
            r->lastRotation = q;
            r->hasLast = true;
        } else if (!r->hasLast || Moved(p, q, r->lastPosition, r->lastRotation)) {
            // Game code placed the object: the body follows.
            btTransform t = BodyTransform(p, q, r->comOffset);
            rb.setWorldTransform(t);
            rb.setInterpolationWorldTransform(t);
            rb.activate(true);
            r->lastPosition = p;
            r->lastRotation = q;
            r->hasLast = true;
        }
    }
    for (BodyRecord* px : proxies_) px->co->setWorldTransform(px->owner->rb->getWorldTransform() * px->localPose);
}

void BulletPhysics::PreTick(btDynamicsWorld* world, float dt) {
    static_cast<BulletPhysics*>(world->getWorldUserInfo())->ApplyRequests(dt);
}

void BulletPhysics::ApplyRequests(float dt) {
    const btVector3 gravity = ToBt(PhysicsSettings::Gravity());
    for (BodyRecord* r : bodies_) {
        RigidBody& body = *r->body;
        auto& req = PhysicsAccess::Requests(body);
        btRigidBody& rb = *r->rb;
        if (r->kind != BodyKind::Dynamic) {
            req = {};  // forces do not move kinematic bodies
            continue;
        }
        if (!rb.isActive()) {
            r->awakeBeforeStep = false;
            r->preVelocity.setZero();
            if (!req.any) continue;
            rb.activate(true);
        }
        r->awakeBeforeStep = true;
        btVector3 v = rb.getLinearVelocity();
        btVector3 w = rb.getAngularVelocity();
        r->preVelocity = v;
        if (req.any) {
            float invMass = rb.getInvMass();
            v += ToBt(req.force) * (dt * invMass) + ToBt(req.acceleration) * dt + ToBt(req.impulse) * invMass +
                 ToBt(req.velocityChange);
            const btMatrix3x3& invInertia = rb.getInvInertiaTensorWorld();
            w += invInertia * (ToBt(req.torque) * dt + ToBt(req.angularImpulse)) + ToBt(req.angularAcceleration) * dt +
                 ToBt(req.angularVelocityChange);
            req = {};
        }
        if (body.UseGravity()) v += gravity * dt;
        v *= std::max(0.0f, 1.0f - body.Drag() * dt);
        w *= std::max(0.0f, 1.0f - body.AngularDrag() * dt);
        rb.setLinearVelocity(v);
        rb.setAngularVelocity(w);
    }
}

void BulletPhysics::CapAngularSpeeds() {
    // Called between the solve and the integration of positions: joints and contacts can spin a
    // light bone far past its cap inside the solver, so the cap acts on what the solver produced.
    for (BodyRecord* r : bodies_) {
        if (r->kind != BodyKind::Dynamic || !r->rb->isActive()) continue;
        float maxW = r->body->MaxAngularVelocity();
        btVector3 w = r->rb->getAngularVelocity();
        float w2 = w.length2();
        if (maxW > 0 && w2 > maxW * maxW) r->rb->setAngularVelocity(w * (maxW / std::sqrt(w2)));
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
        if (r->kind != BodyKind::Dynamic) continue;
        const btRigidBody& rb = *r->rb;
        if (!r->awakeBeforeStep && !rb.isActive()) continue;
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
    }
}

void BulletPhysics::CheckJointBreaks(float) {
    for (JointRecord* j : breakable_) {
        if (!j->inWorld || !j->joint || !j->constraint->isEnabled()) continue;
        Joint& joint = *j->joint;
        Vec3 force = FromBt(j->feedback.m_appliedForceBodyA);
        Vec3 torque = FromBt(j->feedback.m_appliedTorqueBodyA);
        PhysicsAccess::SetFeedback(joint, force, torque);
        if (force.Magnitude() > joint.breakForce || torque.Magnitude() > joint.breakTorque) {
            Log::Info(joint.Type().name + " on '" + joint.GetObject().Name() + "' broke: force " +
                      FormatFloat(force.Magnitude()) + " (limit " + FormatFloat(joint.breakForce) + "), torque " +
                      FormatFloat(torque.Magnitude()) + " (limit " + FormatFloat(joint.breakTorque) + ")");
            BreakJoint(*j);
        }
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
    ++stepCount_;
    pairs_.clear();
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        auto* a = static_cast<const BodyRecord*>(m->getBody0()->getUserPointer());
        auto* b = static_cast<const BodyRecord*>(m->getBody1()->getUserPointer());
        if (!a || !b) continue;
        bool flipped = a->id > b->id;
        uint64_t lo = flipped ? b->id : a->id, hi = flipped ? a->id : b->id;
        TouchKey key{(lo << 32) | hi, 0};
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
    // Merge this step's touches with the recent ones (both sorted): a touch is new unless its
    // pair touched within the grace; recent touches stay remembered until the grace runs out.
    currentTouches_.clear();
    events_.clear();
    size_t prev = 0;
    auto keepRecent = [&](const TouchKey* upTo) {
        for (; prev < previousTouches_.size() && (!upTo || previousTouches_[prev].key < *upTo); ++prev)
            if (stepCount_ - previousTouches_[prev].step <= CONTACT_GRACE_STEPS)
                currentTouches_.push_back(previousTouches_[prev]);
    };
    for (size_t i = 0; i < pairs_.size();) {
        size_t end = i + 1;
        while (end < pairs_.size() && pairs_[end].key == pairs_[i].key) ++end;
        const TouchKey& key = pairs_[i].key;
        keepRecent(&key);
        bool known = prev < previousTouches_.size() && previousTouches_[prev].key == key;
        if (known) ++prev;
        else BuildEvent(i, end);
        currentTouches_.push_back({key, stepCount_});
        i = end;
    }
    keepRecent(nullptr);
    std::swap(previousTouches_, currentTouches_);
}

void BulletPhysics::BuildEvent(size_t first, size_t last) {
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
    ev.forB.collider = ev.colliderA;
    ev.forB.object = a.object;
    ev.forB.rigidbody = a.body;
    ev.forB.impulse = -FromBt(impulseOnA);
    ev.forB.relativeVelocity = -relative;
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
