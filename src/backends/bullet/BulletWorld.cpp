// World set-up and the structural side of the backend: records, building bodies and static
// colliders, adding and removing them, and the queue of changes applied by Flush.
#include <algorithm>
#include <cmath>
#include <string>

#include <LinearMath/btPoolAllocator.h>

#include "backends/bullet/BulletJoints.h"
#include "backends/bullet/BulletPairCache.h"
#include "backends/bullet/BulletPhysics.h"
#include "backends/bullet/BulletRecords.h"
#include "backends/bullet/BulletShapes.h"
#include "engine/PhysicsRules.h"
#include "platform/debug.h"
#include "platform/log.h"

namespace kovra {
namespace {

btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return PhysicsRules::CombinedFriction({a->getFriction(), 0}, {b->getFriction(), 0});
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return PhysicsRules::CombinedBounce({0, a->getRestitution()}, {0, b->getRestitution()});
}

// Only a body of one collider can roll (a vehicle's wheels are fixed to its body): contacts of
// bodies made of several colliders get no rolling constraints to solve.
btScalar RollingResistance(const btCollisionObject* a, const btCollisionObject* b) {
    auto* ra = static_cast<const BodyRecord*>(a->getUserPointer());
    auto* rb = static_cast<const BodyRecord*>(b->getUserPointer());
    if ((ra && ra->compound) || (rb && rb->compound)) return 0;
    return PhysicsRules::ROLLING_RESISTANCE;
}

// Bodies made of several colliders take their material per touching child: Bullet gives a body
// one friction and bounce, so the combined values are set on each new or refreshed point instead.
const PhysicsMaterial* MaterialOf(const btCollisionObjectWrapper* w, int index) {
    auto* r = static_cast<const BodyRecord*>(w->getCollisionObject()->getUserPointer());
    const Collider* c = r ? PartCollider(*r, index) : nullptr;
    return c ? &c->material : nullptr;
}
bool PairMaterial(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int index0,
                  const btCollisionObjectWrapper* w1, int, int index1) {
    const PhysicsMaterial* m0 = MaterialOf(w0, index0);
    const PhysicsMaterial* m1 = MaterialOf(w1, index1);
    if (m0 && m1) {
        point.m_combinedFriction = PhysicsRules::CombinedFriction(*m0, *m1);
        point.m_combinedRestitution = PhysicsRules::CombinedBounce(*m0, *m1);
    }
    return false;
}

// Bullet's world with the angular speed cap applied to the solved velocities, before they move
// the bodies.
class CappedSpinWorld : public btDiscreteDynamicsWorld {
public:
    CappedSpinWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
                    BulletPhysics& owner)
        : btDiscreteDynamicsWorld(d, b, s, c), owner_(owner) {}
    // Bullet's own destructor leaves the last step's swept (predictive) contacts taken from the
    // dispatcher's pool; the pool outlives the world here, so they go back.
    ~CappedSpinWorld() override { releasePredictiveContacts(); }

protected:
    void integrateTransforms(btScalar timeStep) override {
        owner_.CapAngularSpeeds();
        owner_.SetSweeping(true);
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
        owner_.SetSweeping(false);
    }

private:
    BulletPhysics& owner_;
};

// Bullet's solver without the contact rows that cannot act. Rolling resistance makes Bullet add,
// for every contact point, a row against spinning about the normal as well as the two against
// rolling; with no spinning friction (none of our materials has any) that row's limits are zero,
// so solving it ten times a step changes nothing yet costs what a row that acts costs. The rows
// left keep their order, so every body moves exactly as before.
class LeanSolver : public btSequentialImpulseConstraintSolver {
protected:
    void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override {
        btSequentialImpulseConstraintSolver::convertContacts(manifolds, count, info);
        btConstraintArray& rows = m_tmpSolverContactRollingFrictionConstraintPool;
        int kept = 0;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].m_friction == 0) continue;
            if (kept != i) rows[kept] = rows[i];
            ++kept;
        }
        rows.resizeNoInitialize(kept);
    }
};

int LayerOf(const BodyRecord& r) {
    // A trigger proxy's object is the body's, while its collider may sit on a child with another
    // layer, so the collider is asked first. A body's own record has no collider and goes by the
    // layer of the body's object.
    if (r.collider) return r.collider->GetObject().Layer();
    return r.object ? r.object->Layer() : 0;
}

