#pragma once

// The small double-precision vector and matrix kit of the preview's camera:
// points and directions in track coordinates (+y up), and 4 x 4 matrices
// stored row by row that act on column vectors (as Matrix4 does).

#include <cmath>

#include "geometry/Vector3D.h"

namespace ostravel {

struct Vec3d {
    double x = 0.0, y = 0.0, z = 0.0;
};

inline Vec3d operator+(Vec3d a, Vec3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3d operator-(Vec3d a, Vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3d operator-(Vec3d a) { return {-a.x, -a.y, -a.z}; }
inline Vec3d operator*(Vec3d a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3d operator*(double s, Vec3d a) { return a * s; }
inline double Dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d Cross(Vec3d a, Vec3d b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3d a) { return std::sqrt(Dot(a, a)); }
// a scaled to length 1; a itself when it has no length.
inline Vec3d Normalized(Vec3d a) {
    const double l = Length(a);
    return l > 0.0 ? a * (1.0 / l) : a;
}
inline Vec3d Lerp(Vec3d a, Vec3d b, double f) { return a + (b - a) * f; }
inline Vec3d ToVec3d(const Vector3D& v) { return {v.x, v.y, v.z}; }

struct Vec4d {
    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
};

struct Mat4d {
    double m[16] = {};  // entry (r, c) is m[4 * r + c]

    double& operator()(int r, int c) { return m[4 * r + c]; }
    double operator()(int r, int c) const { return m[4 * r + c]; }
};

Mat4d IdentityMat4d();
Mat4d operator*(const Mat4d& a, const Mat4d& b);
Vec4d operator*(const Mat4d& a, const Vec4d& v);
inline Vec4d Transform(const Mat4d& a, Vec3d p) { return a * Vec4d{p.x, p.y, p.z, 1.0}; }

// The view matrix of an eye at `eye` looking along `forward` with `up` as
// near its up as forward allows: camera space has -z forward, +x right, +y up.
Mat4d LookAlong(Vec3d eye, Vec3d forward, Vec3d up);
// A perspective projection to OpenGL's clip space: vertical field of view
// fovY (radians), width / height aspect, near and far distances.
Mat4d Perspective(double fovY, double aspect, double nearDistance, double farDistance);

}  // namespace ostravel
