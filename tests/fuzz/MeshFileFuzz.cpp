// Mesh files from content: any text is refused with a reason or reads into a mesh whose every
// triangle index is within its vertices and whose normals, if any, match them.
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/MeshFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kovra::MeshFile mesh;
    std::string error;
    if (!kovra::MeshFiles::Parse(text, mesh, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(!mesh.positions.empty() && mesh.triangles.size() % 3 == 0);
    for (uint32_t i : mesh.triangles) FUZZ_CHECK(i < mesh.positions.size());
    FUZZ_CHECK(mesh.normals.empty() || mesh.normals.size() == mesh.positions.size());
    return 0;
}