PhysicsRules::PairSide SideOf(const BodyRecord& r) {
    return {r.kind, r.trigger, !r.noSolid, LayerOf(r), r.owner ? r.owner : &r};
}

bool ShouldPair(const BodyRecord& a, const BodyRecord& b) {
    return a.alive && b.alive && PhysicsRules::ShouldPair(SideOf(a), SideOf(b));
}

// A dynamic body that sweeps its motion against tunnelling (see BuildBody).
bool Sweeps(const BodyRecord& r) { return r.rb && r.kind == BodyKind::Dynamic && r.rb->getCcdMotionThreshold() > 0; }

// Whether the pair of these two proxies already has contact points this step.
bool Touching(btOverlappingPairCache& pairs, btBroadphaseProxy* p0, btBroadphaseProxy* p1, btManifoldArray& scratch) {
    btBroadphasePair* pair = pairs.findPair(p0, p1);
    if (!pair || !pair->m_algorithm) return false;
    scratch.resize(0);
    pair->m_algorithm->getAllContactManifolds(scratch);
    for (int i = 0; i < scratch.size(); ++i)
        if (scratch[i]->getNumContacts() > 0) return true;
    return false;
}

struct PairFilter : btOverlapFilterCallback {
    PairFilter(const bool& sweeping, btOverlappingPairCache& pairs) : sweeping_(sweeping), pairs_(pairs) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const BodyRecord*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        auto* b = static_cast<const BodyRecord*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        if (!a || !b || !ShouldPair(*a, *b)) return false;
        if (!sweeping_ || a->kind != BodyKind::Dynamic || b->kind != BodyKind::Dynamic) return true;
        // A sweep does not stop at a moving body: Bullet holds the other body where it was, so
        // a body against one would find it at the start of its sweep, step after step, and stand
        // still in the air while its joints stretch. That holds for two bodies that both sweep,
        // and for any other moving body they already touch (a vehicle's body of several shapes,
        // which does not sweep). Their contacts still act in the solver like any other; sweeps
        // against the static world still stop tunnelling.
        return !(Sweeps(*a) && Sweeps(*b)) && !Touching(pairs_, p0, p1, scratch_);
    }
    const bool& sweeping_;
    btOverlappingPairCache& pairs_;
    mutable btManifoldArray scratch_;
};

// Counts ancestors: a root gives 0, its child 1, its grandchild 2. SortBodies relies on a parent
// always getting a smaller number than its child.
int Depth(const Object& o) {
    int d = 0;
    for (const Object* p = o.Parent(); p; p = p->Parent()) ++d;
    return d;
}

// One bit per layer: layer 5 gives 32. Masking with 31 keeps the shift within the 32 bits of the
// group.
int GroupOf(const BodyRecord& r) { return static_cast<int>(1u << (LayerOf(r) & 31)); }

}  // namespace

BulletPhysics::BulletPhysics() {
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    gContactAddedCallback = &PairMaterial;
    gCalculateCombinedRollingFrictionCallback = &RollingResistance;
    MakeWorld();
    // Room for a busy level, so that steady steps do not grow these.
    pairs_.reserve(512);
    touchKeys_.reserve(512);
    touchFirst_.reserve(513);
    began_.reserve(512);
    events_.reserve(64);
}

BulletPhysics::~BulletPhysics() {
    for (auto& j : joints_) {
        RemoveJoint(*j);
        if (j->joint) PhysicsAccess::SetRecord(*j->joint, nullptr);
    }
    for (auto& r : records_) {
        RemoveFromWorld(*r);
        if (r->alive && !r->owner) {
            if (r->body) PhysicsAccess::SetRecord(*r->body, nullptr);
            else if (r->collider) PhysicsAccess::SetRecord(*r->collider, nullptr);
        }
    }
    joints_.clear();
    records_.clear();
    DestroyWorld();
}

