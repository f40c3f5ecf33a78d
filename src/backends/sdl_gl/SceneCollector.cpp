#include "backends/sdl_gl/SceneCollector.h"

#include "backends/sdl_gl/MeshLibrary.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace kovra {

void SceneCollector::Collect(SceneFrame& frame, MeshLibrary* meshes) {
    frame.Clear();
    lightFound_ = false;
    camera_ = nullptr;
    const Mat4 identity;
    for (Object* root : RootObjects())
        if (root) Visit(*root, identity, frame, meshes, false);
    frame.light.direction = frame.light.direction.Normalized();
    if (frame.light.direction.SqrMagnitude() == 0) frame.light.direction = {0, -1, 0};

    // The same choice as Camera::Main (the live camera of highest depth, the first on a tie),
    // made during this walk instead of a second one.
    if (const Camera* cam = camera_) {
        const Object& o = cam->GetObject();
        frame.view.position = o.Position() + cam->shakeOffset;
        frame.view.rotation = o.Rotation().Normalized();
        frame.view.fieldOfView =
            cam->EffectiveFieldOfView(static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height()));
        frame.view.nearClip = cam->nearClip > 0 ? cam->nearClip : 0.1f;
        frame.view.farClip = cam->farClip > frame.view.nearClip ? cam->farClip : frame.view.nearClip + 500;
        frame.view.background = cam->background;
    }
}

void SceneCollector::Visit(Object& object, const Mat4& parentWorld, SceneFrame& frame, MeshLibrary* meshes,
                           bool underRect) {
    if (!object.ActiveInHierarchy() || object.IsDestroyPending()) return;
    const Mat4 world = parentWorld * Mat4::Trs(object.LocalPosition(), object.LocalRotation(), object.LocalScale());
    bool isRect = false;
    for (Component* c : object.Components()) {
        if (!c->Enabled()) continue;
        if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
            if (!meshes) continue;
            DrawItem item;
            item.mesh = meshes->Find(*mr);
            item.model = world;
            item.color = mr->color;
            item.material = static_cast<int>(mr->Kind());
            // Faint see-through meshes (zones, glass) would cast solid shadows: they cast none.
            item.castShadows = mr->castShadows && mr->color.a >= 0.5f;
            const Vec3 s = object.LocalScale();
            // The sign of the world determinant, from the 3x3 part.
            const float* m = world.m;
            const float det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                              m[8] * (m[1] * m[6] - m[5] * m[2]);
            item.mirrored = det < 0;
            if (s.x == 0 || s.y == 0 || s.z == 0 || !item.mesh) continue;  // nothing to see
            if (mr->color.a <= 0) continue;
            (mr->color.a < 1 ? frame.blended : frame.opaque).push_back(item);
        } else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) {
            if (!ps->particles.empty()) frame.particles.push_back({ps, world});
        } else if (auto* light = dynamic_cast<DirectionalLight*>(c)) {
            if (lightFound_) continue;
            lightFound_ = true;
            frame.light.direction = world.TransformVector(Vec3::Forward());
            frame.light.color = light->color;
            frame.light.intensity = light->intensity;
            frame.light.shadows = light->shadows;
        } else if (auto* cam = dynamic_cast<Camera*>(c)) {
            if (!camera_ || cam->depth > camera_->depth) camera_ = cam;
        } else if (dynamic_cast<RectTransform*>(c)) {
            isRect = true;
        }
    }
    // A Canvas on the topmost RectTransform of a branch covers the screen (platform/ui.h). A
    // canvas object without a RectTransform still owns the widgets below it, as hit testing has it.
    if (!underRect)
        if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && canvas->Enabled())
            frame.canvases.push_back(&object);
    for (Object* child : object.Children())
        if (child) Visit(*child, world, frame, meshes, underRect || isRect);
}

}  // namespace kovra
