/*
 * Turns CPU meshes into GL vertex arrays and hands out pointers to them by name. Find tries the
 * per-component memo and falls back to FindByName, which checks the primitives, then the loaded
 * files, and loads a file on its first request. Init must run with the GL functions loaded before
 * anything is drawn, because the box it uploads also stands in for failed files. Returned pointers
 * hold until Release.
 */
#include "backends/sdl_gl/MeshLibrary.h"

#include "backends/sdl_gl/GlFunctions.h"
#include "platform/assets.h"
#include "platform/log.h"
#include "platform/render.h"

namespace kovra {

// Running after an explicit Release does no harm, because Free zeroes the handles it deletes.
MeshLibrary::~MeshLibrary() { Release(); }

void MeshLibrary::Init() {
    Upload(Meshes::Box(), primitives_[BOX]);
    Upload(Meshes::Sphere(), primitives_[SPHERE]);
    Upload(Meshes::Capsule(), primitives_[CAPSULE]);
    Upload(Meshes::Cylinder(), primitives_[CYLINDER]);
    Upload(Meshes::Plane(), primitives_[PLANE]);
}

void MeshLibrary::Release() {
    for (GpuMesh& m : primitives_) Free(m);
    for (auto& [path, mesh] : files_)
        if (mesh) Free(*mesh);
    files_.clear();
    // The memo holds plain pointers into the meshes dropped above, so it must be emptied with
    // them.
    memo_.Clear();
}

void MeshLibrary::Upload(const MeshData& data, GpuMesh& out) {
    Free(out);
    gl::GenVertexArrays(1, &out.vao);
    gl::GenBuffers(1, &out.vbo);
    gl::GenBuffers(1, &out.ibo);
    // The vertex array is bound first because it records the index buffer binding and the
    // attribute layout set below.
    gl::BindVertexArray(out.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, out.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)), data.vertices.data(),
                   GL_STATIC_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, out.ibo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                   data.indices.data(), GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    gl::EnableVertexAttribArray(1);
    // Each vertex takes 24 bytes, with the normal starting 12 bytes in, matching the layout
    // AddVertex writes.
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    gl::BindVertexArray(0);
    out.indexCount = static_cast<int>(data.indices.size());
}

void MeshLibrary::Free(GpuMesh& m) {
    // The function pointer is null until GL is loaded, which lets a library that was never
    // initialised be destroyed.
    if (!gl::DeleteBuffers) return;
    if (m.vao) gl::DeleteVertexArrays(1, &m.vao);
    if (m.vbo) gl::DeleteBuffers(1, &m.vbo);
    if (m.ibo) gl::DeleteBuffers(1, &m.ibo);
    m = {};
}

const GpuMesh* MeshLibrary::Find(const MeshRenderer& renderer) {
    if (const GpuMesh* m = memo_.Find(renderer.Handle(), renderer.mesh)) return m;
    const GpuMesh* m = FindByName(renderer.mesh);
    // A failed file memoises the box, so later frames skip the name lookup too.
    memo_.Store(renderer.Handle(), renderer.mesh, m);
    return m;
}

const GpuMesh* MeshLibrary::FindByName(const std::string& name) {
    // The order must match the enum in the header, since the index found here selects the slot in
    // primitives_.
    static const char* const NAMES[PRIMITIVE_COUNT] = {"box", "sphere", "capsule", "cylinder", "plane"};
    for (int i = 0; i < PRIMITIVE_COUNT; ++i)
        if (name == NAMES[i]) return &primitives_[i];
    // An unnamed mesh is a box by design, with no file access and no error line.
    if (name.empty()) return &primitives_[BOX];
    auto it = files_.find(name);
    if (it == files_.end()) {
        std::unique_ptr<GpuMesh> mesh;
        std::string error;
        MeshData data;
        const MeshFile* file = MeshFiles::Load(name, error);
        if (!file) {
            Log::Error("Renderer: mesh " + Log::Quote(name) +
                       (error == "cannot be read" ? " cannot be read" : ": " + error) + "; drawn as a box");
        } else if (!Meshes::FromFile(*file, data, error)) {
            Log::Error("Renderer: mesh " + Log::Quote(name) + ": " + error + "; drawn as a box");
        } else {
            mesh = std::make_unique<GpuMesh>();
            Upload(data, *mesh);
        }
        // Failures are stored as null as well, so a bad file is tried and logged once rather than
        // on each lookup.
        it = files_.emplace(name, std::move(mesh)).first;
    }
    return it->second ? it->second.get() : &primitives_[BOX];
}

}  // namespace kovra
