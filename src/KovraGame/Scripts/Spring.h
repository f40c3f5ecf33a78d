// A spring pad that fires once per level build when a part of the truck or the ragdoll enters its
// trigger: it kicks the entering part's body with the radial explosion force (bounded in speed for
// any mass) and rises by spring_height at spring_speed, one step per frame, then stays up. Main
// thread only.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/physics.h"

namespace kovra {

class Spring : public Component {
public:
    static constexpr float KICK_RADIUS = 1;
    static constexpr float MAX_KICK_SPEED = 12;  // m/s the kick may give any body

    float spring_height = 2;
    float spring_speed = 10;
    float explosive_force = 10;

    bool isUnderTag(const Object* node, const std::string& tag) const;
    bool SpringEnabled() const { return springEnabled; }
    Vec3 OriginalPos() const { return originalPos; }
    Sequence StartSpring();

    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override;
    void OnTriggerEnter(Collider& other) override;

private:
    void Kick(RigidBody& body) const;
    Vec3 originalPos{};
    bool springEnabled = false;
};

}  // namespace kovra
