// GPU meshes: the five primitives, built once at start-up, and content mesh files, loaded on
// first use and shared by every renderer that names them. A file that fails to load logs one
// error line and draws as a box. Owned by the scene renderer; main thread (GL context).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "backends/sdl_gl/ComponentSlotCache.h"
#include "backends/sdl_gl/MeshData.h"

namespace kovra {

class MeshRenderer;

struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
};

class MeshLibrary {
public:
    MeshLibrary() = default;
    MeshLibrary(const MeshLibrary&) = delete;
    MeshLibrary& operator=(const MeshLibrary&) = delete;
    ~MeshLibrary();
    void Init();
    void Release();
    // The mesh the renderer names, memoised per component.
    const GpuMesh* Find(const MeshRenderer& renderer);
    // By name: a primitive or a content path.
    const GpuMesh* FindByName(const std::string& name);
    static void Upload(const MeshData& data, GpuMesh& out);
    static void Free(GpuMesh& mesh);

private:
    enum { BOX, SPHERE, CAPSULE, CYLINDER, PLANE, PRIMITIVE_COUNT };
    GpuMesh primitives_[PRIMITIVE_COUNT];
    std::unordered_map<std::string, std::unique_ptr<GpuMesh>> files_;  // nullptr: failed, drawn as a box
    ComponentSlotCache<const GpuMesh> memo_;
};

}  // namespace kovra
