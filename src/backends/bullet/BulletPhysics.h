// The physics backend over Bullet: owns the Bullet world, builds it from the physics components,
// steps it once per fixed step and delivers contact and trigger hooks. The app installs one with
// Backends::SetPhysics; the components reach the installed one through PhysicsBackend
// (Components()). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Backends.h"
#include "engine/ContactTracker.h"
#include "engine/PhysicsBackend.h"
#include "platform/physics.h"

class btDynamicsWorld;
class btDiscreteDynamicsWorld;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btOverlappingPairCache;
class btSequentialImpulseConstraintSolver;
class btCollisionObject;
class btSphereShape;
struct btOverlapFilterCallback;

namespace kovra {

struct BodyRecord;
struct JointRecord;
struct ContactEvent;

class BulletPhysics : public PhysicsSystem, public PhysicsBackend {
public:
    BulletPhysics();
    ~BulletPhysics() override;
    BulletPhysics(const BulletPhysics&) = delete;
    BulletPhysics& operator=(const BulletPhysics&) = delete;
    void FixedStep(float dt) override;
    void AfterDestroy() override;
    void BeforeSceneLoad() override;

    PhysicsBackend* Components() override { return this; }

    // The components' side (engine/PhysicsBackend.h). Structural changes are queued and applied
    // at the next step or query, never while Bullet or the hook delivery is running.
    void BodyCreated(RigidBody& body) override;
    void BodyActive(RigidBody& body, bool active) override;
    void BodyGone(RigidBody& body) override;
    void BodyShapeChanged(RigidBody& body) override;
    void BodyKindChanged(RigidBody& body) override;
    void ColliderCreated(Collider& collider) override;
    void ColliderActive(Collider& collider, bool active) override;
    void ColliderGone(Collider& collider) override;
    void JointCreated(Joint& joint) override;
    void JointActive(Joint& joint, bool active) override;
    void JointGone(Joint& joint) override;
    bool Motion(const RigidBody& body, Vec3& velocity, Vec3& angularVelocity) override;
    bool SetVelocity(RigidBody& body, Vec3 velocity) override;
    bool SetAngularVelocity(RigidBody& body, Vec3 velocity) override;
    bool CenterOfMassOffset(const RigidBody& body, Vec3& offset) override;
    bool WorldCenterOfMass(const RigidBody& body, Vec3& centre) override;
    void SetSleepThresholds(RigidBody& body, float linear, float angular) override;
    void SetFrictionAxes(RigidBody& body, Vec3 scale) override;
    void SetSweeps(RigidBody& body, bool sweeps) override;
    void WakeUp(RigidBody& body) override;
    bool IsSleeping(const RigidBody& body) override;
    Closest ClosestPoint(const RigidBody& body, Vec3 centre, float maxDistance, Vec3& point, float& distance,
                         bool& inside) override;
    int OverlapSphere(Vec3 centre, float radius, LayerMask mask, std::vector<Collider*>& out) override;

    // Applies every queued change now (bodies built, added, removed; joints made).
    void Flush();
    // Closest point of the body's solid colliders to `centre` within `maxDistance`; false when
    // none is that close. `inside` when the centre is within a collider.
    bool ClosestPoint(BodyRecord& body, Vec3 centre, float maxDistance, Vec3& point, float& distance, bool& inside);

    btDiscreteDynamicsWorld& World() { return *world_; }
    // Between the solve and the integration of positions (called by the world).
    void CapAngularSpeeds();
    // Set while Bullet sweeps the bodies' motions against tunnelling (called by the world).
    void SetSweeping(bool sweeping) { sweeping_ = sweeping; }
    size_t BodyCount() const;  // records in the world (bodies, static colliders, trigger proxies)

private:
    using TouchKey = ContactTracker::Key;
    struct Pair {
        TouchKey key;
        uint32_t order;  // manifold order within the step, for a stable sort
        const void* manifold;
        bool flipped;  // body0 of the manifold is the higher id
    };
    void MakeWorld();
    void DestroyWorld();
    BodyRecord* NewRecord();
    void MarkDirty() { dirty_ = true; }
    void BuildBody(BodyRecord& rec);
    void BuildStatic(BodyRecord& rec);
    void ClearShapes(BodyRecord& rec);
    void AddToWorld(BodyRecord& rec);
    void RemoveFromWorld(BodyRecord& rec);
    void ApplyKind(BodyRecord& rec);
    void DropProxies(BodyRecord& rec);
    void BuildJoint(JointRecord& rec);
    void RemoveJoint(JointRecord& rec);
    void RebuildLists();
    void SortBodies();  // parents before children, by current hierarchy depth
    void WatchStatic(BodyRecord& rec);
    void FollowMovedStatics();
    void WakeAround(const btCollisionObject& object);
    void SyncBeforeStep();
    static void PreTick(btDynamicsWorld* world, float dt);
    void ApplyRequests(float dt);
    bool Jointed(const BodyRecord& r) const;  // a joint in the world holds it
    void WriteBack();
    void CheckJointBreaks(float dt);
    void BreakJoint(JointRecord& joint);
    void CollectPairs();
    void DeliverEvents();
    void BuildEvent(size_t first, size_t last, bool impact);  // impact: the tracker counts it a hit
    float ClosingSpeed(const Pair& pair) const;               // before the step, along the pair's first normal

    std::unique_ptr<btCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btOverlappingPairCache> pairCache_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btSphereShape> querySphere_;
    std::unique_ptr<btCollisionObject> queryObject_;

    std::vector<std::unique_ptr<BodyRecord>> records_;  // by id
    std::vector<std::unique_ptr<JointRecord>> joints_;  // by id
    std::vector<BodyRecord*> bodies_;                   // dynamic and kinematic bodies in the world, parents first
    std::vector<BodyRecord*> proxies_;                  // trigger proxies in the world
    std::vector<BodyRecord*> statics_;                  // static colliders in the world
    std::vector<JointRecord*> breakable_;               // joints in the world
    std::vector<Pair> pairs_;
    std::vector<ContactTracker::Touch> touchKeys_;  // this step's touching pairs, sorted
    std::vector<size_t> touchFirst_;                // each key's first entry in pairs_, then pairs_.size()
    std::vector<ContactTracker::Begin> began_;
    ContactTracker tracker_;
    std::vector<ContactEvent> events_;
    std::vector<Collider*> scratchColliders_;
    uint32_t nextId_ = 1;
    bool dirty_ = false;
    float stepDt_ = 0.02f;
    bool sweeping_ = false;  // while Bullet sweeps the bodies' motions (integrateTransforms)
};

}  // namespace kovra
