/*
 * Turns one collider component into a Bullet shape, plus its offset and a volume. The entry point
 * tries the component's concrete type and works out box, sphere and capsule in place, while meshes
 * go through a helper that ends in either a convex hull or a triangle mesh. The object's scale is
 * baked into the dimensions and vertices, so the shapes carry no Bullet scaling of their own.
 * Unusable input is refused with false before the result is written to.
 */
#include "backends/bullet/BulletShapes.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.h"

namespace kovra {
namespace {

// Sizes take the magnitude of the scale, so a mirrored object (scale -2) still gets positive
// extents; offsets and vertices keep the sign.
Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

void SizeError(const Collider& c, const char* type, const std::string& what) {
    Log::Error(std::string(type) + " on '" + c.GetObject().Name() + "' has " + what + "; collider ignored");
}

// Triangle data is checked before the choice of hull or mesh, so a non-convex collider with bad
// indices is refused even where its hull would have been used. A convex one never looks at its
// triangles.
bool MakeMesh(MeshCollider& m, Vec3 scale, bool concaveAllowed, ColliderShape& out) {
    const std::string& name = m.GetObject().Name();
    if (!m.mesh.empty() && m.vertices.empty() && !m.LoadMesh()) return false;
    if (m.vertices.empty()) {
        Log::Error("MeshCollider on '" + name + "' has no vertices; collider ignored");
        return false;
    }
    bool convex = m.convex;
    if (!convex) {
        if (m.triangles.empty() || m.triangles.size() % 3 != 0) {
            Log::Error("MeshCollider on '" + name + "' needs triangles as index triples; collider ignored");
            return false;
        }
        // The vertex lookups further down are unchecked, so every index must be proven in range
        // here.
        for (int i : m.triangles)
            if (i < 0 || static_cast<size_t>(i) >= m.vertices.size()) {
                Log::Error("MeshCollider on '" + name + "' has a triangle index out of range; collider ignored");
                return false;
            }
        if (!concaveAllowed) {
            Log::Error("MeshCollider on '" + name +
                       "' is a triangle mesh on a dynamic body; its convex hull is used instead");
            convex = true;
        }
    }
    btVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (Vec3 v : m.vertices) {
        btVector3 p = ToBtScaled(v, scale);
        lo.setMin(p);
        hi.setMax(p);
    }
    btVector3 ext = hi - lo;
    // Volume is that of the scaled bounding box, not of the mesh. The 1 mm floor keeps flat meshes
    // above zero: a 2 x 0 x 2 plane gives 2 * 0.001 * 2 = 0.004.
    out.volume = std::max(ext.x(), 1e-3f) * std::max(ext.y(), 1e-3f) * std::max(ext.z(), 1e-3f);
    if (convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds update; one recalculation after the loop replaces one
        // per point.
        for (Vec3 v : m.vertices) hull->addPoint(ToBtScaled(v, scale), false);
        hull->recalcLocalAabb();
        hull->setMargin(0.01f);
        out.shape = std::move(hull);
        return true;
    }
    out.mesh = std::make_unique<btTriangleMesh>();
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3)
        out.mesh->addTriangle(ToBtScaled(m.vertices[m.triangles[i]], scale),
                              ToBtScaled(m.vertices[m.triangles[i + 1]], scale),
                              ToBtScaled(m.vertices[m.triangles[i + 2]], scale));
    // The shape reads its triangles through this pointer and does not own them, so out.mesh must
    // live as long as the shape.
    out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true);
    return true;
}

}  // namespace

btVector3 ToBtScaled(Vec3 v, Vec3 scale) { return {v.x * scale.x, v.y * scale.y, v.z * scale.z}; }

bool MakeColliderShape(Collider& collider, Vec3 scale, bool concaveAllowed, ColliderShape& out) {
    Vec3 s = Abs(scale);
    float maxScale = std::max(s.x, std::max(s.y, s.z));
    if (auto* box = dynamic_cast<BoxCollider*>(&collider)) {
        Vec3 half = Vec3::Scale(box->size, s) * 0.5f;
        // Written as a negated test so that NaN is refused too.
        if (!(half.x > 0 && half.y > 0 && half.z > 0)) {
            SizeError(collider, "BoxCollider", "a size of zero or less");
            return false;
        }
        auto shape = std::make_unique<btBoxShape>(ToBt(half));
        float minHalf = std::min(half.x, std::min(half.y, half.z));
        // Thin boxes get a smaller margin: a least half extent of 0.08 gives 0.02, and from 0.16
        // upwards the cap of 0.04 holds.
        shape->setMargin(std::min(0.04f, 0.25f * minHalf));
        out.shape = std::move(shape);
        out.offset = Vec3::Scale(box->center, scale);
        out.volume = 8 * half.x * half.y * half.z;
        return true;
    }
    if (auto* sphere = dynamic_cast<SphereCollider*>(&collider)) {
        // A sphere can't be stretched, so the largest axis wins: radius 0.5 under scale (1, 3, 2)
        // becomes 1.5.
        float r = sphere->radius * maxScale;
        if (!(r > 0)) {
            SizeError(collider, "SphereCollider", "a radius of zero or less");
            return false;
        }
        out.shape = std::make_unique<btSphereShape>(r);
        out.offset = Vec3::Scale(sphere->center, scale);
        out.volume = 4.0f / 3.0f * PI * r * r * r;
        return true;
    }
    if (auto* capsule = dynamic_cast<CapsuleCollider*>(&collider)) {
        int axis = capsule->direction;
        if (axis < 0 || axis > 2) {
            Log::Error("CapsuleCollider on '" + collider.GetObject().Name() + "' has direction " +
                       std::to_string(axis) + " (0, 1 or 2); Y is used");
            axis = 1;
        }
        float axisScale = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
        // The radius follows the larger of the two scales across the axis, the height only the one
        // along it.
        float radialScale = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
        float r = capsule->radius * radialScale;
        float h = capsule->height * axisScale;
        if (!(r > 0) || !(h > 0)) {
            SizeError(collider, "CapsuleCollider", "a radius or height of zero or less");
            return false;
        }
        // The component's height includes both caps, Bullet's only the part between them: height 2
        // and radius 0.5 leave 1. When the height is under two radii this is 0, and the capsule
        // becomes a sphere of the full radius.
        float cylinder = std::max(0.0f, h - 2 * r);
        if (axis == 0) out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (axis == 1) out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        else out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        out.offset = Vec3::Scale(capsule->center, scale);
        out.volume = PI * r * r * cylinder + 4.0f / 3.0f * PI * r * r * r;
        return true;
    }
    // Meshes leave out.offset as the caller set it, since their vertices already hold the
    // placement.
    if (auto* mesh = dynamic_cast<MeshCollider*>(&collider)) return MakeMesh(*mesh, scale, concaveAllowed, out);
    Log::Error("Collider on '" + collider.GetObject().Name() + "' is of no known shape; collider ignored");
    return false;
}

}  // namespace kovra
