#include "document/chunk_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace omb {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ChunkTransform, MatrixUsesOnlyTheSetParts)
{
    ChunkTransform t;
    t.translation = {1, 2, 3};
    t.rotation = matrix3x3<double>{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    t.scale = 2;
    EXPECT_EQ(t.matrix(), matrix4x4<double>::identity());
    t.translationSet = t.rotationSet = true;
    t.setScale(2);
    EXPECT_TRUE(t.isComplete());
    const matrix4x4<double> expected{{0, -2, 0, 1, 2, 0, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1}};
    EXPECT_EQ(t.matrix(), expected);
    EXPECT_DOUBLE_EQ(meanScale(t.matrix()), 2.0);
    EXPECT_EQ(meanScale(matrix4x4<double>{}), 0.0);
}

TEST(ChunkTransform, EqualityAndValidation)
{
    ChunkTransform a, b;
    EXPECT_EQ(a, b);
    b.scaleLocked = true;
    EXPECT_NE(a, b);
    a.scale = b.scale = nan;
    b.scaleLocked = false;
    EXPECT_NE(a, b); // a NaN never compares equal
    try {
        a.validate();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Infinite values in transform are not allowed");
    }
    ChunkTransform c;
    c.translation.y = std::numeric_limits<double>::infinity();
    EXPECT_THROW(c.validate(), std::runtime_error);
}

TEST(ChunkRegion, TransformMovesScalesAndRotates)
{
    ChunkRegion r;
    r.centre = {1, 2, 3};
    r.size = {2, 4, 6};
    EXPECT_FALSE(r.isEmpty());
    EXPECT_TRUE(ChunkRegion().isEmpty());

    matrix4x4<double> shift = matrix4x4<double>::identity();
    shift(0, 3) = 10;
    ChunkRegion moved = r.transformed(shift);
    EXPECT_EQ(moved.centre, (vector3<double>{11, 2, 3}));
    EXPECT_EQ(moved.size, r.size);
    EXPECT_EQ(moved.rotation, r.rotation);

    matrix4x4<double> scale = matrix4x4<double>::identity();
    scale(0, 0) = scale(1, 1) = scale(2, 2) = 3;
    ChunkRegion scaled = r.transformed(scale);
    EXPECT_EQ(scaled.size, (vector3<double>{6, 12, 18}));
    EXPECT_EQ(scaled.centre, (vector3<double>{3, 6, 9}));
    EXPECT_EQ(scaled.rotation, r.rotation);

    const matrix3x3<double> rz{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    ChunkRegion rotated = r.transformed(matrix4x4<double>::fromRotationTranslation(rz, {}));
    EXPECT_EQ(rotated.rotation, rz * r.rotation);
    EXPECT_EQ(rotated.size, r.size);

    EXPECT_TRUE(r.contains({2, 4, 6}));
    EXPECT_FALSE(r.contains({2.5, 2, 3}));

    ChunkRegion bad;
    bad.size.z = nan;
    try {
        bad.validate();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Infinite values in region are not allowed");
    }
    EXPECT_NE(bad, bad);
}

} // namespace
} // namespace omb
