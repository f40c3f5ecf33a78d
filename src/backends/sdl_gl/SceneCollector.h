// Walks the live objects of the loaded scenes once per frame and fills a SceneFrame: world
// matrices accumulated down the hierarchy (so no object is asked for its world transform
// twice), mesh draws, particle systems, the first live light, the main camera's view and the
// canvases. Inactive subtrees are skipped whole. Main thread only.
#pragma once

#include "backends/sdl_gl/SceneFrame.h"

namespace kovra {

class Camera;
class MeshLibrary;

class SceneCollector {
public:
    // `meshes` resolves MeshRenderer names; nullptr collects no mesh draws (UI-only callers).
    void Collect(SceneFrame& frame, MeshLibrary* meshes);

private:
    void Visit(Object& object, const Mat4& parentWorld, SceneFrame& frame, MeshLibrary* meshes, bool underRect);
    bool lightFound_ = false;
    const Camera* camera_ = nullptr;
};

}  // namespace kovra
