// Triangle meshes on the CPU side: the built-in primitives and content mesh files made drawable.
// Pure data (no GL), built once per kind and uploaded by MeshLibrary. Any thread.
//
// Primitive sizes (before the object's scale): "box" 1 x 1 x 1; "sphere" diameter 1; "capsule"
// and "cylinder" diameter 1 and height 2 along Y; "plane" 1 x 1 in XZ facing +Y (one-sided). All
// are centred on the object's origin.
//
// Mesh file (a content path ending in .json):
//   {"vertices": [[x, y, z], ...],            positions in object space, metres
//    "triangles": [i0, i1, i2, ...],           three vertex indices per triangle
//    "normals": [[x, y, z], ...]}              optional, one per vertex; else smoothed from faces
// Triangles are wound so that cross(b - a, c - a) points out of the surface: clockwise when seen
// from outside, in the left-handed frame. Back faces are culled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/MeshFile.h"
#include "platform/math.h"

namespace kovra {

struct MeshData {
    std::vector<float> vertices;    // 6 floats per vertex: position xyz, normal xyz
    std::vector<uint32_t> indices;  // 3 per triangle
    size_t VertexCount() const { return vertices.size() / 6; }
    Vec3 Position(uint32_t i) const { return {vertices[i * 6], vertices[i * 6 + 1], vertices[i * 6 + 2]}; }
    Vec3 Normal(uint32_t i) const { return {vertices[i * 6 + 3], vertices[i * 6 + 4], vertices[i * 6 + 5]}; }
};

namespace Meshes {
MeshData Box();
MeshData Sphere(int segments = 24, int rings = 16);
MeshData Capsule(int segments = 20, int rings = 16);
MeshData Cylinder(int segments = 24);
MeshData Plane();
// The primitive by its authored name; false when `name` is not a primitive.
bool Primitive(std::string_view name, MeshData& out);
// A mesh file as read by MeshFiles (engine/MeshFile.h, the one reader of mesh files), with
// smoothed normals when it gives none. False with `error` when it has no triangles to draw.
bool FromFile(const MeshFile& file, MeshData& out, std::string& error);
// Mesh-file text through MeshFiles::Parse and FromFile. False with `error` set (no partial output).
bool ParseJson(std::string_view text, MeshData& out, std::string& error);
}  // namespace Meshes

}  // namespace kovra
