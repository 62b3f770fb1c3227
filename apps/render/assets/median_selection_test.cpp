// Median selection against numpy's partition and median.

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "apps/render/assets/median_selection.h"
#include "apps/render/testing/oracle.h"

namespace omb {
namespace {

TEST(render, MedianSelectionMatchesNumpy)
{
    std::mt19937 random(7);
    const struct {
        size_t count;
        int distinct; // 0: continuous values
        size_t rank;
    } cases[] = {{1, 0, 0}, {2, 0, 1}, {4, 0, 2}, {7, 0, 3}, {10, 0, 9}, {11, 0, 5}, {1001, 0, 500},
                 {1000, 3, 10}, {257, 1, 128}, {64, 0, 0}, {333, 5, 332}};
    for (const auto& c : cases) {
        std::vector<float> values(c.count);
        std::uniform_real_distribution<float> uniform(-100, 100);
        for (auto& v : values) v = c.distinct ? float(random() % unsigned(c.distinct)) : uniform(random);
        std::ostringstream in;
        in.precision(9);
        in << "{\"rank\": " << c.rank << ", \"values\": [";
        for (size_t i = 0; i < values.size(); ++i) in << (i ? ", " : "") << values[i];
        in << "]}";
        std::vector<double> expected;
        OMB_RUN_RENDER_ORACLE("select", in.str(), expected);
        ASSERT_EQ(expected.size(), 2u);
        std::vector<float> a = values;
        EXPECT_EQ(selectFloatRank(a.data(), a.size(), c.rank, 1), float(expected[0])) << c.count;
        std::vector<float> b = values;
        EXPECT_EQ(medianOfFloats(b.data(), b.size()), float(expected[1])) << c.count;
    }
}

TEST(render, MedianSelectionEdges)
{
    std::vector<float> two{4, 1};
    EXPECT_EQ(medianOfFloats(two.data(), 2), 4);
    std::vector<float> four{3, 1, 2, 100};
    EXPECT_EQ(medianOfFloats(four.data(), 4), 2);
    EXPECT_EQ(medianOfFloats(nullptr, 0), 0);
    // Strided: every third value takes part.
    std::vector<float> strided{9, -1, -1, 2, -1, -1, 7, -1, -1};
    EXPECT_EQ(selectFloatRank(strided.data(), 3, 1, 3), 7);
    std::vector<float> one{5, 1, 1};
    EXPECT_EQ(selectFloatRank(one.data(), 1, 0, 2), 5);
}

} // namespace
} // namespace omb
