// The benchmark scene, described once and built twice: through the engine and our physics layer,
// and directly on raw Bullet. A truck (box body) drives along a road of 50 static boxes carrying
// an 11-bone capsule ragdoll (10 character joints) fastened to it by 3 fixed joints.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "platform/math.h"

namespace kovra::bench {

struct BoneSpec {
    const char* name;
    int parent;     // index in BONES, -1 = the ragdoll root (on the truck)
    Vec3 position;  // world, truck at the origin of the road
    float radius, height;
    int direction;  // capsule axis 0 = X, 1 = Y
    float mass;
    Vec3 anchor;  // joint anchor to the parent, world
    Vec3 axis;    // twist axis, world
    bool fixedToTruck;
};

extern const BoneSpec BONES[11];
constexpr int BOX_COUNT = 50;
constexpr float TRUCK_MASS = 300;
constexpr Vec3 TRUCK_SIZE{2, 1, 4};
constexpr Vec3 TRUCK_POSITION{0, 0.52f, 2};
// Well above what the road's sliding friction holds back (0.6 g, about 5.9 m/s²), so the truck box
// reaches DRIVE_SPEED in about a second in both scenes and both drive the same road (at 4 it never
// moved, and a parked truck was timed); the benchmark prints how far each truck went.
constexpr float DRIVE_ACCELERATION = 14;
constexpr float DRIVE_SPEED = 8;
constexpr float FIXED_BREAK_FORCE = 50000;
constexpr float SLEEP_LINEAR = 0.05f;
constexpr float SLEEP_ANGULAR = 0.1f;
constexpr float RAGDOLL_ANGULAR_DRAG = 0.05f;
Vec3 RoadBoxPosition(int i);
Vec3 RoadBoxSize();

// The same scene on Bullet alone, with Bullet's own gravity and damping; Step drives the truck
// as the layer's driver component does and steps once.
class RawRagdollScene {
public:
    RawRagdollScene();
    ~RawRagdollScene();
    void Step(float dt);
    uint64_t Hash() const;
    float TruckZ() const { return truck_->getWorldTransform().getOrigin().z(); }

private:
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints_;
    std::vector<std::unique_ptr<btJointFeedback>> feedback_;
    btRigidBody* truck_ = nullptr;
};

}  // namespace kovra::bench
