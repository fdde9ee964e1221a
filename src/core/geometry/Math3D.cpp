/*
 * Vector difference, quadrant-aware angle and cubic curve helpers, computed in double from inputs
 * taken as they are.
 */
#include "geometry/Math3D.h"

#include <cmath>

namespace ostravel {

Vector3D VectorFromTo(const Vector3D& from, const Vector3D& to) {
    return {static_cast<float>(static_cast<double>(to.x) - from.x),
            static_cast<float>(static_cast<double>(to.y) - from.y),
            static_cast<float>(static_cast<double>(to.z) - from.z)};
}

double Atan2(double y, double x) {
    // A y of -0.0 also lands here, so Atan2(-0.0, -1) gives kPi where std::atan2 would give -pi.
    if (y == 0.0) return x < 0.0 ? kPi : 0.0;
    if (x == 0.0) return y < 0.0 ? -kPi / 2.0 : kPi / 2.0;
    const double a = std::atan(y / x);
    if (x > 0.0) return a;
    // std::atan only spans -pi/2 to pi/2, so points with negative x are moved by half a turn:
    // Atan2(1, -1) gets atan(-1) = -pi/4 and returns 3pi/4.
    if (y > 0.0) return a + kPi;
    if (y < 0.0) return a - kPi;
    return a;  // only reached for NaN input
}

namespace {
// t is not clamped; values outside 0..1 extrapolate the curve.
double BezierComponent(double p0, double c0, double p1, double c1, double t) {
    const double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * t * u * u * c0 + 3.0 * t * t * u * c1 + t * t * t * p1;
}
}  // namespace

Vector3D BezierPoint(const Vector3D& p0, const Vector3D& c0, const Vector3D& p1,
                     const Vector3D& c1, double t) {
    return {static_cast<float>(BezierComponent(p0.x, c0.x, p1.x, c1.x, t)),
            static_cast<float>(BezierComponent(p0.y, c0.y, p1.y, c1.y, t)),
            static_cast<float>(BezierComponent(p0.z, c0.z, p1.z, c1.z, t))};
}

}  // namespace ostravel
