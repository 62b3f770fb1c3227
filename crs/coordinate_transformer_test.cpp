#include "crs/coordinate_transformer.h"

#include <gtest/gtest.h>

namespace omb {
namespace {

matrix4x4<double> translation(double x, double y, double z)
{
    matrix4x4<double> m = matrix4x4<double>::identity();
    m(0, 3) = x;
    m(1, 3) = y;
    m(2, 3) = z;
    return m;
}

TEST(CoordinateTransformer, DefaultMapsEveryPointToItself)
{
    const CoordinateTransformer t;
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.transform({1, 2, 3}), (vector3<double>{1, 2, 3}));
    EXPECT_EQ(t.inverseTransform({1, 2, 3}), (vector3<double>{1, 2, 3}));
}

TEST(CoordinateTransformer, AppendAppliesAfterAndPrependBefore)
{
    matrix4x4<double> scale = matrix4x4<double>::identity();
    scale(0, 0) = scale(1, 1) = scale(2, 2) = 2;
    CoordinateTransformer t(scale);
    t.appendMatrix(translation(1, 0, 0));
    EXPECT_FALSE(t.isEmpty());
    EXPECT_EQ(t.transform({1, 1, 1}), (vector3<double>{3, 2, 2}));
    t.prependMatrix(translation(0, 1, 0));
    EXPECT_EQ(t.transform({1, 1, 1}), (vector3<double>{3, 4, 2}));
    const vector3<double> back = t.inverseTransform({3, 4, 2});
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    EXPECT_NEAR(back.z, 1, 1e-12);
}

TEST(CoordinateTransformer, LocalFrameDropsTheScale)
{
    // Scale 3 and a quarter turn about z: the frame is the bare rotation.
    matrix4x4<double> m{{0, -3, 0, 5, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1}};
    const matrix3x3<double> r = CoordinateTransformer(m).localFrameAt({1, 2, 3});
    const double expected[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(r.m[i], expected[i], 1e-12) << i;
}

} // namespace
} // namespace omb
