// Content mesh files, read once per path with one set of checks, for the physics mesh colliders
// and the renderer alike. A file is a JSON object:
//   {"vertices": [[x, y, z], ...], "triangles": [i0, i1, i2, ...], "normals": [[x, y, z], ...]}
// ("triangles" may be left out for a convex hull of the vertices; "normals" is optional, one per
// vertex). Main thread only; a loaded file stays until the process ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace kovra {

struct MeshFile {
    std::vector<Vec3> positions;      // at least one
    std::vector<uint32_t> triangles;  // three per triangle, each below positions.size()
    std::vector<Vec3> normals;        // one per position, or empty when the file gives none
};

namespace MeshFiles {
// False with `error` (and `out` untouched) on text that is not a JSON object, no vertices, a
// vertex or normal that is not three finite numbers, a triangle list that is not whole triangles
// of indices within the vertices, or a normals list of another length.
bool Parse(std::string_view text, MeshFile& out, std::string& error);
// The file at the content path, read and checked at its first use and kept; nullptr with `error`
// when it cannot be read or fails the checks (the same error again on later calls).
const MeshFile* Load(const std::string& contentPath, std::string& error);
}  // namespace MeshFiles

}  // namespace kovra
