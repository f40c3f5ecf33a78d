#include "KovraGame/Scripts/MyPizza.h"

#include "platform/physics.h"

namespace kovra {

void MyPizza::VisitFields(FieldVisitor& v) {
    v.Field("mainRigidBody", mainRigidBody);
    v.Field("jointToArm", jointToArm);
}

void MyPizza::DropPizza() {
    // A break force of 0 gives way under any load. The physics backend only watches the limits
    // of joints made with a finite one, so the drop also breaks the joint itself, at once.
    if (FixedJoint* joint = jointToArm.Get()) {
        joint->breakForce = 0;
        joint->Break();
    }
    if (RigidBody* body = mainRigidBody.Get()) body->AddForce(Vec3::Up() * DROP_IMPULSE, ForceMode::Impulse);
}

}  // namespace kovra
