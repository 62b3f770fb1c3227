#include <gtest/gtest.h>

#include <cmath>

#include "apps/render/plane.h"

namespace omb {
namespace {

TEST(render, PlaneConstructions)
{
    Plane p({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(p.a, 0);
    EXPECT_EQ(p.b, 0);
    EXPECT_EQ(p.c, -1);
    EXPECT_EQ(p.d, 0);
    Plane q;
    EXPECT_FALSE(q.fromPoints({1, 1, 1}, {1, 1, 1}, {0, 1, 0}));
    EXPECT_TRUE(q.fromPoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
    EXPECT_EQ(q.normal(), (vector3<double>{0, 0, 0}));

    // A tilted plane z = 0.5 x + 2 fitted from noisy-free points.
    std::vector<vector3<double>> points;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) points.push_back({double(i), double(j), 0.5 * i + 2});
    Plane fit;
    ASSERT_TRUE(fit.fitPoints(points));
    double z = 0;
    ASSERT_TRUE(fit.zAt(4, 7, z));
    EXPECT_NEAR(z, 4, 1e-9);
    EXPECT_FALSE(Plane().fitPoints(nullptr, 0));

    vector3<double> hit{9, 9, 9};
    EXPECT_FALSE(p.intersectLine({0, 0, 1}, {1, 0, 1}, hit));
    EXPECT_EQ(hit, (vector3<double>{9, 9, 9}));
    ASSERT_TRUE(p.intersectLine({2, 3, 1}, {2, 3, 5}, hit));
    EXPECT_NEAR(hit.z, 0, 1e-12);
    EXPECT_EQ(p.projectPoint({2, 3, 4}), (vector3<double>{2, 3, 0}));
    Plane vertical({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    EXPECT_FALSE(vertical.zAt(1, 1, z));

    // Moved up by 3: z = 3.
    const Plane moved = p.transformed(matrix4x4<double>{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 3, 0, 0, 0, 1}});
    ASSERT_TRUE(moved.zAt(5, 5, z));
    EXPECT_NEAR(z, 3, 1e-12);
}

} // namespace
} // namespace omb
