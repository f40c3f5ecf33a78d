// A prop held to a carrier's arm by a fixed joint; DropPizza lets it go with a small hop. No
// operation of the game calls it; a menu control may. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class RigidBody;
class FixedJoint;

class MyPizza : public Component {
public:
    static constexpr float DROP_IMPULSE = 15;
    Ref<RigidBody> mainRigidBody;
    Ref<FixedJoint> jointToArm;
    void DropPizza();
    void VisitFields(FieldVisitor& v) override;
};

}  // namespace kovra
