// Column-major 4x4 matrices for the renderer, in the world's left-handed frame (+X right, +Y up,
// +Z forward): views look along +Z and projections map that to OpenGL's clip space without a
// mirror. Plain values, no allocation, any thread.
#pragma once

#include "platform/math.h"

namespace kovra {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[column * 4 + row]

    static Mat4 Identity() { return {}; }
    // Translation * rotation * scale.
    static Mat4 Trs(Vec3 t, Quat r, Vec3 s);
    // The inverse of a rigid placement (camera or light): world to view.
    static Mat4 ViewOf(Vec3 position, Quat rotation);
    // Left-handed perspective, vertical field of view in degrees, depth to [-1, 1].
    static Mat4 PerspectiveLH(float fovYDegrees, float aspect, float nearClip, float farClip);
    static Mat4 OrthoLH(float left, float right, float bottom, float top, float nearClip, float farClip);

    Mat4 operator*(const Mat4& o) const;
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 TransformVector(Vec3 v) const;
    // Upper 3x3 inverse-transpose (column-major, 9 floats) for normals under non-uniform scale.
    void NormalMatrix(float out[9]) const;
};

}  // namespace kovra
