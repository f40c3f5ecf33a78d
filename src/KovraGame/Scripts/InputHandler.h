// The drag steering of a run: while the controller is in GO, the horizontal pointer movement of a
// held drag pushes the truck (or the ragdoll once it is free of the truck) along world right as
// an acceleration, once per rendered frame. Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class InputHandler : public Component {
public:
    float force = 0.01f;  // world units per second squared per pixel

    void VisitFields(FieldVisitor& v) override { v.Field("force", force); }
    void OnFrame() override;

private:
    Vec2 lastpos{};
};

}  // namespace kovra
