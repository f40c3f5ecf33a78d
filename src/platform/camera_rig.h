// The virtual-camera rig: virtual cameras (follow and look-at targets, a follow offset, a
// priority), a state selector that makes one camera per named state eligible, a brain on the
// object that carries the real Camera, which blends that object toward the live virtual camera
// in the late hooks, and the clearance beside it that keeps what is filmed in view. Components are
// owned by their objects; main thread only.
#pragma once

#include <string>
#include <unordered_map>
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

// Beside a CameraBrain: keeps the filmed subject in view. Scenery (every drawn mesh outside the
// subject and its carrier) that stands between the look-at target and the camera, and would fill
// `screenShare` of the screen's height or more, pulls the camera in to just before it (at once;
// it eases back out at `releaseSpeed`). The carrier's meshes in the way, or around the camera, are
// drawn faded to `fadeAlpha` instead and restored once clear. Meshes are judged by their drawn
// bounds; faint ones (alpha below 0.5) never block.
class CameraClearance : public Component {
public:
    float margin = 0.3f;       // metres kept before an obstacle
    float minDistance = 0.8f;  // the camera never comes closer to the target than this
    float screenShare = 0.5f;  // share of the screen's height an obstacle must cover to block
    float fadeAlpha = 0.3f;    // alpha of the carrier's meshes in the way
    float releaseSpeed = 6;    // metres per second the camera eases back out
    // Headless runs show nothing, so the walk over the meshes is skipped there unless asked for.
    bool inHeadless = false;
    void VisitFields(FieldVisitor& v) override;

    // The filmed subject (ignored, it is what must be seen) and what carries it (faded, never
    // pulled in for). Without a subject, the look-at target's own object and what is below it.
    void SetSubject(Object* subject, Object* carrier);
    // Called by the brain with the position it chose; moves `position` toward `lookAt` when blocked.
    void Adjust(Vec3& position, const Object& lookAt, float fieldOfViewDegrees);
    // Meshes drawn faded now (tests, the log).
    size_t FadedCount() const { return faded_.size(); }
    void OnDestroyed() override;

private:
    struct Faded {
        ComponentHandle renderer;
        float alpha = 1;     // the authored alpha, restored when clear
        unsigned stamp = 0;  // the last Adjust that found it in the way
    };
    struct Walk;
    void Visit(Object& object, Vec3 p, Quat r, Vec3 s, bool carried, Walk& walk);
    void Fade(Component& renderer, float& alpha);
    void RestoreStale();
    bool LocalBounds(const std::string& mesh, Vec3& lo, Vec3& hi);

    ObjectRef subject_;
    ObjectRef carrier_;
    std::vector<Faded> faded_;
    std::unordered_map<std::string, std::pair<Vec3, Vec3>> meshBounds_;  // mesh files, read once
    unsigned stamp_ = 0;
    float distance_ = -1;  // the eased distance to the target, -1 while nothing blocks
};

}  // namespace kovra
