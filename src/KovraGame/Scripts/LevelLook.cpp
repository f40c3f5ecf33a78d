#include "KovraGame/Scripts/LevelLook.h"

namespace kovra {

namespace {

// A look as the camera and the light hold it.
struct Look {
    Color sky;
    Color sunColor;
    float sunIntensity = 1;
    Quat sunRotation = Quat::Identity();
    bool sunShadows = true;

    static Look Of(const Camera* camera, const DirectionalLight* sun) {
        Look l;
        if (camera) l.sky = camera->background;
        if (sun) l = {l.sky, sun->color, sun->intensity, sun->GetObject().Rotation(), sun->shadows};
        return l;
    }
    void PutOn(Camera* camera, DirectionalLight* sun) const {
        if (camera) camera->background = sky;
        if (!sun) return;
        sun->color = sunColor;
        sun->intensity = sunIntensity;
        sun->shadows = sunShadows;
        sun->GetObject().SetRotation(sunRotation);
    }
};

// The look that owns the camera and light, and the scene's own look, kept from the moment the
// first level took over until the last one let go.
const LevelLook* owner = nullptr;
Look sceneLook;

}  // namespace

void LevelLook::VisitFields(FieldVisitor& v) {
    v.Field("sky", sky);
    v.Field("sunColor", sunColor);
    v.Field("sunIntensity", sunIntensity);
    v.Field("sunRotation", sunRotation);
    v.Field("sunShadows", sunShadows);
}

const LevelLook* LevelLook::Current() { return owner; }

void LevelLook::Apply() {
    Camera* camera = Camera::Main();
    auto* sun = FindFirstOfType<DirectionalLight>();
    // A level replacing another (the shop's rebuild) keeps the scene's look the first one saved.
    if (!owner) sceneLook = Look::Of(camera, sun);
    owner = this;
    Look{sky, sunColor, sunIntensity, sunRotation, sunShadows}.PutOn(camera, sun);
}

void LevelLook::OnDestroyed() {
    if (owner != this) return;  // a later level has the camera and light now
    owner = nullptr;
    sceneLook.PutOn(Camera::Main(), FindFirstOfType<DirectionalLight>());
}

}  // namespace kovra