void BulletPhysics::MakeWorld() {
    // The configuration holds only the pools manifolds and contact algorithms are built in (each
    // built afresh when taken), and an empty world has given every one back: it outlives the
    // worlds, so a scene load does not clear megabytes of pool again.
    if (!config_) config_ = std::make_unique<btDefaultCollisionConfiguration>();
    KOVRA_ASSERT(
        config_->getPersistentManifoldPool()->getFreeCount() == config_->getPersistentManifoldPool()->getMaxCount() &&
            config_->getCollisionAlgorithmPool()->getFreeCount() == config_->getCollisionAlgorithmPool()->getMaxCount(),
        "a destroyed world gave back every pooled manifold and contact algorithm");
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    pairCache_ = std::make_unique<SortedPairCache>();
    broadphase_ = std::make_unique<btDbvtBroadphase>(pairCache_.get());
    solver_ = std::make_unique<LeanSolver>();
    world_ =
        std::make_unique<CappedSpinWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get(), *this);
    // Gravity, drag and force requests are applied by PreTick with the game's own rules.
    world_->setGravity(btVector3(0, 0, 0));
    world_->getDispatchInfo().m_deterministicOverlappingPairs = true;
    // Only bodies that may have moved get their bounds recomputed each step: static colliders are
    // updated where they are moved (FollowMovedStatics), and Bullet skips sleeping bodies.
    world_->setForceUpdateAllAabbs(false);
    world_->setInternalTickCallback(&BulletPhysics::PreTick, this, true);
    filter_ = std::make_unique<PairFilter>(sweeping_, *pairCache_);
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    querySphere_ = std::make_unique<btSphereShape>(1.0f);
    queryObject_ = std::make_unique<btCollisionObject>();
    queryObject_->setCollisionShape(querySphere_.get());
}

void BulletPhysics::DestroyWorld() {
    world_.reset();
    solver_.reset();
    broadphase_.reset();
    pairCache_.reset();
    dispatcher_.reset();
}

size_t BulletPhysics::BodyCount() const {
    size_t n = 0;
    // Every record in the world counts, so static colliders and trigger proxies are included: a
    // body with two trigger colliders adds three.
    for (const auto& r : records_) n += r->inWorld ? 1 : 0;
    return n;
}

BodyRecord* BulletPhysics::NewRecord() {
    // Records are held by pointer so that their addresses survive growth of the vector. Bullet
    // user pointers, component links and proxy owners all refer to them.
    records_.push_back(std::make_unique<BodyRecord>());
    BodyRecord* r = records_.back().get();
    // Ids rise in order of creation and are shared with joints. CollectPairs sorts by them, so
    // they also decide the order in which events are delivered.
    r->id = nextId_++;
    dirty_ = true;
    return r;
}

// ---- component entry points ----

void BulletPhysics::BodyCreated(RigidBody& body) {
    if (PhysicsAccess::Record(body)) return;
    BodyRecord* r = NewRecord();
    r->body = &body;
    r->object = &body.GetObject();
    r->kind = body.IsKinematic() ? BodyKind::Kinematic : BodyKind::Dynamic;
    PhysicsAccess::SetRecord(body, r);
}

void BulletPhysics::BodyActive(RigidBody& body, bool active) {
    BodyRecord* r = PhysicsAccess::Record(body);
    if (!r) {
        if (active) BodyCreated(body);
        return;
    }
    if (r->wantInWorld == active) return;
    // Switching off keeps the Bullet object, and Flush merely takes it out of the world. When the
    // body comes back, BuildBody can therefore read its velocities from the old object.
    r->wantInWorld = active;
    if (active) r->needsBuild = true;  // colliders may have changed while it was away
    dirty_ = true;
}

// The component is going away, so every pointer to it is dropped at once, in the record and its
// proxies. The Bullet objects stay until Flush removes them, and ShouldPair refuses new pairs for
// them meanwhile.
void BulletPhysics::BodyGone(RigidBody& body) {
    BodyRecord* r = PhysicsAccess::Record(body);
    if (!r) return;
    PhysicsAccess::SetRecord(body, nullptr);
    r->alive = false;
    r->body = nullptr;
    r->object = nullptr;
    for (BodyRecord* p : r->proxies) {
        p->alive = false;
        p->body = nullptr;
        p->collider = nullptr;
        p->object = nullptr;
    }
    r->parts.clear();
    dirty_ = true;
}

void BulletPhysics::BodyShapeChanged(RigidBody& body) {
    if (BodyRecord* r = PhysicsAccess::Record(body)) {
        r->needsBuild = true;
        dirty_ = true;
    }
}

void BulletPhysics::BodyKindChanged(RigidBody& body) {
    if (BodyRecord* r = PhysicsAccess::Record(body)) {
        // No new shapes are needed, but the body must leave and re-enter the world: Bullet asks
        // the pair filter when a pair forms, and ShouldPair's answer depends on the kind.
        // ApplyKind runs in between.
        r->needsReAdd = true;
        dirty_ = true;
    }
}

