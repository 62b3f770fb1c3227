#include "base/geom/rotation.h"

#include <gtest/gtest.h>

#include "base/geom/geom_test_support.h"

#include <cmath>
#include <random>

using namespace omb;
using omb::test::rx;
using omb::test::ry;
using omb::test::rz;

namespace {

constexpr double kPi = 3.141592653589793;

void expectNear(const matrix3x3<double>& a, const matrix3x3<double>& b, double tol)
{
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(a.m[k], b.m[k], tol) << "element " << k;
}
void expectNear(const vector3<double>& a, const vector3<double>& b, double tol)
{
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << "component " << k;
}

matrix4x4<double> translation(const vector3<double>& t)
{
    return matrix4x4<double>::fromRotationTranslation(matrix3x3<double>::identity(), t);
}

} // namespace

TEST(Matrix, ProductsAndInverses)
{
    const matrix3x3<double> a{{1, 2, 3, 4, 5, 6, 7, 8, 10}};
    const matrix3x3<double> b{{2, 0, 1, 1, 3, 0, 0, 1, 4}};
    const matrix3x3<double> ab = a * b;
    EXPECT_EQ(ab, (matrix3x3<double>{{4, 9, 13, 13, 21, 28, 22, 34, 47}}));
    expectNear(a * a.inverse(), matrix3x3<double>::identity(), 1e-14);
    EXPECT_EQ(matrix3x3<double>::identity().inverse(), matrix3x3<double>::identity());
    const matrix3x3<double> singular{{1, 2, 3, 2, 4, 6, 0, 1, 1}};
    EXPECT_EQ(singular.inverse(), matrix3x3<double>{});

    matrix4x4<double> m{{2, 1, 0, 4, 0, 3, 1, 5, 1, 0, 2, 6, 0.5, 0, 0, 1}};
    const matrix4x4<double> p = m * m.inverse();
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(p.m[k], matrix4x4<double>::identity().m[k], 1e-14);
    EXPECT_EQ(matrix4x4<double>::identity().inverse(), matrix4x4<double>::identity());
    matrix4x4<double> twoEqualRows = m;
    for (int j = 0; j < 4; ++j) twoEqualRows(2, j) = twoEqualRows(1, j);
    EXPECT_EQ(twoEqualRows.inverse(), matrix4x4<double>{});
}

TEST(Matrix, TransformSplitsIntoRotationAndScale)
{
    const matrix3x3<double> r = rz(30) * rx(20) * ry(-40);
    const vector3<double> t{7, -8, 9};
    matrix4x4<double> scale = matrix4x4<double>::identity();
    scale(0, 0) = 2;
    scale(1, 1) = 3;
    scale(2, 2) = 4;
    const matrix4x4<double> m = translation(t) * matrix4x4<double>::fromRotationTranslation(r, {}) * scale;
    expectNear(m.scaleFactors(), {2, 3, 4}, 1e-14);
    expectNear(m.rotation(), r, 1e-15);
    expectNear(m.transformPoint({0, 0, 0}), t, 1e-15);

    matrix4x4<double> zeroColumn = matrix4x4<double>::identity();
    zeroColumn(0, 1) = zeroColumn(1, 1) = zeroColumn(2, 1) = 0;
    EXPECT_EQ(zeroColumn.scaleFactors(), (vector3<double>{1, 0, 1}));
    EXPECT_EQ(zeroColumn.rotation(), (matrix3x3<double>{{1, 0, 0, 0, 0, 0, 0, 0, 1}}));

    matrix4x4<double> projective = matrix4x4<double>::identity();
    projective(3, 2) = 1;
    projective(3, 3) = 0;
    EXPECT_EQ(projective.transformPoint({2, 4, 2}), (vector3<double>{1, 2, 1}));
}

