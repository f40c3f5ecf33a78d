#include <gtest/gtest.h>

#include "backends/sdl_gl/Mat4.h"

namespace kovra {
namespace {

struct Clip {
    float x, y, z, w;
};

Clip Project(const Mat4& m, Vec3 p) {
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14],
            m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15]};
}

struct ViewCase {
    const char* name;
    Vec3 cameraPos, cameraEuler;
    Vec3 point;
    int screenSide;  // -1 left, 1 right, 0 centre
};

// World conventions: a camera looking along +Z shows +X on the right; yawed +90 it looks along
// +X with +Z on its left. Points in front land inside the depth range.
TEST(Projection, LeftHandedViewAndPerspective) {
    const ViewCase cases[] = {
        {"+X is right", {0, 0, 0}, {0, 0, 0}, {1, 0, 5}, 1},
        {"-X is left", {0, 0, 0}, {0, 0, 0}, {-1, 0, 5}, -1},
        {"yawed: ahead is +X", {0, 0, 0}, {0, 90, 0}, {5, 0, 0}, 0},
        {"yawed: +Z is left", {0, 0, 0}, {0, 90, 0}, {5, 0, 1}, -1},
        {"moved camera", {10, 2, -3}, {0, 0, 0}, {11, 2, 2}, 1},
    };
    const Mat4 proj = Mat4::PerspectiveLH(60, 16.0f / 9.0f, 0.1f, 100);
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Mat4 vp = proj * Mat4::ViewOf(c.cameraPos, Quat::Euler(c.cameraEuler));
        const Clip clip = Project(vp, c.point);
        ASSERT_GT(clip.w, 0);
        const float ndcX = clip.x / clip.w, ndcZ = clip.z / clip.w;
        EXPECT_GT(ndcZ, -1);
        EXPECT_LT(ndcZ, 1);
        if (c.screenSide == 0) EXPECT_NEAR(ndcX, 0, 1e-4f);
        else EXPECT_GT(ndcX * static_cast<float>(c.screenSide), 0.05f);
    }
    // Near and far planes map to -1 and 1; a point behind the camera has w < 0.
    const Clip nearP = Project(proj, {0, 0, 0.1f}), farP = Project(proj, {0, 0, 100});
    EXPECT_NEAR(nearP.z / nearP.w, -1, 1e-4f);
    EXPECT_NEAR(farP.z / farP.w, 1, 1e-4f);
    EXPECT_LT(Project(proj, {0, 0, -1}).w, 0);
}

TEST(Transforms, TrsMatchesQuaternionRotationAndNormalsStayPerpendicular) {
    const Quat r = Quat::Euler({20, 70, -35});
    const Mat4 m = Mat4::Trs({1, 2, 3}, r, {2, 0.5f, 3});
    const Vec3 local{0.3f, -0.7f, 0.2f};
    const Vec3 expected = r * Vec3::Scale(local, {2, 0.5f, 3}) + Vec3{1, 2, 3};
    const Vec3 got = m.TransformPoint(local);
    EXPECT_NEAR((got - expected).Magnitude(), 0, 1e-5f);

    // A face normal under non-uniform scale stays perpendicular to the face's edges.
    float n[9];
    m.NormalMatrix(n);
    const Vec3 normal{1, 1, 0};  // of the plane through (1,0,0), (0,1,0), (1,0,1)
    const Vec3 tn{n[0] * normal.x + n[3] * normal.y + n[6] * normal.z,
                  n[1] * normal.x + n[4] * normal.y + n[7] * normal.z,
                  n[2] * normal.x + n[5] * normal.y + n[8] * normal.z};
    const Vec3 e1 = m.TransformVector(Vec3{0, 1, 0} - Vec3{1, 0, 0});
    const Vec3 e2 = m.TransformVector(Vec3{1, 0, 1} - Vec3{1, 0, 0});
    EXPECT_NEAR(Vec3::Dot(tn, e1), 0, 1e-4f);
    EXPECT_NEAR(Vec3::Dot(tn, e2), 0, 1e-4f);

    // The view of a placement undoes it.
    const Mat4 view = Mat4::ViewOf({1, 2, 3}, r);
    const Vec3 back = view.TransformPoint(Mat4::Trs({1, 2, 3}, r, {1, 1, 1}).TransformPoint(local));
    EXPECT_NEAR((back - local).Magnitude(), 0, 1e-5f);
}

}  // namespace
}  // namespace kovra
