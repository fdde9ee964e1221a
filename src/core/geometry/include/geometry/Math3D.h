#pragma once

#include "geometry/Vector3D.h"

namespace ostravel {

// The decimal constant the whole program uses for pi (not M_PI).
inline constexpr double kPi = 3.14159265358979;

// to - from, component by component.
Vector3D VectorFromTo(const Vector3D& from, const Vector3D& to);

// Four-quadrant arc tangent of the point (x, y), in (-pi, pi], decided by
// cases so that it never divides by a zero x. Atan2(0, 0) is 0.
double Atan2(double y, double x);

// Point of the cubic Bezier curve from p0 to p1 with control points c0 (next
// to p0) and c1 (next to p1). Note the argument order.
Vector3D BezierPoint(const Vector3D& p0, const Vector3D& c0, const Vector3D& p1,
                     const Vector3D& c1, double t);

}  // namespace ostravel
