#include "KovraGame/Scripts/MyPizza.h"

#include "platform/physics.h"

namespace kovra {

void MyPizza::VisitFields(FieldVisitor& v) {
    v.Field("mainRigidBody", mainRigidBody);
    v.Field("jointToArm", jointToArm);
}

void MyPizza::DropPizza() {
    // A break force of 0 gives way before the next solve; breaking it here as well lets the prop
    // go in this very frame, so nothing reads it as held in between.
    if (FixedJoint* joint = jointToArm.Get()) {
        joint->breakForce = 0;
        joint->Break();
    }
    if (RigidBody* body = mainRigidBody.Get()) body->AddForce(Vec3::Up() * DROP_IMPULSE, ForceMode::Impulse);
}

}  // namespace kovra
