#include "KovraGame/Scripts/Spring.h"

#include <algorithm>

#include "KovraGame/Scripts/MyRagdoll.h"
#include "KovraGame/Scripts/SceneHelpers.h"
#include "KovraGame/Scripts/SoundManager.h"
#include "platform/physics.h"

namespace kovra {

void Spring::VisitFields(FieldVisitor& v) {
    v.Field("spring_height", spring_height);
    v.Field("spring_speed", spring_speed);
    v.Field("explosive_force", explosive_force);
}

bool Spring::isUnderTag(const Object* node, const std::string& tag) const { return kovra::isUnderTag(node, tag); }

void Spring::OnFirstFrame() {
    originalPos = GetObject().Position();
    springEnabled = false;
}

void Spring::OnTriggerEnter(Collider& other) {
    Object& node = other.GetObject();
    static std::string line;  // kept between touches: logging one allocates nothing
    Log::Info(line.assign("OnTrigger Enter other=").append(node.Name()));
    if (springEnabled) return;
    bool truck = isUnderTag(&node, "Truck");
    if (!truck && !isUnderTag(&node, "Player")) return;
    Log::Info("Srping Enter");
    springEnabled = true;
    StartSequence(StartSpring());
    if (SoundManager* sound = SoundManager::instance) sound->PlaySpringSound();

    // The part that entered first kicks the body it belongs to: a wheel or the cab its vehicle's
    // body, a bone of a riding rider that bone.
    RigidBody* body = nullptr;
    if (truck) {
        body = other.AttachedRigidBody();
    } else if (MyRagdoll* ragdoll = node.GetComponentInParent<MyRagdoll>()) {
        body = ragdoll->mainRigidBody.Get();
    }
    if (body) Kick(*body);
}

void Spring::Kick(RigidBody& body) const {
    // The radial push for one step, at most MAX_KICK_SPEED for the body's mass: the authored
    // force lifts a truck, and gave a light bone hundreds of metres per second.
    float step = Time::FixedDeltaTime();
    float force = std::min(explosive_force, MAX_KICK_SPEED * body.Mass() / step);
    body.AddExplosionForce(force, GetObject().Position(), KICK_RADIUS, 0, ForceMode::Force);
}

Sequence Spring::StartSpring() {
    Object& self = GetObject();
    // The height is measured from the resting position, not added up. At speed 10 a frame of 0.02
    // s lifts the pad 0.2 units.
    while (self.Position().y - originalPos.y < spring_height) {
        Vec3 p = self.Position();
        self.SetPosition(MoveTowards(p, p + Vec3::Up() * spring_height, spring_speed * Time::DeltaTime()));
        co_await NextFrame{};
    }
}

}  // namespace kovra
