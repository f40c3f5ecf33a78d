// Mesh files: one reader with one set of checks for the physics colliders and the renderer, each
// file read once per path.
#include <gtest/gtest.h>

#include "engine/MeshFile.h"
#include "support/WorldFixture.h"

namespace kovra::test {
namespace {

// Runs the parser on text alone, without an engine or files. With three vertices the valid indices
// are 0 to 2, so 3 and -1 are refused, and two indices do not make a triangle. 4294967296 is 2^32,
// which would turn into the valid index 0 if it were cut to 32 bits before the check.
TEST(MeshFileTest, ChecksEveryPartOfTheFile) {
    struct Case {
        const char* text;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1,2]})", nullptr},
        {R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]]})", nullptr},  // a point cloud for a convex hull
        {R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1,2], "normals": [[0,0,1],[0,0,1],[0,0,1]]})",
         nullptr},
        {R"([1, 2])", "not a JSON object"},
        {R"({"vertices": []})", "\"vertices\" must be a non-empty list"},
        {R"({"vertices": [[0,0]]})", "vertex 0 is not [x, y, z]"},
        {R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1]})", "three vertex indices"},
        {R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1,3]})", "triangle index out of range (3)"},
        {R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1,4294967296]})", "triangle index out of range"},
        {R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1,-1]})", "triangle index out of range"},
        {R"({"vertices": [[0,0,0]], "normals": []})", "one [x, y, z] per vertex"},
    };
    for (const Case& c : cases) {
        // A new mesh and message for each row keep the result of an earlier row out of the next.
        MeshFile mesh;
        std::string error;
        bool ok = MeshFiles::Parse(c.text, mesh, error);
        EXPECT_EQ(ok, c.error == nullptr) << c.text << ": " << error;
        if (c.error) {
            // The expected text needs to be only a part of the message, so the table can leave out
            // details.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        }
    }
}

class MeshFileLoad : public WorldFixture {
protected:
    // Paths passed to Load are relative to this folder.
    std::string ContentRoot() const override { return (dataFolder / "content").string(); }
};

TEST_F(MeshFileLoad, AFileIsReadOnceAndKept) {
    WriteFile(dataFolder / "content/meshes/tri.json",
              R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1,2]})");
    std::string error;
    const MeshFile* first = MeshFiles::Load("meshes/tri.json", error);
    ASSERT_TRUE(first) << error;
    // The new text is not a mesh, so a second read could not succeed. Getting the same pointer
    // back shows that the loader kept its first result, and the pointer stays usable by the
    // caller.
    WriteFile(dataFolder / "content/meshes/tri.json", "changed on disk");
    EXPECT_EQ(MeshFiles::Load("meshes/tri.json", error), first) << "read at its first use only";
    EXPECT_EQ(first->triangles.size(), 3u);
    EXPECT_EQ(MeshFiles::Load("meshes/none.json", error), nullptr);
    EXPECT_EQ(error, "cannot be read");
}

}  // namespace
}  // namespace kovra::test