// A collider under a RigidBody gets no record of its own and just marks that body for rebuilding.
// One without a body becomes a static record.
void BulletPhysics::ColliderCreated(Collider& collider) {
    if (RigidBody* owner = collider.AttachedRigidBody()) {
        BodyShapeChanged(*owner);  // a body not registered yet gathers its colliders when built
        return;
    }
    if (PhysicsAccess::Record(collider)) return;
    BodyRecord* r = NewRecord();
    r->collider = &collider;
    r->object = &collider.GetObject();
    r->kind = BodyKind::Static;
    r->trigger = collider.isTrigger;
    PhysicsAccess::SetRecord(collider, r);
}

void BulletPhysics::ColliderActive(Collider& collider, bool active) {
    if (BodyRecord* r = PhysicsAccess::Record(collider)) {
        if (r->wantInWorld == active) return;
        r->wantInWorld = active;
        if (active) r->needsBuild = true;
        dirty_ = true;
        return;
    }
    // No record means the collider belongs to a body or is not registered yet. BuildBody gathers
    // enabled colliders afresh, so a rebuild covers switching on as well as off.
    if (RigidBody* owner = collider.AttachedRigidBody()) BodyShapeChanged(*owner);
    else if (active) ColliderCreated(collider);
}

void BulletPhysics::ColliderGone(Collider& collider) {
    if (BodyRecord* r = PhysicsAccess::Record(collider)) {
        PhysicsAccess::SetRecord(collider, nullptr);
        r->alive = false;
        r->collider = nullptr;
        r->object = nullptr;
        dirty_ = true;
        return;
    }
    // A collider of a body: forget it now (its pointer may not outlive this call) and rebuild.
    for (auto& rec : records_) {
        if (rec->owner && rec->collider == &collider) {
            rec->alive = false;
            rec->collider = nullptr;
            rec->object = nullptr;
        }
        if (!rec->owner && rec->body) {
            auto& parts = rec->parts;
            if (std::find(parts.begin(), parts.end(), &collider) != parts.end()) {
                // The entry is blanked and not erased because `parts` runs parallel to the
                // compound's children. With parts A, B, C, erasing A would make child 1, which is
                // B, read as C until the rebuild.
                std::replace(parts.begin(), parts.end(), &collider, static_cast<Collider*>(nullptr));
                rec->needsBuild = true;
            }
        }
    }
    dirty_ = true;
}

void BulletPhysics::JointCreated(Joint& joint) {
    if (PhysicsAccess::Record(joint)) return;
    joints_.push_back(std::make_unique<JointRecord>());
    JointRecord* j = joints_.back().get();
    j->id = nextId_++;
    j->joint = &joint;
    PhysicsAccess::SetRecord(joint, j);
    dirty_ = true;
}

void BulletPhysics::JointActive(Joint& joint, bool active) {
    JointRecord* j = PhysicsAccess::Record(joint);
    if (!j) {
        if (active) JointCreated(joint);
        return;
    }
    // A broken joint stays out even when it is enabled again.
    j->wantInWorld = active && !joint.IsBroken();
    j->needsBuild = true;
    dirty_ = true;
}

void BulletPhysics::JointGone(Joint& joint) {
    JointRecord* j = PhysicsAccess::Record(joint);
    if (!j) return;
    PhysicsAccess::SetRecord(joint, nullptr);
    j->joint = nullptr;
    // The record outlives the component until Flush has taken the constraint out of the world.
    j->alive = false;
    dirty_ = true;
}

// ---- building ----

void BulletPhysics::ClearShapes(BodyRecord& r) {
    // The collision object goes first because it points to the shapes, and the shapes in turn to
    // the meshes. The record must already be out of the world, or Bullet would keep a pointer to a
    // deleted object.
    r.ownedObject.reset();
    r.co = nullptr;
    r.rb = nullptr;
    r.shapes.clear();
    r.meshes.clear();
    r.parts.clear();
    r.compound = false;
    r.noSolid = false;
}

void BulletPhysics::DropProxies(BodyRecord& r) {
    // The proxy records are only marked dead here. They stay in `records_` until Flush erases
    // them, so it can call this while walking that vector.
    for (BodyRecord* p : r.proxies) {
        RemoveFromWorld(*p);
        p->alive = false;
        p->body = nullptr;
        p->collider = nullptr;
        p->object = nullptr;
    }
    r.proxies.clear();
}

