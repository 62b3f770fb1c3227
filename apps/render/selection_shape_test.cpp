#include <gtest/gtest.h>

#include "apps/render/selection_shape.h"

namespace omb {
namespace {

TEST(render, SelectionShapeKinds)
{
    SelectionShape s;
    EXPECT_TRUE(s.boundingBox().isEmpty());
    EXPECT_FALSE(s.contains({0, 0}));

    s.setCircle({10, 10}, 5);
    EXPECT_EQ(s.boundingBox().min, (vector2<double>{5, 5}));
    EXPECT_EQ(s.boundingBox().max, (vector2<double>{15, 15}));
    EXPECT_TRUE(s.contains({14, 10}));
    EXPECT_FALSE(s.contains({15, 10}));

    s.kind = SelectionShape::Rectangle;
    s.cornerA = {20, 20};
    s.cornerB = {10, 10};
    EXPECT_TRUE(s.contains({15, 15}));
    EXPECT_FALSE(s.contains({10, 15}));
    EXPECT_EQ(s.boundingBox().min, (vector2<double>{20, 20}));

    s.beginPolygon();
    s.addPoint({1, 2});
    s.addPoint({4, 8});
    EXPECT_EQ(s.boundingBox().max, (vector2<double>{4, 8}));
    EXPECT_FALSE(s.contains({2, 3})); // no mask yet
    s.mask = typed_image<uint8_t>(4, 4, 1);
    s.mask.setZero();
    s.mask.at(0, 3) = 1;
    EXPECT_TRUE(s.contains({0.7, 3.2}));
    EXPECT_FALSE(s.contains({-0.5, 3}));
    EXPECT_FALSE(s.contains({4, 3}));
}

} // namespace
} // namespace omb
