// Joint constraints: fixed joints as Bullet's fixed constraint (6-DoF, all locked), character
// joints as cone-twist with the twist range centred by the frames, hinges as hinge constraints.
// Frames are put at body A's centre of mass (fixed) or at the authored anchor, so that the
// feedback force on A carries no lever arm of the frame.
#include "backends/bullet/BulletJoints.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "backends/bullet/BulletPhysics.h"
#include "platform/log.h"

namespace kovra {
namespace {

btRigidBody& BodyOrWorld(BodyRecord* b) { return b ? *b->rb : btTypedConstraint::getFixedBody(); }
btTransform WorldOf(BodyRecord* b) { return b ? b->rb->getWorldTransform() : btTransform::getIdentity(); }

// A world frame at the joint's anchor whose X axis is `axis` and Y axis follows `second`.
btTransform AnchorFrame(const Object& o, Vec3 anchor, Vec3 axis, Vec3 second) {
    btVector3 x = ToBt(o.TransformDirection(axis));
    if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
    x.normalize();
    btVector3 y = ToBt(o.TransformDirection(second));
    y -= x * x.dot(y);
    if (y.length2() < 1e-12f) {
        btVector3 z;
        btPlaneSpace1(x, y, z);
    }
    y.normalize();
    btVector3 z = x.cross(y);
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, ToBt(o.TransformPoint(anchor)));
}

float Radians(float degrees) { return degrees * DEG_TO_RAD; }

}  // namespace

std::unique_ptr<btTypedConstraint> MakeConstraint(Joint& joint, BodyRecord& a, BodyRecord* b) {
    const Object& o = joint.GetObject();
    btTransform ta = a.rb->getWorldTransform();
    btTransform tb = WorldOf(b);
    if (auto* cj = dynamic_cast<CharacterJoint*>(&joint)) {
        float low = std::min(cj->lowTwistLimit, cj->highTwistLimit);
        float high = std::max(cj->lowTwistLimit, cj->highTwistLimit);
        btTransform frame = AnchorFrame(o, cj->anchor, cj->axis, cj->swingAxis);
        // Cone-twist limits the twist symmetrically about the frames' alignment: turn B's frame
        // by the middle of the range so that [low, high] about the rest pose is allowed.
        btTransform centred = frame * btTransform(btQuaternion(btVector3(1, 0, 0), Radians(0.5f * (low + high))));
        auto c = std::make_unique<btConeTwistConstraint>(*a.rb, BodyOrWorld(b), ta.inverse() * frame,
                                                         tb.inverse() * centred);
        auto span = [](float deg) { return std::max(Radians(std::fabs(deg)), 0.01f); };
        c->setLimit(span(cj->swing2Limit), span(cj->swing1Limit), span(0.5f * (high - low)));
        return c;
    }
    if (auto* hj = dynamic_cast<HingeJoint*>(&joint)) {
        // Bullet's hinge turns about the frames' Z axis.
        btTransform frame = AnchorFrame(o, hj->anchor, hj->axis, Vec3{0, 1, 0});
        btTransform zFrame = frame * btTransform(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
        auto c =
            std::make_unique<btHingeConstraint>(*a.rb, BodyOrWorld(b), ta.inverse() * zFrame, tb.inverse() * zFrame);
        if (hj->useLimits)
            c->setLimit(Radians(std::min(hj->minLimit, hj->maxLimit)), Radians(std::max(hj->minLimit, hj->maxLimit)));
        return c;
    }
    // Fixed: frame at A's centre of mass; B keeps its present placement relative to it.
    return std::make_unique<btFixedConstraint>(*a.rb, BodyOrWorld(b), btTransform::getIdentity(), tb.inverse() * ta);
}

void BulletPhysics::BuildJoint(JointRecord& j) {
    j.needsBuild = false;
    Joint* joint = j.joint;
    if (!j.alive || !j.wantInWorld || !joint || joint->IsBroken() || !joint->Enabled()) return;
    const Object& o = joint->GetObject();
    if (!o.ActiveInHierarchy() || o.IsDestroyPending()) return;
    std::string type = joint->Type().name.empty() ? "Joint" : joint->Type().name;
    RigidBody* own = o.GetComponent<RigidBody>();
    if (!own) {
        if (!j.reportedBad) Log::Error(type + " on '" + o.Name() + "' has no RigidBody on its object; joint ignored");
        j.reportedBad = true;
        return;
    }
    RigidBody* other = joint->connectedBody.Get();
    if (!other && joint->connectedBody.handle.generation != 0) {
        if (!j.reportedBad)
            Log::Error(type + " on '" + o.Name() + "' is connected to a body that is missing; joint ignored");
        j.reportedBad = true;
        return;
    }
    if (other == own) {
        if (!j.reportedBad) Log::Error(type + " on '" + o.Name() + "' is connected to its own body; joint ignored");
        j.reportedBad = true;
        return;
    }
    BodyRecord* a = PhysicsAccess::Record(*own);
    BodyRecord* b = other ? PhysicsAccess::Record(*other) : nullptr;
    if (!a || !a->inWorld || !a->rb || (other && (!b || !b->inWorld || !b->rb))) return;  // waits for its bodies
    j.a = a;
    j.b = b;
    j.constraint = MakeConstraint(*joint, *a, b);
    // Feedback on every joint: break thresholds may be lowered at any time.
    j.feedback = btJointFeedback{};
    j.constraint->setJointFeedback(&j.feedback);
    j.constraint->enableFeedback(true);
    world_->addConstraint(j.constraint.get(), true);
    j.inWorld = true;
    a->rb->activate(true);
    if (b) b->rb->activate(true);
}

void BulletPhysics::RemoveJoint(JointRecord& j) {
    if (j.inWorld) world_->removeConstraint(j.constraint.get());
    j.inWorld = false;
    j.constraint.reset();
}

}  // namespace kovra
