/*
 * Builds the truck, road and ragdoll straight from Bullet objects and advances them one step at a
 * time. The constructor adds the bodies first (road, truck, then bones), because the joints derive
 * their local frames from body transforms. Step raises the truck's velocity, runs one Bullet step
 * and then checks the fixed joints' forces; Hash condenses the body positions into one number. The
 * bone table and the road functions are also read by the engine-built scene, so a change there
 * alters both. The world holds raw pointers while the vectors own the objects, which dictates the
 * teardown order.
 */
#include "RagdollScene.h"

#include <algorithm>
#include <cstring>

namespace kovra::bench {

// Standing on the truck's deck (top at y = 1.02), facing +Z.
const BoneSpec BONES[11] = {
    {"pelvis", -1, {0, 2.55f, 2}, 0.15f, 0.5f, 0, 10, {}, {}, true},
    {"spine", 0, {0, 3.0f, 2}, 0.17f, 0.5f, 1, 12, {0, 2.75f, 2}, {0, 1, 0}, false},
    {"head", 1, {0, 3.45f, 2}, 0.12f, 0.3f, 1, 5, {0, 3.27f, 2}, {0, 1, 0}, false},
    {"upperArmL", 1, {-0.42f, 3.1f, 2}, 0.07f, 0.4f, 0, 3, {-0.2f, 3.1f, 2}, {-1, 0, 0}, false},
    {"lowerArmL", 3, {-0.84f, 3.1f, 2}, 0.06f, 0.4f, 0, 2, {-0.63f, 3.1f, 2}, {-1, 0, 0}, false},
    {"upperArmR", 1, {0.42f, 3.1f, 2}, 0.07f, 0.4f, 0, 3, {0.2f, 3.1f, 2}, {1, 0, 0}, false},
    {"lowerArmR", 5, {0.84f, 3.1f, 2}, 0.06f, 0.4f, 0, 2, {0.63f, 3.1f, 2}, {1, 0, 0}, false},
    {"upperLegL", 0, {-0.12f, 2.12f, 2}, 0.09f, 0.5f, 1, 7, {-0.12f, 2.4f, 2}, {0, -1, 0}, false},
    {"lowerLegL", 7, {-0.12f, 1.6f, 2}, 0.08f, 0.5f, 1, 4, {-0.12f, 1.85f, 2}, {0, -1, 0}, true},
    {"upperLegR", 0, {0.12f, 2.12f, 2}, 0.09f, 0.5f, 1, 7, {0.12f, 2.4f, 2}, {0, -1, 0}, false},
    {"lowerLegR", 9, {0.12f, 1.6f, 2}, 0.08f, 0.5f, 1, 4, {0.12f, 1.85f, 2}, {0, -1, 0}, true},
};

// Boxes sit end to end along Z, with heights cycling through three 1 cm steps: box 4 is at y =
// -0.49, z = 16. Tops therefore lie between 0 and 0.02, and the truck's underside starts at 0.52 -
// 0.5 = 0.02, level with the highest.
Vec3 RoadBoxPosition(int i) { return {0, -0.5f + 0.01f * static_cast<float>(i % 3), 4.0f * static_cast<float>(i)}; }
Vec3 RoadBoxSize() { return {8, 1, 4}; }

namespace {

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }

// BoneSpec's height includes both round caps, while Bullet wants only the cylinder between them:
// the pelvis gives 0.5 - 2 * 0.15 = 0.2. A height below the diameter clamps to 0, which leaves a
// sphere.
std::unique_ptr<btCollisionShape> Capsule(const BoneSpec& b) {
    float cylinder = std::max(0.0f, b.height - 2 * b.radius);
    if (b.direction == 0) return std::make_unique<btCapsuleShapeX>(b.radius, cylinder);
    return std::make_unique<btCapsuleShape>(b.radius, cylinder);
}

// The layer's character-joint frame: X along the twist axis at the anchor.
btTransform JointFrame(Vec3 anchor, Vec3 axis) {
    btVector3 x = Bt(axis).normalized(), y, z;
    // Fills y and z with unit vectors perpendicular to x and to each other. The matrix constructor
    // takes its values row by row, so the next line interleaves the components to make the three
    // axes its columns.
    btPlaneSpace1(x, y, z);
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, Bt(anchor));
}

}  // namespace

