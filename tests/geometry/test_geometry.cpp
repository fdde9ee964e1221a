/*
 * Compares the arctangent, Bezier, vector and matrix helpers with values worked out by hand or by
 * the standard library. Where the arithmetic is exact the tests ask for equality, and where sines,
 * cosines or a rounded pi come in they allow a tolerance or compare as floats. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/Math3D.h"
#include "geometry/Matrix3D.h"

namespace ostravel {
namespace {

struct Atan2Case {
    double y, x, expected;
};

// Both zeros count as the same value here, unlike in std::atan2: y = -0.0 with x = -1 gives +kPi,
// not -pi, and x = -0.0 with y = 0 gives 0, not pi.
TEST(Atan2, DecidesByCasesWithTheProgramsPi) {
    const Atan2Case cases[] = {
        {0, -1, kPi},          {0, 5, 0},          {0, 0, 0},
        {-0.0, -1, kPi},       {0, -0.0, 0},       {-2, 0, -kPi / 2},
        {2, -0.0, kPi / 2},    {1, -1, std::atan(-1.0) + kPi},
        {-1, -1, std::atan(1.0) - kPi},            {1, 1, std::atan(1.0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Atan2(c.y, c.x), c.expected) << "y=" << c.y << " x=" << c.x;
    }
    // The constant is the decimal 3.14159265358979, not the closest double to pi.
    EXPECT_NE(Atan2(0, -1), M_PI);
    EXPECT_NEAR(Atan2(1, -1), 3 * M_PI / 4, 1e-13);
}

TEST(BezierPoint, EndsAndMiddle) {
    // The end point comes before its control point in the argument list: start, start control,
    // end, end control.
    const Vector3D p0{1, 2, 3}, c0{4, -5, 6}, p1{-7, 8, 9}, c1{10, 11, -12};
    const Vector3D a = BezierPoint(p0, c0, p1, c1, 0.0);
    const Vector3D b = BezierPoint(p0, c0, p1, c1, 1.0);
    EXPECT_EQ(a.x, p0.x); EXPECT_EQ(a.y, p0.y); EXPECT_EQ(a.z, p0.z);
    EXPECT_EQ(b.x, p1.x); EXPECT_EQ(b.y, p1.y); EXPECT_EQ(b.z, p1.z);
    const Vector3D m = BezierPoint(p0, c0, p1, c1, 0.5);
    // At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, so x is (1 + 12 + 30 - 7) / 8 = 4.5.
    EXPECT_FLOAT_EQ(m.x, (1 + 3 * 4 + 3 * 10 - 7) / 8.0f);
    EXPECT_FLOAT_EQ(m.y, (2 - 3 * 5 + 3 * 11 + 8) / 8.0f);
    EXPECT_FLOAT_EQ(m.z, (3 + 3 * 6 - 3 * 12 + 9) / 8.0f);
    // c0 pulls the start, c1 the end: swapping them changes the point.
    const Vector3D q = BezierPoint(p0, c0, p1, c1, 0.25);
    // At 0.5 both controls weigh the same and a swap would go unseen; at 0.25 they weigh 27/64 and
    // 9/64, so x is 218/64 against 326/64.
    const Vector3D r = BezierPoint(p0, c1, p1, c0, 0.25);
    EXPECT_NE(q.x, r.x);
}

TEST(VectorFromTo, IsToMinusFrom) {
    const Vector3D d = VectorFromTo({1, 2, 3}, {4, 0, -3});
    EXPECT_EQ(d.x, 3); EXPECT_EQ(d.y, -2); EXPECT_EQ(d.z, -6);
}

TEST(Matrix, TranslateTimesRotationAppliesRotationFirst) {
    const Matrix4 m = MatrixMultiply(MatrixTranslate(5, 6, 7), MatrixRotateY(0.7f));
    const Vector3D o = MatrixTransformPoint(m, {0, 0, 0});
    EXPECT_EQ(o.x, 5); EXPECT_EQ(o.y, 6); EXPECT_EQ(o.z, 7);
    const Vector3D p = MatrixTransformPoint(m, {1, 0, 0});
    EXPECT_FLOAT_EQ(p.x, 5 + std::cos(0.7f));
    EXPECT_FLOAT_EQ(p.z, 7 - std::sin(0.7f));
}

TEST(Matrix, RotationsAreRightHanded) {
    struct Case { Matrix4 m; Vector3D in, out; };
    const float q = static_cast<float>(kPi / 2);
    const Case cases[] = {
        {MatrixRotateX(q), {0, 1, 0}, {0, 0, 1}},
        {MatrixRotateY(q), {0, 0, 1}, {1, 0, 0}},
        {MatrixRotateZ(q), {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const Vector3D r = MatrixTransformPoint(c.m, c.in);
        EXPECT_NEAR(r.x, c.out.x, 1e-6); EXPECT_NEAR(r.y, c.out.y, 1e-6); EXPECT_NEAR(r.z, c.out.z, 1e-6);
    }
}

TEST(Matrix, TransformIgnoresRowThreeAndTransposeInvertsRotation) {
    Matrix4 m = MatrixTranslate(1, 2, 3);
    // With row three taken into account, w would be 9 * 1 + 4 = 13 and the point would be divided
    // by it.
    m(3, 0) = 9; m(3, 3) = 4;
    const Vector3D p = MatrixTransformPoint(m, {1, 1, 1});
    EXPECT_EQ(p.x, 2); EXPECT_EQ(p.y, 3); EXPECT_EQ(p.z, 4);

    const Matrix4 r = MatrixMultiply(MatrixRotateY(0.3f), MatrixRotateX(-1.1f));
    const Matrix4 i = MatrixMultiply(MatrixTranspose(r), r);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_NEAR(i(row, col), row == col ? 1 : 0, 1e-6);
    EXPECT_EQ(MatrixTranspose(MatrixTranslate(1, 2, 3))(3, 1), 2);
}

TEST(Matrix, ProductSumsInDoubleBeforeRounding) {
    // 1 + 2^-30 - 1 is lost in float but kept in double before rounding.
    Matrix4 a = MatrixIdentity(), b = MatrixIdentity();
    a(0, 0) = 1.0f; a(0, 1) = 1.0f; a(0, 2) = 1.0f;
    // The small term has to be added between 1 and -1: float keeps 24 significant bits, so 1 +
    // 2^-30 would round to 1 there and the entry would become 0.
    b(0, 0) = 1.0f; b(1, 0) = std::ldexp(1.0f, -30); b(2, 0) = -1.0f;
    EXPECT_EQ(MatrixMultiply(a, b)(0, 0), std::ldexp(1.0f, -30));
}

}  // namespace
}  // namespace ostravel
