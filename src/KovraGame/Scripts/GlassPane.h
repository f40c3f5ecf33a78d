// A pane of glass that shatters when the truck or the rider goes through its trigger: the glass
// sound, a burst of shards in its colour, and the pane is gone (its object hidden) for the rest
// of the level build. Content places it with a trigger collider and a glass-material mesh.
// Main thread only.
#pragma once

#include "platform/engine.h"

namespace kovra {

class GlassPane : public Component {
public:
    Color shardColor{0.75f, 0.88f, 1, 0.9f};
    int shards = 30;

    bool Broken() const { return broken_; }

    void VisitFields(FieldVisitor& v) override;
    void OnTriggerEnter(Collider& other) override;

private:
    bool broken_ = false;
};

}  // namespace kovra
