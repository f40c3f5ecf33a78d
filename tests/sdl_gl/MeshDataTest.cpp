/*
 * Checks the built-in shapes and the JSON mesh parser on plain mesh data, with no window or
 * rendering. Shapes are measured by their bounding box, and the winding of their triangles is
 * compared with the vertex normals. Parser tests feed literal JSON and look at the resulting
 * vertices, indices and normals, or at the error text and the untouched target mesh when parsing
 * must fail.
 */
#include <gtest/gtest.h>

#include "backends/sdl_gl/MeshData.h"

namespace kovra {
namespace {

struct PrimitiveCase {
    const char* name;
    Vec3 halfExtent;  // of the bounding box
};

// Starts from an inverted box so that the first vertex replaces both corners. Only the size comes
// back, so a shape that is off centre is not noticed here.
Vec3 BoundsHalfExtent(const MeshData& m) {
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (uint32_t i = 0; i < m.VertexCount(); ++i) {
        Vec3 p = m.Position(i);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return (hi - lo) * 0.5f;
}

// Every triangle faces where its vertex normals point: the renderer culls the other side, so a
// wrong winding makes the shape vanish or show its inside.
TEST(Primitives, HaveUnitSizesAndOutwardWinding) {
    // Capsule and cylinder are 2 units tall, hence a half height of 1; the plane has no height.
    const PrimitiveCase cases[] = {
        {"box", {0.5f, 0.5f, 0.5f}},   {"sphere", {0.5f, 0.5f, 0.5f}}, {"capsule", {0.5f, 1, 0.5f}},
        {"cylinder", {0.5f, 1, 0.5f}}, {"plane", {0.5f, 0, 0.5f}},
    };
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshData m;
        ASSERT_TRUE(Meshes::Primitive(c.name, m));
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        Vec3 h = BoundsHalfExtent(m);
        EXPECT_NEAR(h.x, c.halfExtent.x, 1e-3f);
        EXPECT_NEAR(h.y, c.halfExtent.y, 1e-3f);
        EXPECT_NEAR(h.z, c.halfExtent.z, 1e-3f);
        int inward = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            uint32_t a = m.indices[t], b = m.indices[t + 1], d = m.indices[t + 2];
            // Checked before the positions are read, since a bad index would read past the
            // vertices; the assert ends the test.
            ASSERT_LT(std::max({a, b, d}), m.VertexCount());
            Vec3 face = Vec3::Cross(m.Position(b) - m.Position(a), m.Position(d) - m.Position(a));
            // Each failed comparison adds one. Using <= also catches a triangle with no area,
            // whose cross product is zero.
            inward += Vec3::Dot(face, m.Normal(a) + m.Normal(b) + m.Normal(d)) <= 0;
            // Closed shapes: the face also points away from the centre.
            if (std::string(c.name) != "plane")
                inward += Vec3::Dot(face, m.Position(a) + m.Position(b) + m.Position(d)) <= 0;
        }
        EXPECT_EQ(inward, 0);
    }
    MeshData m;
    EXPECT_FALSE(Meshes::Primitive("teapot", m));
}

TEST(MeshFile, ParsesVerticesAndSmoothsNormalsFromFaces) {
    // A square in XY facing -Z (toward a camera looking along +Z), wound clockwise seen from -Z.
    MeshData m;
    std::string error;
    ASSERT_TRUE(
        Meshes::ParseJson(R"({"vertices": [[0,0,0],[0,1,0],[1,1,0],[1,0,0]], "triangles": [0,1,2, 0,2,3]})", m, error))
        << error;
    ASSERT_EQ(m.VertexCount(), 4u);
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    // For the first triangle the edges (0,1,0) and (1,1,0) have the cross product (0,0,-1), so the
    // index order gives the -Z direction.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_NEAR(m.Normal(i).z, -1, 1e-5f);

    // The winding here would give -Z, so a result of +1 shows that the file's normals win over
    // computed ones. The first has length 2 and must come out with length 1.
    ASSERT_TRUE(Meshes::ParseJson(R"({"vertices": [[0,0,0],[0,1,0],[1,0,0]], "triangles": [0,1,2],
                                     "normals": [[0,0,2],[0,0,1],[0,0,1]]})",
                                  m, error));
    EXPECT_NEAR(m.Normal(0).z, 1, 1e-5f);  // authored normals are kept, normalised
}

TEST(MeshFile, RejectsBadFilesWithAReasonAndNoPartialMesh) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"not json", "not a JSON object"},
        {R"({"triangles": [0,1,2]})", "vertices"},
        {R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1]})", "three vertex indices"},
        {R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1,3]})", "out of range"},
        {R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1,-1]})", "out of range"},
        {R"({"vertices": [[0,0],[1,0,0],[0,1,0]], "triangles": [0,1,2]})", "vertex 0"},
        {R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1,2], "normals": [[0,0,1]]})", "normals"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The target starts as a valid box, so a parser that cleared or partly filled it before
        // failing would change the index count.
        MeshData m = Meshes::Box();
        const size_t before = m.indices.size();
        std::string error;
        EXPECT_FALSE(Meshes::ParseJson(c.text, m, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(m.indices.size(), before);
    }
}

}  // namespace
}  // namespace kovra
