/*
 * Matrix maths for the renderer, stored column-major as m[column * 4 + row], with the translation
 * in m[12] to m[14]. Vectors are columns, so in a product the right-hand matrix applies first.
 * Both projections look along +z and map the near and far planes to depths -1 and 1, as GL's
 * default clip range expects.
 */
#include "backends/sdl_gl/Mat4.h"

namespace kovra {

// Scales first, then rotates, then translates: each of the first three columns is a rotated axis
// times its scale. The quaternion must have unit length, as it is not normalised here. A 90 degree
// turn about z has z = w = 0.707, giving m[0] = 0 and m[1] = 1, so x turns into y.
Mat4 Mat4::Trs(Vec3 t, Quat q, Vec3 s) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, xy = x * y, xz = x * z, yz = y * z;
    const float wx = w * x, wy = w * y, wz = w * z;
    Mat4 r;
    r.m[0] = (1 - 2 * (yy + zz)) * s.x;
    r.m[1] = (2 * (xy + wz)) * s.x;
    r.m[2] = (2 * (xz - wy)) * s.x;
    r.m[3] = 0;
    r.m[4] = (2 * (xy - wz)) * s.y;
    r.m[5] = (1 - 2 * (xx + zz)) * s.y;
    r.m[6] = (2 * (yz + wx)) * s.y;
    r.m[7] = 0;
    r.m[8] = (2 * (xz + wy)) * s.z;
    r.m[9] = (2 * (yz - wx)) * s.z;
    r.m[10] = (1 - 2 * (xx + yy)) * s.z;
    r.m[11] = 0;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    r.m[15] = 1;
    return r;
}

Mat4 Mat4::ViewOf(Vec3 position, Quat rotation) {
    // Inverse of T * R is R^T * T(-p).
    Mat4 r = Trs({}, rotation.Normalized(), {1, 1, 1});
    Mat4 v;
    // Copies the rotation transposed. A transpose equals the inverse only for a pure rotation,
    // hence the normalised quaternion and unit scale above.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) v.m[c * 4 + row] = r.m[row * 4 + c];
    Vec3 t = v.TransformVector(position);
    v.m[12] = -t.x;
    v.m[13] = -t.y;
    v.m[14] = -t.z;
    return v;
}

Mat4 Mat4::PerspectiveLH(float fovYDegrees, float aspect, float n, float f) {
    const float t = 1.0f / std::tan(fovYDegrees * DEG_TO_RAD * 0.5f);
    Mat4 r;
    r.m[0] = t / aspect;
    r.m[5] = t;
    r.m[10] = (f + n) / (f - n);
    // Copies view z into w, so the later divide by w shrinks distant points. With n = 1 and f = 3,
    // m[10] is 2 and m[14] is -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1.
    r.m[11] = 1;
    r.m[14] = -2 * f * n / (f - n);
    r.m[15] = 0;
    return r;
}

// Opposite bounds must differ, or the divisions fail. With l = 0 and r = 800, x = 0 maps to -1 and
// x = 800 to 1.
Mat4 Mat4::OrthoLH(float l, float r, float b, float t, float n, float f) {
    Mat4 o;
    o.m[0] = 2 / (r - l);
    o.m[5] = 2 / (t - b);
    o.m[10] = 2 / (f - n);
    o.m[12] = -(r + l) / (r - l);
    o.m[13] = -(t + b) / (t - b);
    o.m[14] = -(f + n) / (f - n);
    return o;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

// Computes no w and does not divide by it, so it suits affine matrices and not a perspective one.
Vec3 Mat4::TransformPoint(Vec3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vec3 Mat4::TransformVector(Vec3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// Keeps normals perpendicular under uneven scale: scaling by (2, 1, 1) gives a diagonal of 0.5, 1,
// 1. The results are not unit length.
void Mat4::NormalMatrix(float out[9]) const {
    // a = upper 3x3; inverse-transpose = cofactor matrix / determinant.
    const float a00 = m[0], a10 = m[1], a20 = m[2];
    const float a01 = m[4], a11 = m[5], a21 = m[6];
    const float a02 = m[8], a12 = m[9], a22 = m[10];
    const float c00 = a11 * a22 - a12 * a21, c01 = a12 * a20 - a10 * a22, c02 = a10 * a21 - a11 * a20;
    const float c10 = a02 * a21 - a01 * a22, c11 = a00 * a22 - a02 * a20, c12 = a01 * a20 - a00 * a21;
    const float c20 = a01 * a12 - a02 * a11, c21 = a02 * a10 - a00 * a12, c22 = a00 * a11 - a01 * a10;
    float det = a00 * c00 + a01 * c01 + a02 * c02;
    // A flattened matrix, such as one with a zero scale on an axis, has no inverse; the output is
    // then all zeros instead of infinities.
    float inv = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
    // Column-major: out[col * 3 + row] = cofactor(row, col) / det (transpose of inverse).
    out[0] = c00 * inv;
    out[1] = c10 * inv;
    out[2] = c20 * inv;
    out[3] = c01 * inv;
    out[4] = c11 * inv;
    out[5] = c21 * inv;
    out[6] = c02 * inv;
    out[7] = c12 * inv;
    out[8] = c22 * inv;
}

}  // namespace kovra
