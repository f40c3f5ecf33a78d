// Level props and hazards: the spring pad, the barrel trigger, the droppable carried prop, the
// waypoint patrol, the pulsing scale, the object that faces the ragdoll, and marker components
// that other code or content looks for. Created and destroyed with the level. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

namespace kovra {

class RigidBody;
class FixedJoint;
class ExplosiveBarrel;

// True when the node or one of its ancestors carries `tag`.
bool isUnderTag(const Object* node, const std::string& tag);

// A contact with an object carrying this freezes the truck for the rest of the run.
class ObstacleStopTruck : public Component {};
// Markers content may carry; nothing reads them.
class NCPTruck : public Component {};
class Goal : public Component {};

// A pad that fires once when the truck or the ragdoll enters its trigger: it kicks the entering
// body outward with the radial explosion force and rises by spring_height at spring_speed.
class Spring : public Component {
public:
    float spring_height = 2;
    float spring_speed = 10;
    float explosive_force = 10;

    bool isUnderTag(const Object* node, const std::string& tag) const { return kovra::isUnderTag(node, tag); }
    bool SpringEnabled() const { return springEnabled; }
    Vec3 OriginalPos() const { return originalPos; }
    Sequence StartSpring();

    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Vec3 originalPos{};
    bool springEnabled = false;
};

// Sets the explode request of the barrel on the same object when the truck or the ragdoll hits it.
class MyExplosive : public Component {
public:
    bool isUnderTag(const Object* node, const std::string& tag) const { return kovra::isUnderTag(node, tag); }
    void OnFirstFrame() override;
    void OnContactBegin(const Collision& collision) override;

private:
    ComponentHandle explosiveBarrelScript;
};

// A prop held to a carrier's arm by a fixed joint; DropPizza lets it go with a small hop.
class MyPizza : public Component {
public:
    static constexpr float DROP_IMPULSE = 15;
    Ref<RigidBody> mainRigidBody;
    Ref<FixedJoint> jointToArm;
    void DropPizza();
    void VisitFields(FieldVisitor& v) override;
};

// Moves `target` along the waypoints, in order and round again, by setting its position.
class MyPathFollow : public Component {
public:
    static constexpr float ARRIVE_DISTANCE = 1.0f;
    ObjectRef target;
    std::vector<ObjectRef> points;
    float speed = 2;
    float startPos = 0;  // 0 at the first point, 1 at the second; not clamped

    int FromPoint() const { return fromPoint; }
    int ToPoint() const { return toPoint; }

    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    Vec3 PointPosition(int i) const;
    int fromPoint = 0;
    int toPoint = 1;
};

// Swings the local x and y scale with a sine of the game clock, once per physics step.
class motionStretch : public Component {
public:
    float speed = 1;
    float magnitude = 1;
    float Change() const { return change; }
    void VisitFields(FieldVisitor& v) override;
    void OnPhysicsStep() override;

private:
    float change = 0;
};

// Keeps its forward axis on the run's ragdoll, world up as up.
class MyReceiver : public Component {
public:
    void OnFrame() override;
};

// Turns `forward` into a rotation whose +Z points along it with `up` as up; identity for a zero
// direction.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
// The shortest rotation that turns `from` onto `to` (both need not be unit length).
Quat FromToRotation(Vec3 from, Vec3 to);

}  // namespace kovra
