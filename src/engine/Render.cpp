// Authored fields of the render components and the choice of the main camera.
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
    // Reused between calls: the renderer and the camera rig ask every frame.
    static std::vector<Camera*> cameras;
    cameras.clear();
    for (Object* r : RootObjects()) r->GetComponentsInChildren<Camera>(cameras);
    Camera* best = nullptr;
    for (Camera* c : cameras)
        if (c->IsLive() && (!best || c->depth > best->depth)) best = c;
    return best;
}

void MeshRenderer::VisitFields(FieldVisitor& v) {
    v.Field("mesh", mesh);
    v.Field("color", color);
    v.Field("castShadows", castShadows);
}

void DirectionalLight::VisitFields(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("intensity", intensity);
    v.Field("shadows", shadows);
}

}  // namespace kovra