TEST(Rotation, YawPitchRollConventions)
{
    EXPECT_EQ(yawPitchRollToRotation({0, 0, 0}), matrix3x3<double>::identity());
    expectNear(yawPitchRollToRotation({90, 0, 0}), {{0, 1, 0, -1, 0, 0, 0, 0, 1}}, 1e-16);
    expectNear(rotationToYawPitchRoll(rz(-30) * rx(20) * ry(-40)), {30, 20, -40}, 1e-12);
    expectNear(rotationToYawPitchRoll(rz(30)), {330, 0, 0}, 1e-12);

    // At the poles roll is 0 and the turn about z goes into yaw.
    const matrix3x3<double> up{{1, 0, 0, 0, 0, 0, 0, 1, 0}};
    const vector3<double> pole = rotationToYawPitchRoll(up);
    EXPECT_EQ(pole.y, 90);
    EXPECT_EQ(pole.z, 0);
    const double t = 0.99995;
    const matrix3x3<double> nearPole{{1, 0, 0, 0, std::sqrt(1 - t * t), -t, 0, t, std::sqrt(1 - t * t)}};
    const vector3<double> np = rotationToYawPitchRoll(nearPole);
    EXPECT_DOUBLE_EQ(np.y, std::asin(t) * 57.29577951308232);
    EXPECT_EQ(np.z, 0);

    std::mt19937 gen(3);
    std::uniform_real_distribution<double> yaw(0, 360), pitch(-89, 89), roll(-179.9, 180);
    for (int i = 0; i < 200; ++i) {
        const vector3<double> a{yaw(gen), pitch(gen), roll(gen)};
        expectNear(rotationToYawPitchRoll(yawPitchRollToRotation(a)), a, 1e-9);
    }
}

TEST(Rotation, RotationVectorToMatrix)
{
    double d[27];
    EXPECT_EQ(rotationVectorToMatrix({0, 0, 0}, d), matrix3x3<double>::identity());
    const double generators[27] = {0, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 1, 0, 0, 0, 0, 0};
    for (int k = 0; k < 27; ++k) EXPECT_EQ(d[k], generators[k]);
    expectNear(rotationVectorToMatrix({0, 0, kPi / 2}), {{0, -1, 0, 1, 0, 0, 0, 0, 1}}, 1e-15);

    // The derivative agrees with central differences.
    const vector3<double> r{0.3, -1.1, 0.7};
    rotationVectorToMatrix(r, d);
    const double h = 1e-6;
    for (int i = 0; i < 3; ++i) {
        vector3<double> rp = r, rm = r;
        rp[i] += h;
        rm[i] -= h;
        const auto a = rotationVectorToMatrix(rp), b = rotationVectorToMatrix(rm);
        for (int e = 0; e < 9; ++e) EXPECT_NEAR(d[9 * i + e], (a.m[e] - b.m[e]) / (2 * h), 1e-8);
    }
}

TEST(Rotation, MatrixToVectorEdgeCases)
{
    EXPECT_EQ(rotationMatrixToVector(matrix3x3<double>::identity()), (vector3<double>{0, 0, 0}));
    expectNear(rotationMatrixToVector({{1, 0, 0, 0, -1, 0, 0, 0, -1}}), {kPi, 0, 0}, 1e-15);
    expectNear(rotationMatrixToVector({{0, 1, 0, 1, 0, 0, 0, 0, -1}}), {kPi / std::sqrt(2), kPi / std::sqrt(2), 0},
               1e-15);
    const matrix3x3<double> r = rz(25) * rx(-70) * ry(110);
    expectNear(rotationMatrixToVector(r * 2.0), rotationMatrixToVector(r), 1e-14);
}

// Half turns whose axis has x near 0 used to come back about a mirrored axis.
TEST(Rotation, EveryHalfTurnComesBackAsTheSameRotation)
{
    const double s = 1 / std::sqrt(2.0);
    const vector3<double> axes[] = {{0, s, -s}, {0, s, s}, {0, 1, 0}, {0, 0, 1}, {1e-9, 0.6, -0.8}, {0.6, -0.8, 0}};
    for (const auto& axis : axes) {
        const matrix3x3<double> r = rotationVectorToMatrix(axis * kPi);
        expectNear(rotationVectorToMatrix(rotationMatrixToVector(r)), r, 1e-12);
    }

    std::mt19937 gen(11);
    std::normal_distribution<double> n;
    std::uniform_real_distribution<double> angle(0, kPi);
    for (int i = 0; i < 2000; ++i) {
        vector3<double> k{n(gen), n(gen), n(gen)};
        k = k / k.norm();
        // Random rotations, half turns and turns within a hair of a half turn.
        const double a = i % 3 == 0 ? angle(gen) : (i % 3 == 1 ? kPi : kPi - 1e-7 * angle(gen));
        const matrix3x3<double> r = rotationVectorToMatrix(k * a);
        const vector3<double> v = rotationMatrixToVector(r);
        EXPECT_NEAR(v.norm(), a, 1e-7);
        expectNear(rotationVectorToMatrix(v), r, 1e-9);
    }
}
