// Authored fields of the render components and the choice of the main camera.
#include <cmath>

#include "engine/EngineState.h"
#include "platform/render.h"
#include "platform/runtime.h"

namespace kovra {

void Camera::VisitFields(FieldVisitor& v) {
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClip", nearClip);
    v.Field("farClip", farClip);
    v.Field("background", background);
    v.Field("depth", depth);
}

Camera* Camera::Main() {
    // The renderer, the camera rig and the effects ask every frame: the tree is walked again
    // only when it changed. Every camera is kept, inactive ones too, in tree order, so turning
    // one on or off, or changing its depth, needs no walk: both are read on each call.
    static std::vector<Camera*> cameras;
    static uint64_t walkedVersion = 0;
    const EngineState& s = EngineState::Current();
    if (walkedVersion != s.treeVersion) {
        cameras.clear();
        for (Object* r : s.roots) r->GetComponentsInChildren<Camera>(cameras, true);
        walkedVersion = s.treeVersion;
    }
    Camera* best = nullptr;
    for (Camera* c : cameras)
        if (c->IsLive() && (!best || c->depth > best->depth)) best = c;
    return best;
}

float Camera::EffectiveFieldOfView(float aspect) const {
    const float fov = Clamp(fieldOfView, 1, 179);
    if (!(aspect > 0) || aspect >= 1) return fov;
    // Half the narrowing made up: an upright 9:16 screen sees about 75 degrees up and down
    // instead of 60, and half as wide as a landscape one instead of a third.
    const float t = std::tan(fov * 0.5f * DEG_TO_RAD) / std::sqrt(aspect);
    return Clamp(2.0f * std::atan(t) / DEG_TO_RAD, 1, 120);
}

bool Camera::WorldToScreen(Vec3 world, Vec2& screen) const {
    const Object& o = GetObject();
    const Vec3 local = o.Rotation().Normalized().Inverse() * (world - (o.Position() + shakeOffset));
    if (local.z <= 1e-4f) return false;
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    const float t = std::tan(EffectiveFieldOfView(w / h) * 0.5f * DEG_TO_RAD);
    const float nx = local.x / (local.z * t * (w / h)), ny = local.y / (local.z * t);
    screen = {(nx + 1) * 0.5f * w, (ny + 1) * 0.5f * h};
    return true;
}

void MeshRenderer::VisitFields(FieldVisitor& v) {
    v.Field("mesh", mesh);
    v.Field("color", color);
    v.Field("castShadows", castShadows);
    v.Field("material", material);
    kind_ = MaterialOf(material);
}

Material MeshRenderer::MaterialOf(const std::string& name) {
    static const std::pair<const char*, Material> names[] = {
        {"plain", Material::Plain},     {"grass", Material::Grass}, {"road", Material::Road},
        {"stripes", Material::Stripes}, {"glass", Material::Glass}, {"paint", Material::Paint},
        {"metal", Material::Metal},
    };
    for (auto& [n, m] : names)
        if (name == n) return m;
    return Material::Plain;
}

void DirectionalLight::VisitFields(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("intensity", intensity);
    v.Field("shadows", shadows);
}

}  // namespace kovra
