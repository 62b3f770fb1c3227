#include "base/geom/oriented_box.h"

#include <gtest/gtest.h>

#include "base/geom/geom_test_support.h"

#include <cmath>

using namespace omb;
using omb::test::ry;
using omb::test::rz;

namespace {

OrientedBox unitBox(const vector3<double>& centre, const matrix3x3<double>& r = matrix3x3<double>::identity())
{
    return {r, centre, {1, 1, 1}};
}

} // namespace

TEST(OrientedBox, FromAxisAlignedBox)
{
    const OrientedBox a = orientedBoxOf({{0, 0, 0}, {2, 2, 2}}, matrix4x4<double>::identity());
    EXPECT_EQ(a.rotation, matrix3x3<double>::identity());
    EXPECT_EQ(a.centre, (vector3<double>{1, 1, 1}));
    EXPECT_EQ(a.size, (vector3<double>{2, 2, 2}));

    const matrix4x4<double> m = matrix4x4<double>::fromRotationTranslation(rz(90) * 2.0, {0, 0, 0});
    const OrientedBox b = orientedBoxOf({{0, 0, 0}, {1, 1, 1}}, m);
    EXPECT_NEAR(b.size.x, 2, 1e-12);
    EXPECT_NEAR(b.centre.x, -1, 1e-12);
    EXPECT_NEAR(b.centre.y, 1, 1e-12);
    EXPECT_NEAR(b.centre.z, 1, 1e-12);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(b.rotation.m[k], rz(90).m[k], 1e-12);

    const OrientedBox e = orientedBoxOf(bbox3<double>{}, m);
    EXPECT_EQ(e.size, (vector3<double>{0, 0, 0}));
    EXPECT_NEAR(e.rotation.m[1], -1, 1e-12);
}

TEST(OrientedBox, CornersInBitOrder)
{
    vector3<double> c[8];
    OrientedBox{matrix3x3<double>::identity(), {0, 0, 0}, {2, 4, 6}}.corners(c);
    EXPECT_EQ(c[0], (vector3<double>{1, 2, 3}));
    EXPECT_EQ(c[1], (vector3<double>{-1, 2, 3}));
    EXPECT_EQ(c[2], (vector3<double>{1, -2, 3}));
    EXPECT_EQ(c[7], (vector3<double>{-1, -2, -3}));
}

TEST(OrientedBox, OverlapByFaceAxes)
{
    EXPECT_TRUE(orientedBoxesIntersect(unitBox({0, 0, 0}), unitBox({0, 0, 0})));
    EXPECT_TRUE(orientedBoxesIntersect(unitBox({0, 0, 0}), unitBox({1, 0, 0})));
    EXPECT_FALSE(orientedBoxesIntersect(unitBox({0, 0, 0}), unitBox({1.0000001, 0, 0})));
    // Separated only along an edge-edge axis: reported as overlapping.
    EXPECT_TRUE(orientedBoxesIntersect(unitBox({0, 0, 0}), unitBox({0.5, -1.1, -0.9}, rz(60) * ry(60))));
}

TEST(OrientedBox, OverlapWithAxisAlignedBox)
{
    EXPECT_TRUE((OrientedBox{matrix3x3<double>::identity(), {0.5, 0.5, 0.5}, {0, 0, 0}}.intersectsBox(
        {{0, 0, 0}, {1, 1, 1}})));
    EXPECT_FALSE(unitBox({0, 0, 0}).intersectsBox(bbox3<double>{}));
    EXPECT_FALSE(unitBox({0, 0, 0}).intersectsBox({{0.6, 0, 0}, {1, 1, 1}}));
}

namespace omb {
namespace {

TEST(OrientedBox, ContainsIncludesTheBoundary)
{
    // Turned a quarter about z: local x runs along world y.
    matrix3x3<double> r{};
    r(0, 1) = -1;
    r(1, 0) = 1;
    r(2, 2) = 1;
    const OrientedBox box{r, {1, 1, 1}, {4, 2, 2}};
    const struct {
        vector3<double> p;
        bool inside;
    } cases[] = {
        {{1, 1, 1}, true},  {{1, 3, 1}, true},   {{1, 3.001, 1}, false}, {{2, 1, 1}, true},
        {{2.5, 1, 1}, false}, {{1, -1, 0}, true}, {{1, 1, 2.01}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(box.contains(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_TRUE((OrientedBox{matrix3x3<double>::identity(), {0, 0, 0}, {0, 0, 0}}.contains({0, 0, 0})));
}

} // namespace
} // namespace omb
