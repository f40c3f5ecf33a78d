// One bone of the rider that counts for damage: a hard impact during GO goes to the controller's
// impact counter and may leave a blood burst at the contact points. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class RagdollRigidBody : public Component {
public:
    static constexpr float MIN_IMPULSE = 1.0f;
    static constexpr float COUNT_AFTER = 1.0f;  // seconds after the launch
    static constexpr int BLOOD_CHANCE_PERCENT = 10;

    TemplateRef bloodEffect;  // may be empty: damage only

    // Uniform scale of a blood burst for an impact of magnitude m: m / 200, but above 2 it is 3.
    static float BloodScale(float magnitude);

    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnContactBegin(const Collision& collision) override;
};

}  // namespace kovra
