/*
 * Works out the matrix products and the two camera matrices. Vectors stand on the right, so a
 * product acts from right to left: projection times view takes track coordinates to clip space.
 */
#include "preview/PreviewMath.h"

#include <cmath>

namespace ostravel {

Mat4d IdentityMat4d() {
    Mat4d m;
    for (int i = 0; i < 4; ++i) m(i, i) = 1.0;
    return m;
}

Mat4d operator*(const Mat4d& a, const Mat4d& b) {
    Mat4d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += a(i, k) * b(k, j);
            r(i, j) = s;
        }
    return r;
}

Vec4d operator*(const Mat4d& a, const Vec4d& v) {
    const double in[4] = {v.x, v.y, v.z, v.w};
    double out[4];
    for (int i = 0; i < 4; ++i) out[i] = a(i, 0) * in[0] + a(i, 1) * in[1] + a(i, 2) * in[2] + a(i, 3) * in[3];
    return {out[0], out[1], out[2], out[3]};
}

Mat4d LookAlong(Vec3d eye, Vec3d forward, Vec3d up) {
    const Vec3d f = Normalized(forward);
    Vec3d s = Cross(f, up);
    // The cross product shrinks to nothing as f nears the direction of up, and normalizing it
    // would leave no usable axis.
    if (Length(s) < 1e-12) {
        // Looking straight along up: any right-hand axis across f will do.
        s = Cross(f, std::fabs(f.x) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 0, 1});
    }
    s = Normalized(s);
    const Vec3d u = Cross(s, f);
    Mat4d v = IdentityMat4d();
    v(0, 0) = s.x, v(0, 1) = s.y, v(0, 2) = s.z, v(0, 3) = -Dot(s, eye);
    v(1, 0) = u.x, v(1, 1) = u.y, v(1, 2) = u.z, v(1, 3) = -Dot(u, eye);
    v(2, 0) = -f.x, v(2, 1) = -f.y, v(2, 2) = -f.z, v(2, 3) = Dot(f, eye);
    return v;
}

Mat4d Perspective(double fovY, double aspect, double nearDistance, double farDistance) {
    const double f = 1.0 / std::tan(fovY / 2.0);
    Mat4d p;
    p(0, 0) = f / aspect;
    p(1, 1) = f;
    // With near 1 and far 3 this entry is -2 and the next -3. A point at z = -1 then gets depth (2
    // - 3) / 1 = -1, one at z = -3 gets (6 - 3) / 3 = 1.
    p(2, 2) = (farDistance + nearDistance) / (nearDistance - farDistance);
    p(2, 3) = 2.0 * farDistance * nearDistance / (nearDistance - farDistance);
    p(3, 2) = -1.0;
    return p;
}

}  // namespace ostravel
