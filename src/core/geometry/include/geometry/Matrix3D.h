#pragma once

#include "geometry/Vector3D.h"

namespace ostravel {

// A 4 x 4 matrix of float32 stored row by row: entry (r, c) is m[4 * r + c].
// Matrices act on column vectors, so a translation sits in column 3 and the
// product a * b applies b first.
struct Matrix4 {
    float m[16] = {};

    float& operator()(int row, int col) { return m[4 * row + col]; }
    float operator()(int row, int col) const { return m[4 * row + col]; }
};

Matrix4 MatrixIdentity();
Matrix4 MatrixRotateX(float angle);
Matrix4 MatrixRotateY(float angle);
Matrix4 MatrixRotateZ(float angle);
Matrix4 MatrixTranslate(float x, float y, float z);
// a * b, all sixteen entries; each sum is formed in double, k = 0..3 in order.
Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b);
Matrix4 MatrixTranspose(const Matrix4& m);
// Rows 0-2 of m applied to (v.x, v.y, v.z, 1); row 3 is ignored.
Vector3D MatrixTransformPoint(const Matrix4& m, const Vector3D& v);

}  // namespace ostravel
