// Burst objects of one template kept for reuse, so steady play makes no objects per impact: a
// pooled burst goes inactive when it has faded and the next impact wakes it where it lands. The
// entries are weak handles, so a scene load that destroys them leaves the pool to fill again.
// Main thread only.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace kovra {

class BurstPool {
public:
    static constexpr size_t PREMADE = 8;  // sleeping bursts made with the scene
    static constexpr size_t MOST = 64;    // beyond this, a burst is made and not kept

    // The pool of bursts of `templ`, one for each template.
    static BurstPool& For(const TemplateRef& templ);

    // Makes the sleeping bursts of this scene, once (again after a scene load destroyed them).
    void Prepare();
    // A burst placed at `position`, turned by `rotation`, active; nullptr if the template has none.
    Object* Take(Vec3 position, Quat rotation);

private:
    explicit BurstPool(TemplateRef templ) : templ_(std::move(templ)) {}
    Object* Make(Vec3 position, Quat rotation, bool keep);

    TemplateRef templ_;
    std::vector<ObjectRef> objects_;
};

}  // namespace kovra