void BulletPhysics::BuildBody(BodyRecord& r) {
    RigidBody& body = *r.body;
    Object& obj = body.GetObject();
    // A rebuild keeps the motion; a first build takes what was set before it.
    btVector3 velocity = r.rb ? r.rb->getLinearVelocity() : ToBt(body.Velocity());
    btVector3 angular = r.rb ? r.rb->getAngularVelocity() : ToBt(body.AngularVelocity());
    DropProxies(r);
    ClearShapes(r);

    Vec3 position = obj.Position();
    Quat rotation = obj.Rotation();
    Quat inverse = rotation.Inverse();

    struct Part {
        Collider* collider;
        ColliderShape shape;
        Vec3 position;
        Quat rotation;
    };
    std::vector<Part> solids, triggers;
    scratchColliders_.clear();
    obj.GetComponentsInChildren<Collider>(scratchColliders_);
    for (Collider* c : scratchColliders_) {
        Object& co = c->GetObject();
        if (!c->Enabled() || co.IsDestroyPending() || c->AttachedRigidBody() != &body) continue;
        Part part{c, {}, {}, {}};
        if (!MakeColliderShape(*c, co.LossyScale(), false, part.shape)) continue;
        Quat cr = co.Rotation();
        part.position = inverse * (co.Position() + cr * part.shape.offset - position);
        part.rotation = (inverse * cr).Normalized();
        (c->isTrigger ? triggers : solids).push_back(std::move(part));
    }

    Vec3 com{};
    if (body.AutomaticCenterOfMass()) {
        float total = 0;
        for (const Part& p : solids) {
            com += p.position * p.shape.volume;
            total += p.shape.volume;
        }
        if (total > 0) com = com / total;
    } else {
        com = inverse * (obj.TransformPoint(body.CenterOfMass()) - position);
    }
    r.comOffset = com;

    btCollisionShape* shape = nullptr;
    if (solids.empty()) {
        r.noSolid = true;
        r.shapes.push_back(std::make_unique<btSphereShape>(0.1f));
        shape = r.shapes.back().get();
    } else {
        const Part& first = solids.front();
        bool centred = (first.position - com).SqrMagnitude() < 1e-10f && std::fabs(first.rotation.w) > 1 - 1e-7f;
        if (solids.size() == 1 && centred) {
            r.shapes.push_back(std::move(solids.front().shape.shape));
            shape = r.shapes.back().get();
        } else {
            auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
            for (Part& p : solids) {
                compound->addChildShape(btTransform(ToBt(p.rotation), ToBt(p.position - com)), p.shape.shape.get());
                r.shapes.push_back(std::move(p.shape.shape));
            }
            r.compound = true;
            r.shapes.push_back(std::move(compound));
            shape = r.shapes.back().get();
        }
        for (Part& p : solids) {
            r.parts.push_back(p.collider);
            r.layerBits |= 1u << (p.collider->GetObject().Layer() & 31);
            if (p.shape.mesh) r.meshes.push_back(std::move(p.shape.mesh));
        }
    }

    float mass = body.Mass();
    if (!(mass > 0) || !std::isfinite(mass)) {
        Log::Error("RigidBody on '" + obj.Name() + "' has mass " + FormatFloat(mass) + "; 1 is used");
        mass = 1;
    }
    btVector3 inertia(0, 0, 0);
    shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    if (!r.parts.empty()) {
        info.m_friction = r.parts.front()->material.friction;
        info.m_restitution = r.parts.front()->material.bounciness;
    }
    auto rb = std::make_unique<btRigidBody>(info);
    r.rb = rb.get();
    r.co = rb.get();
    r.ownedObject = std::move(rb);
    r.rb->setUserPointer(&r);
    r.rb->setFlags(r.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (r.compound) r.rb->setCollisionFlags(r.rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    r.rb->setGravity(btVector3(0, 0, 0));
    // Bullet scales friction directions in the body's frame, which has the object's rotation.
    r.rb->setAnisotropicFriction(ToBt(body.FrictionAxes()), btCollisionObject::CF_ANISOTROPIC_FRICTION);
    btTransform t(ToBt(rotation), ToBt(position + rotation * com));
    r.rb->setWorldTransform(t);
    r.rb->setInterpolationWorldTransform(t);
    r.rb->setLinearVelocity(velocity);
    r.rb->setAngularVelocity(angular);
    if (!r.compound && !r.noSolid) {
        // Swept-sphere CCD against tunnelling of small fast bodies (compounds get none in Bullet).
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 e = (hi - lo) * 0.5f;
        float minHalf = std::min(e.x(), std::min(e.y(), e.z()));
        r.sweepThreshold = minHalf;
        r.rb->setCcdMotionThreshold(body.Sweeps() ? minHalf : 0);
        r.rb->setCcdSweptSphereRadius(minHalf * 0.8f);
    }
    r.depth = Depth(obj);
    r.parent = obj.Parent();
    r.hasLast = true;
    r.lastPosition = position;
    r.lastRotation = rotation;
    r.lastIsObjectPose = true;
    r.agreedStamp = 0;
    ApplyKind(r);

    for (Part& p : triggers) {
        BodyRecord* px = NewRecord();
        px->owner = &r;
        px->trigger = true;
        px->body = &body;
        px->collider = p.collider;
        px->object = &obj;
        px->kind = r.kind;
        px->needsBuild = false;
        px->layerBits = 1u << (p.collider->GetObject().Layer() & 31);
        px->localPose = btTransform(ToBt(p.rotation), ToBt(p.position - com));
        px->shapes.push_back(std::move(p.shape.shape));
        if (p.shape.mesh) px->meshes.push_back(std::move(p.shape.mesh));
        auto co = std::make_unique<btCollisionObject>();
        co->setCollisionShape(px->shapes.back().get());
        co->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        co->setActivationState(DISABLE_DEACTIVATION);
        co->setUserPointer(px);
        co->setWorldTransform(t * px->localPose);
        px->co = co.get();
        px->ownedObject = std::move(co);
        r.proxies.push_back(px);
    }
}

// A disabled collider or a failed shape returns early with r.co null, and AddToWorld then does
// nothing. Concave meshes are allowed here because the object is static.
void BulletPhysics::BuildStatic(BodyRecord& r) {
    Collider& c = *r.collider;
    Object& o = c.GetObject();
    ClearShapes(r);
    r.trigger = c.isTrigger;
    ColliderShape shape;
    if (!c.Enabled() || !MakeColliderShape(c, o.LossyScale(), true, shape)) return;
    Quat rot = o.Rotation();
    btTransform t(ToBt(rot), ToBt(o.Position() + rot * shape.offset));
    r.shapeOffset = shape.offset;
    WatchStatic(r);
    r.shapes.push_back(std::move(shape.shape));
    if (shape.mesh) r.meshes.push_back(std::move(shape.mesh));
    r.parts.push_back(&c);
    r.layerBits = 1u << (o.Layer() & 31);
    std::unique_ptr<btCollisionObject> co;
    // A static trigger has no rigid body, so r.rb stays null, and that is how AddToWorld and
    // RemoveFromWorld choose the matching Bullet call. A solid one is a rigid body of mass 0,
    // which Bullet treats as static.
    if (r.trigger) {
        co = std::make_unique<btCollisionObject>();
        co->setCollisionShape(r.shapes.back().get());
        co->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    } else {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, r.shapes.back().get());
        info.m_friction = c.material.friction;
        info.m_restitution = c.material.bounciness;
        auto rb = std::make_unique<btRigidBody>(info);
        r.rb = rb.get();
        co = std::move(rb);
    }
    co->setWorldTransform(t);
    co->setUserPointer(&r);
    r.co = co.get();
    r.ownedObject = std::move(co);
}

void BulletPhysics::WatchStatic(BodyRecord& r) {
    const Object* o = &r.collider->GetObject();
    // Watches the local poses of the collider's object and its parent, which spares working out a
    // world pose for every static at each step. An object without a parent leaves the second slot
    // null.
    for (int k = 0; k < 2; ++k, o = o ? o->Parent() : nullptr) {
        r.watched[k] = o;
        if (o) {
            r.watchedPosition[k] = o->LocalPosition();
            r.watchedRotation[k] = o->LocalRotation();
        }
    }
}

void BulletPhysics::FollowMovedStatics() {
    for (BodyRecord* r : statics_) {
        bool moved = false;
        for (int k = 0; k < 2; ++k) {
            const Object* o = r->watched[k];
            if (o && (o->LocalPosition() != r->watchedPosition[k] || o->LocalRotation() != r->watchedRotation[k]))
                moved = true;
        }
        if (!moved) continue;
        WatchStatic(*r);
        const Object& o = r->collider->GetObject();
        Quat rot = o.Rotation();
        // Bodies near the old or the new place may be asleep (and a sleeping body never meets a
        // static one): wake them, or they would hang in the air or be passed through.
        WakeAround(*r->co);
        r->co->setWorldTransform(btTransform(ToBt(rot), ToBt(o.Position() + rot * r->shapeOffset)));
        world_->updateSingleAabb(r->co);
        // WakeAround takes its box from the object's current transform, so the call before the
        // move covers the old place and this one the new.
        WakeAround(*r->co);
    }
}

void BulletPhysics::WakeAround(const btCollisionObject& co) {
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            // Trigger proxies carry the kinematic flag, so they are passed over as well.
            if (!o->isStaticOrKinematicObject()) o->activate(true);
            return true;
        }
    } waker;
    btVector3 lo, hi;
    co.getCollisionShape()->getAabb(co.getWorldTransform(), lo, hi);
    // The margin reaches bodies that rest with a small gap to the collider.
    btVector3 margin(0.05f, 0.05f, 0.05f);
    broadphase_->aabbTest(lo - margin, hi + margin, waker);
}

