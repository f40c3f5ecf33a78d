// The virtual-camera rig: virtual cameras (follow and look-at targets, a follow offset, a
// priority), a state selector that makes one camera per named state eligible, and a brain on the
// object that carries the real Camera, which blends that object toward the live virtual camera
// in the late hooks. Components are owned by their objects; main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/reflect.h"

namespace kovra {

// A placement the brain can take. With a follow target the camera sits at the target's position
// plus `followOffset` (world axes); otherwise at its own object. With a look-at target it faces
// it; otherwise it keeps its own object's rotation.
class VirtualCamera : public Component {
public:
    ObjectRef follow;
    ObjectRef lookAt;
    Vec3 followOffset{0, 2, -6};
    int priority = 10;      // the highest eligible priority is live; ties go to the earliest created
    ObjectRef activeWhile;  // optional: eligible only while this object is active (a menu, say)
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnDestroyed() override;

    // Eligible: live, its gate (if any) active, and selected by every state selector listing it.
    bool IsEligible() const;
    // Where this camera wants the real camera now.
    void DesiredPose(Vec3& position, Quat& rotation) const;
};

// Named states, each naming one virtual camera; Play switches by name. Cameras listed in any state
// are eligible only while their state is the current one; other cameras are not affected.
// Authored as two lists of equal length: `stateNames` and `stateCameras` (object ids).
class CameraStateSelector : public Component {
public:
    std::vector<std::string> stateNames;
    std::vector<ObjectRef> stateCameras;
    std::string defaultState;  // empty: the first state
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnDestroyed() override;

    // Switches to the named state. An unknown name logs an error line and keeps the current state.
    bool Play(const std::string& stateName);
    const std::string& CurrentState() const { return current_; }
    bool HasState(const std::string& stateName) const;
    // True when `camera` is listed in some state; `selected` tells whether that state is current.
    bool Lists(const Object& camera, bool& selected) const;

private:
    std::string current_;
};

// On the object with the real Camera: each late frame picks the live virtual camera and moves its
// object there, blending over `blendSeconds` (game clock, so a paused game holds the blend) after
// a switch. The first live camera is taken at once.
class CameraBrain : public Component {
public:
    float blendSeconds = 0.8f;
    void VisitFields(FieldVisitor& v) override;
    void OnLateFrame() override;

    VirtualCamera* ActiveVirtualCamera() const;
    bool IsBlending() const { return blendLeft_ > 0; }
    // The brain of the scene (first one found), or nullptr.
    static CameraBrain* Main();

private:
    VirtualCamera* PickLive() const;
    ComponentHandle live_{};
    Vec3 fromPosition_{};
    Quat fromRotation_{};
    float blendLeft_ = 0;
};

}  // namespace kovra
