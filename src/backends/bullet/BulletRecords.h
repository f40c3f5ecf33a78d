// Backend state behind the physics components: one record per collision object in the Bullet
// world (a body, a static collider, or a trigger collider of a body) and one per joint. Owned by
// BulletPhysics; components point at their record. Internal to this library; main thread only.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/PhysicsRules.h"
#include "platform/physics.h"

namespace kovra {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

struct BodyRecord {
    uint32_t id = 0;  // creation order: pair keys and event order follow it
    BodyKind kind = BodyKind::Static;
    bool trigger = false;     // CF_NO_CONTACT_RESPONSE; reports entries only
    bool noSolid = false;     // a body without solid colliders: pairs with nothing
    bool alive = true;        // false once its component is gone; deleted at the next flush
    bool wantInWorld = true;  // false while the object is inactive
    bool inWorld = false;
    bool needsBuild = true;   // shapes or centre of mass changed
    bool needsReAdd = false;  // kind or mass changed: remove and re-add (broadphase groups follow)
    bool awakeBeforeStep = false;
    bool pushedThisStep = false;  // requests were applied before this step's solve
    bool released = false;        // turned dynamic from kinematic, before its first step as dynamic
    bool hasLast = false;

    RigidBody* body = nullptr;     // the owning body (bodies and their trigger proxies)
    Collider* collider = nullptr;  // static colliders and trigger proxies: the collider itself
    BodyRecord* owner = nullptr;   // trigger proxies: the record of their body
    Object* object = nullptr;      // hooks go here: the body's object, else the collider's
    btCollisionObject* co = nullptr;
    btRigidBody* rb = nullptr;  // bodies and static solids
    std::unique_ptr<btCollisionObject> ownedObject;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<Collider*> parts;  // compound children in child order; or the one solid collider
    bool compound = false;
    uint32_t layerBits = 0;  // layers of the parts, for overlap queries

    btTransform localPose = btTransform::getIdentity();  // trigger proxies: pose in the body frame
    float sweepThreshold = 0;  // bodies: motion per step above which the body sweeps (0: never)
    Vec3 comOffset{};          // bodies: centre of mass from the object origin, body-rotation frame
    btVector3 localInertia{0, 0, 0};
    Vec3 lastPosition{};  // object placement last written or followed (teleport detection)
    Quat lastRotation{};
    // When body and object last agreed (TransformStamps; 0: not yet), and whether lastPosition and
    // lastRotation are then the object's world pose to the bit (taken from it, not written to it).
    uint64_t agreedStamp = 0;
    bool lastIsObjectPose = false;
    int depth = 0;                   // hierarchy depth: parents are written back before children
    BodyRecord* carrier = nullptr;   // the body of the nearest ancestor that has one, when depth was taken
    bool written = false;            // its pose was written back in this step
    const Object* parent = nullptr;  // the parent when depth was taken (re-parenting re-sorts)
    btVector3 preVelocity{0, 0, 0};
    Vec3 lastVelocity{}, lastAngularVelocity{};  // what the body left its last step with (the rest rule)
    std::vector<BodyRecord*> proxies;            // bodies: records of their trigger colliders
    // Static colliders: the local placement of the collider's object and of its parent when the
    // collider was placed; a change moves the collider (a cheap test, no world-transform walk).
    const Object* watched[2] = {nullptr, nullptr};
    Vec3 watchedPosition[2];
    Quat watchedRotation[2];
    Vec3 shapeOffset{};
};

struct JointRecord {
    uint32_t id = 0;
    Joint* joint = nullptr;
    BodyRecord* a = nullptr;
    BodyRecord* b = nullptr;  // nullptr = the world
    std::unique_ptr<btTypedConstraint> constraint;
    btJointFeedback feedback{};
    bool alive = true;
    bool wantInWorld = true;
    bool inWorld = false;
    bool needsBuild = true;
    bool reportedBad = false;  // the error line for bad set-up is written once
};

// The collider of a record that a contact point names: a compound's child by index, else the
// record's one collider. nullptr when that child has just gone.
inline Collider* PartCollider(const BodyRecord& r, int index) {
    if (r.collider) return r.collider;
    if (r.parts.empty()) return nullptr;
    if (r.compound && index >= 0 && static_cast<size_t>(index) < r.parts.size()) return r.parts[index];
    return r.parts.front();
}

// A contact or trigger entry found after a step, copied out of Bullet before any hook runs (a
// hook may change the world). Side A is the record with the lower id.
struct ContactEvent {
    bool trigger = false;
    Object* receiversA[2] = {nullptr, nullptr};  // A's body object and, if different, its collider's
    Object* receiversB[2] = {nullptr, nullptr};
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Collision forA;  // what A learns about B
    Collision forB;
};

}  // namespace kovra