void BulletPhysics::ApplyKind(BodyRecord& r) {
    RigidBody& body = *r.body;
    btRigidBody& rb = *r.rb;
    const bool wasKinematic = r.kind == BodyKind::Kinematic;
    r.kind = body.IsKinematic() ? BodyKind::Kinematic : BodyKind::Dynamic;
    r.released = wasKinematic && r.kind == BodyKind::Dynamic;
    if (r.kind == BodyKind::Kinematic) {
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        float mass = body.Mass() > 0 && std::isfinite(body.Mass()) ? body.Mass() : 1.0f;
        btVector3 inertia(0, 0, 0);
        rb.getCollisionShape()->calculateLocalInertia(mass, inertia);
        rb.setCollisionFlags(rb.getCollisionFlags() &
                             ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        rb.setMassProps(mass, inertia);
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0);
    }
    rb.updateInertiaTensor();
    rb.setSleepingThresholds(body.SleepLinearThreshold(), body.SleepAngularThreshold());
    for (BodyRecord* p : r.proxies) p->kind = r.kind;
}

void BulletPhysics::AddToWorld(BodyRecord& r) {
    if (r.inWorld || !r.co) return;
    // The mask of -1 accepts every group, which leaves the decision on layers to ShouldPair.
    if (r.rb) world_->addRigidBody(r.rb, GroupOf(r), -1);
    else world_->addCollisionObject(r.co, GroupOf(r), -1);
    r.inWorld = true;
    for (BodyRecord* p : r.proxies) {
        if (!p->alive || p->inWorld) continue;
        // The body may have moved while it was out of the world, so each proxy is placed from the
        // body's present transform first.
        p->co->setWorldTransform(r.co->getWorldTransform() * p->localPose);
        world_->addCollisionObject(p->co, GroupOf(*p), -1);
        p->inWorld = true;
    }
}

