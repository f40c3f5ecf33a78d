// A trigger zone along the truck's path that reports its action to the controller the first time
// a ragdoll bone enters it in this scene load. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class TutorialTrigger : public Component {
public:
    enum class Action { SLIDE = 0, JUMP = 1, NIL = 2 };
    Action action = Action::JUMP;

    // True at the first of the object and its ancestors that carries a MyRagdoll.
    static bool isMyRagdoll(const Object* object);
    bool IsTriggerFired() const { return isTriggerFired; }

    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override { isTriggerFired = false; }
    void OnTriggerEnter(Collider& other) override;

private:
    bool isTriggerFired = false;
};

}  // namespace kovra