RawRagdollScene::RawRagdollScene() {
    world_.setGravity(btVector3(0, -9.81f, 0));
    // Has Bullet sort its overlapping pairs, so that contact order does not depend on how the pair
    // cache happens to be laid out.
    world_.getDispatchInfo().m_deterministicOverlappingPairs = true;
    // A mass of 0 makes a static body, whose inertia stays zero. There is no motion state, so the
    // transform is set directly, and before addRigidBody, which computes the broadphase bounds
    // from it.
    auto add = [this](std::unique_ptr<btCollisionShape> shape, float mass, btVector3 pos) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_friction = 0.6f;
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        body->setSleepingThresholds(SLEEP_LINEAR, SLEEP_ANGULAR);
        world_.addRigidBody(body.get());
        shapes_.push_back(std::move(shape));
        bodies_.push_back(std::move(body));
        return bodies_.back().get();
    };
    for (int i = 0; i < BOX_COUNT; ++i)
        add(std::make_unique<btBoxShape>(Bt(RoadBoxSize() * 0.5f)), 0, Bt(RoadBoxPosition(i)));
    truck_ = add(std::make_unique<btBoxShape>(Bt(TRUCK_SIZE * 0.5f)), TRUCK_MASS, Bt(TRUCK_POSITION));
    btRigidBody* bones[11];
    for (int i = 0; i < 11; ++i) {
        const BoneSpec& b = BONES[i];
        bones[i] = add(Capsule(b), b.mass, Bt(b.position));
        bones[i]->setDamping(0, RAGDOLL_ANGULAR_DRAG);
        float minHalf = b.radius;
        bones[i]->setCcdMotionThreshold(minHalf);
        bones[i]->setCcdSweptSphereRadius(minHalf * 0.8f);
    }
    for (int i = 0; i < 11; ++i) {
        const BoneSpec& b = BONES[i];
        if (b.parent >= 0) {
            // One world-space frame is expressed in both bodies' local space, so the joint starts
            // without error. For the spine, the anchor at y = 2.75 becomes -0.25 in the spine (at
            // 3.0) and +0.2 in the pelvis (at 2.55).
            btTransform frame = JointFrame(b.anchor, b.axis);
            auto c = std::make_unique<btConeTwistConstraint>(*bones[i], *bones[b.parent],
                                                             bones[i]->getWorldTransform().inverse() * frame,
                                                             bones[b.parent]->getWorldTransform().inverse() * frame);
            c->setLimit(0.7f, 0.7f, 0.8f);
            // Passing true turns off collision between the two joined bodies.
            world_.addConstraint(c.get(), true);
            constraints_.push_back(std::move(c));
        }
        if (b.fixedToTruck) {
            auto c = std::make_unique<btFixedConstraint>(
                *bones[i], *truck_, btTransform::getIdentity(),
                truck_->getWorldTransform().inverse() * bones[i]->getWorldTransform());
            // The constraint keeps only a pointer to this record, so it is allocated separately:
            // its address must survive growth of the vector.
            feedback_.push_back(std::make_unique<btJointFeedback>());
            c->setJointFeedback(feedback_.back().get());
            c->enableFeedback(true);
            world_.addConstraint(c.get(), true);
            constraints_.push_back(std::move(c));
        }
    }
}

// Everything is taken out of the world before the vectors free it. Members are destroyed in
// reverse order, so world_ outlives the bodies and would otherwise be left with dangling pointers;
// constraints go first because they refer to bodies.
RawRagdollScene::~RawRagdollScene() {
    for (auto& c : constraints_) world_.removeConstraint(c.get());
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
}

void RawRagdollScene::Step(float dt) {
    btVector3 v = truck_->getLinearVelocity();
    if (v.length() < DRIVE_SPEED) {
        // Column 2 of the basis is the truck's own +Z. At dt = 0.02 each push adds 4 * 0.02 = 0.08
        // to the speed.
        btVector3 forward = truck_->getWorldTransform().getBasis().getColumn(2);
        truck_->setLinearVelocity(v + forward * (DRIVE_ACCELERATION * dt));
        truck_->activate();
    }
    // With zero substeps allowed, Bullet takes dt as a single variable-length step, without
    // accumulating or interpolating time.
    world_.stepSimulation(dt, 0, dt);
    for (auto& f : feedback_) {
        float force = f->m_appliedForceBodyA.length();
        if (force > FIXED_BREAK_FORCE) f->m_appliedForceBodyA.setZero();  // the same test as the layer's
    }
}

// Mixes the raw bits of every body's position in creation order, FNV style but a 32-bit word at a
// time. Even a last-bit difference alters the input; rotations and velocities are not included.
uint64_t RawRagdollScene::Hash() const {
    uint64_t h = 1469598103934665603ull;
    for (const auto& b : bodies_) {
        const btVector3& p = b->getWorldTransform().getOrigin();
        for (float f : {p.x(), p.y(), p.z()}) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            h = (h ^ bits) * 1099511628211ull;
        }
    }
    return h;
}

}  // namespace kovra::bench