void BulletPhysics::RemoveFromWorld(BodyRecord& r) {
    // Proxies are handled before the test on the body itself, so they leave even when it is
    // already out. A repeated call does nothing.
    for (BodyRecord* p : r.proxies) {
        if (!p->inWorld) continue;
        world_->removeCollisionObject(p->co);
        p->inWorld = false;
    }
    if (!r.inWorld) return;
    if (r.rb) world_->removeRigidBody(r.rb);
    else world_->removeCollisionObject(r.co);
    r.inWorld = false;
}

// Order matters: joints leave, bodies are removed or rebuilt, dead records are erased, joints are
// built on the new bodies, and finally the lists are refilled.
void BulletPhysics::Flush() {
    if (!dirty_) return;
    // Cleared at the start so that a change requested during this pass stays queued, such as
    // BodyShapeChanged below for a body whose record has already been visited.
    dirty_ = false;

    // Joints leave first when one of their bodies is rebuilt, leaves or is gone.
    auto changing = [](const BodyRecord* b) { return b && (b->needsBuild || !b->alive || !b->wantInWorld); };
    for (auto& j : joints_) {
        bool broken = j->joint && j->joint->IsBroken();
        if (j->inWorld &&
            (!j->alive || !j->wantInWorld || j->needsBuild || broken || changing(j->a) || changing(j->b))) {
            RemoveJoint(*j);
            j->needsBuild = true;
        }
        // Dropped before the records are erased below, or the joint would point to freed memory.
        if (j->a && !j->a->alive) j->a = nullptr;
        if (j->b && !j->b->alive) j->b = nullptr;
    }

    // An index loop, because BuildBody may append proxy records and so reallocate the vector.
    // Those are reached later in this pass and skipped through `owner`.
    for (size_t i = 0; i < records_.size(); ++i) {
        BodyRecord& r = *records_[i];
        if (r.owner) {
            if (!r.alive) RemoveFromWorld(r);
            continue;  // trigger proxies follow their body
        }
        if (!r.alive || !r.wantInWorld) {
            RemoveFromWorld(r);
            if (!r.alive) DropProxies(r);
            continue;
        }
        if (r.needsBuild && r.collider && r.collider->AttachedRigidBody()) {
            // A body was added above this collider after it registered as static: it is the body's now.
            RemoveFromWorld(r);
            ClearShapes(r);
            PhysicsAccess::SetRecord(*r.collider, nullptr);
            BodyShapeChanged(*r.collider->AttachedRigidBody());
            r.alive = false;
            r.collider = nullptr;
            r.object = nullptr;
            continue;
        }
        if (r.needsBuild) {
            RemoveFromWorld(r);
            if (r.body) BuildBody(r);
            else BuildStatic(r);
            r.needsBuild = false;
            r.needsReAdd = false;
            AddToWorld(r);
        } else if (r.needsReAdd) {
            RemoveFromWorld(r);
            if (r.rb && r.body) ApplyKind(r);
            r.needsReAdd = false;
            AddToWorld(r);
        } else if (!r.inWorld) {
            AddToWorld(r);
        }
    }
    // A record goes only once it is out of the world, since Bullet's user pointer refers to it
    // until then.
    std::erase_if(records_, [](const std::unique_ptr<BodyRecord>& r) { return !r->alive && !r->inWorld; });

    std::erase_if(joints_, [](const std::unique_ptr<JointRecord>& j) { return !j->alive && !j->inWorld; });
    for (auto& j : joints_)
        if (!j->inWorld && j->wantInWorld) BuildJoint(*j);
    // The step's lists hold raw pointers into `records_` and `joints_`, so they must be refilled
    // after the erasures.
    RebuildLists();
}

