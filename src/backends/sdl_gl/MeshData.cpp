/*
 * Builds indexed triangle lists with six floats per vertex, either from formulas for the
 * primitives or from a parsed mesh file. Each generator first appends vertices with AddVertex and
 * then passes the returned indices to AddQuad or AddTriangle, which read positions and normals
 * back out of the mesh, so vertices must exist before the triangles that use them. Winding is
 * settled there from the normals, which lets generators list corners in either direction. FromFile
 * bypasses that step and keeps the file's own index order.
 */
#include "backends/sdl_gl/MeshData.h"

namespace kovra {
namespace {

uint32_t AddVertex(MeshData& m, Vec3 p, Vec3 n) {
    m.vertices.insert(m.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    return static_cast<uint32_t>(m.VertexCount() - 1);
}

// Adds a triangle wound so that its face normal agrees with its vertex normals. The primitives
// are convex (per part), so the vertex normals tell outside from inside.
void AddTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    Vec3 face = Vec3::Cross(m.Position(b) - m.Position(a), m.Position(c) - m.Position(a));
    // The cross product's length is twice the triangle's area, so this squared limit drops areas
    // below about 5e-8.
    if (face.SqrMagnitude() < 1e-14f) return;  // degenerate (sphere poles)
    // The sum is left unnormalised because the next test needs just its sign.
    Vec3 n = m.Normal(a) + m.Normal(b) + m.Normal(c);
    if (Vec3::Dot(face, n) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Corners must follow the perimeter, in either direction, because the split runs along a-c. Each
// half is tested separately: at a sphere's top pole a and d coincide, so a, c, d is dropped and a,
// b, c remains.
void AddQuad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

// Rings of a sphere of radius 0.5; rows above the equator are lifted by `halfStretch` and rows
// below lowered by it, which turns the sphere into a capsule (the equator row is doubled).
MeshData RoundShape(int segments, int rings, float halfStretch) {
    MeshData m;
    std::vector<float> rowY;
    std::vector<float> rowTheta;
    for (int i = 0; i <= rings; ++i) {
        float theta = PI * static_cast<float>(i) / static_cast<float>(rings);
        // The equator angle is pushed twice, at +halfStretch and -halfStretch, and the quads
        // joining those two rows become the capsule's straight wall. With 16 rings, i = 8 yields
        // both rows, giving 18 rows in all.
        if (halfStretch > 0 && i == rings / 2) {
            rowTheta.push_back(theta);
            rowY.push_back(halfStretch);
            rowTheta.push_back(theta);
            rowY.push_back(-halfStretch);
            continue;
        }
        rowTheta.push_back(theta);
        rowY.push_back(i < rings / 2 ? halfStretch : -halfStretch);
    }
    // The last column repeats the first one's position at phi = 2 PI, so quads need no
    // wrap-around. With 24 segments a row holds 25 vertices, and row 2, column 3 is index 53.
    const int cols = segments + 1;
    for (size_t r = 0; r < rowTheta.size(); ++r) {
        float st = std::sin(rowTheta[r]), ct = std::cos(rowTheta[r]);
        for (int j = 0; j <= segments; ++j) {
            float phi = 2 * PI * static_cast<float>(j) / static_cast<float>(segments);
            Vec3 n{st * std::cos(phi), ct, st * std::sin(phi)};
            // The row offset moves the position but not the normal, so the caps keep a sphere's
            // shading.
            AddVertex(m, n * 0.5f + Vec3{0, rowY[r], 0}, n);
        }
    }
    for (size_t r = 0; r + 1 < rowTheta.size(); ++r)
        for (int j = 0; j < segments; ++j) {
            auto at = [&](size_t row, int col) { return static_cast<uint32_t>(row * cols + col); };
            AddQuad(m, at(r, j), at(r + 1, j), at(r + 1, j + 1), at(r, j + 1));
        }
    return m;
}

}  // namespace

namespace Meshes {

// Corners are not shared between faces, since each face needs its own flat normal: 6 faces of 4
// vertices give 24 vertices and 36 indices.
MeshData Box() {
    MeshData m;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vec3 n : normals) {
        // Two axes spanning the face.
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        // The cross product of two perpendicular unit vectors is again unit length, so the half
        // steps along u and v below span a 1 x 1 face.
        Vec3 v = Vec3::Cross(n, u);
        Vec3 c = n * 0.5f;
        uint32_t a = AddVertex(m, c - u * 0.5f - v * 0.5f, n);
        uint32_t b = AddVertex(m, c + u * 0.5f - v * 0.5f, n);
        uint32_t d = AddVertex(m, c + u * 0.5f + v * 0.5f, n);
        uint32_t e = AddVertex(m, c - u * 0.5f + v * 0.5f, n);
        // The order a, b, d, e walks round the face, as AddQuad requires.
        AddQuad(m, a, b, d, e);
    }
    return m;
}

MeshData Sphere(int segments, int rings) { return RoundShape(segments, rings, 0); }

MeshData Capsule(int segments, int rings) { return RoundShape(segments, rings + (rings & 1), 0.5f); }

MeshData Cylinder(int segments) {
    MeshData m;
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap == 0 ? 1.0f : -1.0f;
        Vec3 n{0, y, 0};
        uint32_t centre = AddVertex(m, {0, y, 0}, n);
        uint32_t first = static_cast<uint32_t>(m.VertexCount());
        for (int j = 0; j <= segments; ++j) {
            float phi = 2 * PI * static_cast<float>(j) / static_cast<float>(segments);
            AddVertex(m, {0.5f * std::cos(phi), y, 0.5f * std::sin(phi)}, n);
        }
        // A fan round the centre vertex; the rim's repeated last vertex closes it without a
        // modulo.
        for (int j = 0; j < segments; ++j) AddTriangle(m, centre, first + j, first + j + 1);
    }
    // The wall gets its own rim vertices because its normals point outwards while the caps' point
    // along Y.
    uint32_t first = static_cast<uint32_t>(m.VertexCount());
    for (int j = 0; j <= segments; ++j) {
        float phi = 2 * PI * static_cast<float>(j) / static_cast<float>(segments);
        Vec3 n{std::cos(phi), 0, std::sin(phi)};
        AddVertex(m, {0.5f * n.x, 1, 0.5f * n.z}, n);
        AddVertex(m, {0.5f * n.x, -1, 0.5f * n.z}, n);
    }
    for (int j = 0; j < segments; ++j) {
        // Top and bottom vertices alternate, so column j starts at first + 2j: a and a + 1 are its
        // top and bottom, a + 2 and a + 3 the next column's.
        uint32_t a = first + 2 * j;
        AddQuad(m, a, a + 1, a + 3, a + 2);
    }
    return m;
}

MeshData Plane() {
    MeshData m;
    Vec3 n{0, 1, 0};
    uint32_t a = AddVertex(m, {-0.5f, 0, -0.5f}, n);
    uint32_t b = AddVertex(m, {0.5f, 0, -0.5f}, n);
    uint32_t c = AddVertex(m, {0.5f, 0, 0.5f}, n);
    uint32_t d = AddVertex(m, {-0.5f, 0, 0.5f}, n);
    AddQuad(m, a, b, c, d);
    return m;
}

// Names match exactly, including case, and `out` keeps its old content when none does.
bool Primitive(std::string_view name, MeshData& out) {
    if (name == "box") out = Box();
    else if (name == "sphere") out = Sphere();
    else if (name == "capsule") out = Capsule();
    else if (name == "cylinder") out = Cylinder();
    else if (name == "plane") out = Plane();
    else return false;
    return true;
}

// Indices are used unchecked here: they must come in threes and lie within the positions, and any
// normals given must number at least one per position.
bool FromFile(const MeshFile& file, MeshData& out, std::string& error) {
    if (file.triangles.empty()) {
        error = "\"triangles\" must list three vertex indices per triangle";
        return false;
    }
    MeshData m;
    m.indices = file.triangles;
    std::vector<Vec3> normals = file.normals;
    if (normals.empty()) {
        // Area-weighted face normals, summed per vertex.
        normals.resize(file.positions.size());
        const std::vector<Vec3>& positions = file.positions;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
            // Left unnormalised on purpose, since its length is twice the face's area and that is
            // the weight. A right triangle with legs 2 and 1 adds a vector of length 2, one with
            // legs 1 and 1 a vector of length 1.
            Vec3 face = Vec3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
            normals[a] += face;
            normals[b] += face;
            normals[c] += face;
        }
    }
    for (size_t i = 0; i < file.positions.size(); ++i) {
        Vec3 n = normals[i].Normalized();
        // A zero normal has no direction, as when the faces round a vertex cancel out, so straight
        // up takes its place.
        if (n.SqrMagnitude() == 0) n = {0, 1, 0};
        AddVertex(m, file.positions[i], n);
    }
    // `out` is assigned after all the work is done, so the failure return above leaves it
    // untouched.
    out = std::move(m);
    return true;
}

// FromFile runs only if Parse succeeds, so `error` comes from the stage that failed.
bool ParseJson(std::string_view text, MeshData& out, std::string& error) {
    MeshFile file;
    return MeshFiles::Parse(text, file, error) && FromFile(file, out, error);
}

}  // namespace Meshes
}  // namespace kovra
