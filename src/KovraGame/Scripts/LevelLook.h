// The sky and sun of a level: while the level is live, the main camera's background and the
// scene's first directional light take the level's colours, strength and direction; when it goes
// and no later level has taken over, they return to what the scene authored. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class LevelLook : public Component {
public:
    Color sky{0.55f, 0.75f, 0.95f, 1};
    Color sunColor{1, 0.97f, 0.9f, 1};
    float sunIntensity = 1;
    Quat sunRotation = Quat::Euler({50, -30, 0});  // authored as Euler degrees, like a transform
    bool sunShadows = true;

    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override { Apply(); }
    void OnFirstFrame() override { Apply(); }  // a camera or light made after the level
    void OnDestroyed() override;

    // The look that owns the camera and light now, or null when the scene's own look shows.
    static const LevelLook* Current();

private:
    void Apply();
};

}  // namespace kovra