void BulletPhysics::RebuildLists() {
    bodies_.clear();
    proxies_.clear();
    statics_.clear();
    breakable_.clear();
    for (auto& r : records_) {
        if (!r->inWorld) continue;
        // Proxies have both `body` and `collider` set, so `owner` has to be tested first.
        if (r->owner) proxies_.push_back(r.get());
        else if (r->body) bodies_.push_back(r.get());
        else if (r->collider) statics_.push_back(r.get());
    }
    SortBodies();
    for (auto& j : joints_) {
        if (!j->inWorld || !j->joint) continue;
        // Between two bodies of infinite mass a joint has nothing to solve, and Bullet's solver
        // would divide by a zero effective mass: switch it off until one side is dynamic again.
        bool dynamic = j->a->kind == BodyKind::Dynamic || (j->b && j->b->kind == BodyKind::Dynamic);
        j->constraint->setEnabled(dynamic);
        j->feedback = btJointFeedback{};
        // Every joint in the world is listed, whatever its limits, because CheckJointBreaks also
        // reports force and torque to the component.
        breakable_.push_back(j.get());
    }
}

void BulletPhysics::SortBodies() {
    for (BodyRecord* r : bodies_) {
        r->depth = Depth(*r->object);
        r->parent = r->object->Parent();
        r->carrier = nullptr;
        for (const Object* up = r->parent; up && !r->carrier; up = up->Parent())
            if (const RigidBody* body = up->GetComponent<RigidBody>()) r->carrier = PhysicsAccess::Record(*body);
    }
    // Stable by depth, in place: std::stable_sort would take a buffer from the heap each time
    // a destroy or a re-parent rebuilds the lists, and the lists are short and nearly in order.
    for (size_t i = 1; i < bodies_.size(); ++i) {
        BodyRecord* r = bodies_[i];
        size_t j = i;
        for (; j > 0 && r->depth < bodies_[j - 1]->depth; --j) bodies_[j] = bodies_[j - 1];
        bodies_[j] = r;
    }
}

void BulletPhysics::AfterDestroy() {
    Flush();
    // A world left empty is made anew: recycled manifolds and pair caches keep old state.
    if (records_.empty() && joints_.empty()) {
        DestroyWorld();
        MakeWorld();
        tracker_.Clear();
    }
}

void BulletPhysics::BeforeSceneLoad() { Flush(); }

}  // namespace kovra
