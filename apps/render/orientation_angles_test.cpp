// Orientation angle conventions against scipy's rotations.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "apps/render/orientation_angles.h"
#include "apps/render/testing/oracle.h"

namespace omb {
namespace {

TEST(render, OrientationAnglesMatchScipy)
{
    const struct {
        vector3<double> angles;
        int code;
    } cases[] = {{{30, 20, -10}, YawPitchRoll}, {{250, -45, 170}, YawPitchRoll}, {{10, 20, 30}, OmegaPhiKappa},
                 {{-120, 60, 5}, OmegaPhiKappa}, {{15, -35, 80}, PhiOmegaKappa}, {{40, 70, -100}, AlphaNuKappa}};
    std::ostringstream in;
    in << "{\"angles\": [";
    for (size_t i = 0; i < std::size(cases); ++i)
        in << (i ? ", " : "") << "[" << cases[i].angles.x << ", " << cases[i].angles.y << ", " << cases[i].angles.z << "]";
    in << "], \"codes\": [";
    for (size_t i = 0; i < std::size(cases); ++i) in << (i ? ", " : "") << cases[i].code;
    in << "]}";
    std::vector<double> expected;
    OMB_RUN_RENDER_ORACLE("euler", in.str(), expected);
    ASSERT_EQ(expected.size(), 9 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const matrix3x3<double> r = eulerToRotation(cases[i].angles, cases[i].code);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(r.m[k], expected[9 * i + size_t(k)], 1e-12) << i;
        const vector3<double> back = rotationToEuler(r, cases[i].code);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[size_t(k)], cases[i].angles[size_t(k)], 1e-9) << i;
    }
}

TEST(render, OrientationAngleEdges)
{
    const auto identity = matrix3x3<double>::identity();
    EXPECT_EQ(rotationToYawPitchRoll(identity), (vector3<double>{0, 0, 0}));
    EXPECT_NEAR(rotationToYawPitchRoll(rotationZ(-M_PI / 2)).x, 90, 1e-9);
    EXPECT_NEAR(rotationToYawPitchRoll(rotationZ(M_PI / 2)).x, 270, 1e-9);
    // Near the pole the roll is folded into the yaw.
    const matrix3x3<double> pole = rotationZ(0.3) * rotationX(std::asin(0.99995));
    const vector3<double> ypr = rotationToYawPitchRoll(pole);
    EXPECT_NEAR(ypr.y, std::asin(0.99995) * 180 / M_PI, 1e-9);
    EXPECT_EQ(ypr.z, 0);
    const struct {
        double in, out;
    } wraps[] = {{180, -180}, {-190, 170}, {540, -180}, {179.5, 179.5}, {-180, -180}};
    for (const auto& w : wraps) EXPECT_DOUBLE_EQ(wrapAngle180(w.in), w.out) << w.in;
    for (int code : {0, 5}) {
        EXPECT_THROW(eulerToRotation({0, 0, 0}, code), std::runtime_error);
        EXPECT_THROW(rotationToEuler(identity, code), std::runtime_error);
    }
    OrientedBox region;
    EXPECT_TRUE(isRegionFinite(region));
    region.size.y = INFINITY;
    EXPECT_THROW(checkRegionFinite(region), std::runtime_error);
    EXPECT_STREQ(eulerAnglesName(2), "Omega, Phi, Kappa");
    EXPECT_STREQ(eulerAnglesName(9), "");
}

// The sensitivity of the angles is their finite difference.
TEST(render, OrientationAngleDerivativesAndDeviations)
{
    const vector3<double> angles{25, 15, -40};
    for (int code = 1; code <= 4; ++code) {
        const matrix3x3<double> r = eulerToRotation(angles, code);
        const matrix3x3<double> dr = r * rotationXDerivative(0) * 1e-7;
        matrix3x3<double> moved = r;
        for (int k = 0; k < 9; ++k) moved.m[k] += dr.m[k];
        const vector3<double> a0 = rotationToEuler(r, code), a1 = rotationToEuler(moved, code);
        const vector3<double> d = eulerAnglesDerivative(r, dr, code);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[size_t(k)], a1[size_t(k)] - a0[size_t(k)], 1e-9) << code;
    }
    // A small isotropic rotation noise: the angle deviations of omega-phi-kappa
    // at the identity are the noise itself.
    const double s = 1e-3;
    const matrix3x3<double> c{{s * s, 0, 0, 0, s * s, 0, 0, 0, s * s}};
    const vector3<double> sd = omegaPhiKappaStdDev(c, {0, 0, 0});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(sd[size_t(k)], s * 180 / M_PI, 1e-9);
    const vector3<double> ypr = yawPitchRollStdDev(c, {0, 0, 0});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ypr[size_t(k)], s * 180 / M_PI, 1e-9);
}

} // namespace
} // namespace omb
