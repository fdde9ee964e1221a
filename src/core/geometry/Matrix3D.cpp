/*
 * Builds 4 x 4 affine matrices, combines them and applies them to points. The rotation and
 * translation builders start from the identity and overwrite only the entries they need, so row 3
 * stays (0, 0, 0, 1), and products of such matrices keep it.
 */
#include "geometry/Matrix3D.h"

#include <cmath>

namespace ostravel {

Matrix4 MatrixIdentity() {
    Matrix4 r;
    r(0, 0) = r(1, 1) = r(2, 2) = r(3, 3) = 1.0f;
    return r;
}

// The angle is in radians. A positive one turns +y towards +z: at pi/2, column 1 is about (0, 0,
// 1).
Matrix4 MatrixRotateX(float angle) {
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    Matrix4 r = MatrixIdentity();
    r(1, 1) = static_cast<float>(c);
    r(1, 2) = static_cast<float>(-s);
    r(2, 1) = static_cast<float>(s);
    r(2, 2) = static_cast<float>(c);
    return r;
}

// The minus sign sits below the diagonal, unlike in the X and Z rotations, so that a positive
// angle turns +z towards +x.
Matrix4 MatrixRotateY(float angle) {
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    Matrix4 r = MatrixIdentity();
    r(0, 0) = static_cast<float>(c);
    r(0, 2) = static_cast<float>(s);
    r(2, 0) = static_cast<float>(-s);
    r(2, 2) = static_cast<float>(c);
    return r;
}

// A positive angle turns +x towards +y.
Matrix4 MatrixRotateZ(float angle) {
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    Matrix4 r = MatrixIdentity();
    r(0, 0) = static_cast<float>(c);
    r(0, 1) = static_cast<float>(-s);
    r(1, 0) = static_cast<float>(s);
    r(1, 1) = static_cast<float>(c);
    return r;
}

Matrix4 MatrixTranslate(float x, float y, float z) {
    Matrix4 r = MatrixIdentity();
    r(0, 3) = x;
    r(1, 3) = y;
    r(2, 3) = z;
    return r;
}

// Order matters: MatrixTranslate(5, 0, 0) times MatrixRotateZ(pi/2) takes (1, 0, 0) to about (0,
// 1, 0), then to (5, 1, 0).
Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += static_cast<double>(a(row, k)) * static_cast<double>(b(k, col));
            }
            r(row, col) = static_cast<float>(sum);
        }
    }
    return r;
}

// For a pure rotation this is also the inverse. A translation ends up in row 3, which
// MatrixTransformPoint does not read.
Matrix4 MatrixTranspose(const Matrix4& m) {
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(row, col) = m(col, row);
    return r;
}

Vector3D MatrixTransformPoint(const Matrix4& m, const Vector3D& v) {
    const double x = v.x, y = v.y, z = v.z;
    auto row = [&](int r) {
        return static_cast<float>(static_cast<double>(m(r, 0)) * x + static_cast<double>(m(r, 1)) * y +
                                  static_cast<double>(m(r, 2)) * z + static_cast<double>(m(r, 3)));
    };
    return {row(0), row(1), row(2)};
}

}  // namespace ostravel
