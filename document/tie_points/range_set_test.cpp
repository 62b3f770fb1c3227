#include "document/tie_points/range_set.h"

#include <gtest/gtest.h>

using namespace omb;

using Set = RangeSet<unsigned int>;
using R = Set::Range;

TEST(RangeSet, InsertJoinsTouchingRanges)
{
    Set s;
    s.insert(R(5, 5));
    s.insert(R(7, 3));
    EXPECT_TRUE(s.empty());
    s.insert(R(0, 3));
    s.insert(R(3, 6));
    EXPECT_EQ(s.ranges(), (std::vector<R>{{0, 6}}));
    s.insert(R(8, 9));
    EXPECT_EQ(s.ranges(), (std::vector<R>{{0, 6}, {8, 9}}));
    s.insert(R(5, 8));
    EXPECT_EQ(s.ranges(), (std::vector<R>{{0, 9}}));
    Set t;
    t.insert(R(0, 4));
    t.insert(4u);
    EXPECT_EQ(t.ranges(), (std::vector<R>{{0, 5}}));
}

TEST(RangeSet, Unite)
{
    Set a, b;
    a.insert(R(0, 2));
    b.insert(R(2, 4));
    b.insert(R(10, 11));
    a.unite(b);
    EXPECT_EQ(a.ranges(), (std::vector<R>{{0, 4}, {10, 11}}));
}

TEST(RangeSet, ContainsWithHint)
{
    Set empty;
    uint64_t hint = 5;
    EXPECT_FALSE(empty.contains(1, hint));
    EXPECT_EQ(hint, 0u);
    Set s;
    s.insert(R(0, 4));
    s.insert(R(10, 11));
    hint = 0;
    EXPECT_TRUE(s.contains(3, hint));
    EXPECT_FALSE(s.contains(4, hint));
    EXPECT_TRUE(s.contains(10, hint));
    EXPECT_FALSE(s.contains(11, hint));
    EXPECT_EQ(hint, 2u);
    hint = 2;
    EXPECT_TRUE(s.contains(1, hint));
    EXPECT_EQ(hint, 0u);
}
