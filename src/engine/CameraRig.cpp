// The virtual-camera rig. Cameras and selectors register themselves when created, so the brain's
// late hook walks two short lists instead of the scene; the lists belong to the engine instance
// that was current when they were filled and are dropped when another one starts (tests restart
// the engine), because stale handles of an old instance could name components of a new one.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/EngineCore.h"
#include "platform/camera_rig.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/runtime.h"

namespace kovra {

namespace {

struct Registry {
    const EngineCore* owner = nullptr;
    std::vector<ComponentHandle> cameras;
    std::vector<ComponentHandle> selectors;
};

Registry& Reg() {
    static Registry registry;
    if (registry.owner != EngineCore::Current()) {
        registry.owner = EngineCore::Current();
        registry.cameras.clear();
        registry.selectors.clear();
    }
    return registry;
}

void Remove(std::vector<ComponentHandle>& list, ComponentHandle h) {
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

Quat Nlerp(Quat a, Quat b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0) b = {-b.x, -b.y, -b.z, -b.w};  // the short way round
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
}

}  // namespace

// ---- VirtualCamera ----

void VirtualCamera::VisitFields(FieldVisitor& v) {
    v.Field("follow", follow);
    v.Field("lookAt", lookAt);
    v.Field("followOffset", followOffset);
    v.Field("priority", priority);
    v.Field("activeWhile", activeWhile);
}

void VirtualCamera::OnCreated() { Reg().cameras.push_back(Handle()); }
void VirtualCamera::OnDestroyed() { Remove(Reg().cameras, Handle()); }

bool VirtualCamera::IsEligible() const {
    if (!IsLive()) return false;
    if (activeWhile.generation != 0) {
        const Object* gate = activeWhile.Get();
        if (!gate || !gate->ActiveInHierarchy()) return false;
    }
    for (ComponentHandle h : Reg().selectors) {
        auto* selector = static_cast<const CameraStateSelector*>(h.Get());
        bool selected = false;
        if (selector && selector->Lists(GetObject(), selected) && !selected) return false;
    }
    return true;
}

void VirtualCamera::DesiredPose(Vec3& position, Quat& rotation) const {
    const Object& self = GetObject();
    const Object* target = follow.Get();
    position = target ? target->Position() + followOffset : self.Position();
    const Object* look = lookAt.Get();
    rotation = look ? LookRotation(look->Position() - position) : self.Rotation();
}

// ---- CameraStateSelector ----

void CameraStateSelector::VisitFields(FieldVisitor& v) {
    v.Field("stateNames", stateNames);
    v.Field("stateCameras", stateCameras);
    v.Field("defaultState", defaultState);
}

void CameraStateSelector::OnCreated() {
    if (stateNames.size() != stateCameras.size()) {
        Log::Error("CameraStateSelector on " + GetObject().Name() + ": " + std::to_string(stateNames.size()) +
                   " state names but " + std::to_string(stateCameras.size()) +
                   " cameras; the extra entries are ignored");
        size_t n = std::min(stateNames.size(), stateCameras.size());
        stateNames.resize(n);
        stateCameras.resize(n);
    }
    // A state played before the selector was created (an earlier object's creation hook) wins
    // over the default, so the order of objects in a scene does not decide the view.
    bool playedEarly = !current_.empty() && HasState(current_);
    if (!playedEarly) {
        if (!defaultState.empty() && HasState(defaultState)) current_ = defaultState;
        else if (!stateNames.empty()) current_ = stateNames.front();
        else current_.clear();
    }
    Reg().selectors.push_back(Handle());
}

void CameraStateSelector::OnDestroyed() { Remove(Reg().selectors, Handle()); }

bool CameraStateSelector::HasState(const std::string& stateName) const {
    return std::find(stateNames.begin(), stateNames.end(), stateName) != stateNames.end();
}

bool CameraStateSelector::Play(const std::string& stateName) {
    if (!HasState(stateName)) {
        Log::Error("CameraStateSelector on " + GetObject().Name() + ": no state \"" + stateName + "\"; staying in \"" +
                   current_ + "\"");
        return false;
    }
    current_ = stateName;
    return true;
}

bool CameraStateSelector::Lists(const Object& camera, bool& selected) const {
    bool listed = false;
    selected = false;
    for (size_t i = 0; i < stateCameras.size(); ++i) {
        if (stateCameras[i].Get() != &camera) continue;
        listed = true;
        if (stateNames[i] == current_) selected = true;
    }
    return listed;
}

// ---- CameraBrain ----

void CameraBrain::VisitFields(FieldVisitor& v) { v.Field("blendSeconds", blendSeconds); }

CameraBrain* CameraBrain::Main() { return FindFirstOfType<CameraBrain>(); }

VirtualCamera* CameraBrain::ActiveVirtualCamera() const { return static_cast<VirtualCamera*>(live_.Get()); }

VirtualCamera* CameraBrain::PickLive() const {
    VirtualCamera* best = nullptr;
    for (ComponentHandle h : Reg().cameras) {
        auto* camera = static_cast<VirtualCamera*>(h.Get());
        if (camera && camera->IsEligible() && (!best || camera->priority > best->priority)) best = camera;
    }
    return best;
}

void CameraBrain::OnLateFrame() {
    VirtualCamera* next = PickLive();
    if (!next) return;  // nothing to film from: the camera stays where it is
    Object& self = GetObject();
    if (next->Handle() != live_) {
        bool first = live_.generation == 0;
        live_ = next->Handle();
        fromPosition_ = self.Position();
        fromRotation_ = self.Rotation();
        blendLeft_ = first ? 0 : blendSeconds;
    }
    Vec3 position;
    Quat rotation;
    next->DesiredPose(position, rotation);
    if (blendLeft_ > 0) {
        blendLeft_ = std::max(0.0f, blendLeft_ - Time::DeltaTime());
        float t = blendSeconds > 0 ? 1 - blendLeft_ / blendSeconds : 1;
        t = t * t * (3 - 2 * t);  // ease in and out
        position = Vec3::Lerp(fromPosition_, position, t);
        rotation = Nlerp(fromRotation_, rotation, t);
    }
    // Along the line to the target, so the target keeps its place on the screen.
    if (auto* clearance = self.GetComponent<CameraClearance>(); clearance && clearance->Enabled())
        if (const Object* look = next->lookAt.Get()) {
            const Camera* camera = self.GetComponent<Camera>();
            const float aspect =
                static_cast<float>(Screen::Width()) / static_cast<float>(std::max(1, Screen::Height()));
            clearance->Adjust(position, *look, camera ? camera->EffectiveFieldOfView(aspect) : 60.0f);
        }
    self.SetPositionAndRotation(position, rotation);
}

}  // namespace kovra
