#include "delighting/toolkit/pixel_ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "delighting/atlas/testing/atlas_fixtures.h"

namespace omb {
namespace {

using Positions = std::vector<SamplePosition>;

template <class T>
bool nonDecreasing(const Positions& p, const typed_image<T>& image)
{
    for (size_t i = 1; i < p.size(); ++i)
        if (pixelChannelSum(image, p[i]) < pixelChannelSum(image, p[i - 1])) return false;
    return true;
}

TEST(PixelOrdering, ChannelSumsPerType)
{
    struct Case {
        const char* name;
        DataType type;
        double sample, sum; // one channel
    };
    const Case cases[] = {
        {"uint32 never negative", DataType32u, 4294967295.0, 4294967295.0},
        {"uint64 above 2^63", DataType64u, 9223372036854775808.0, 9223372036854775808.0},
        {"float16 one", DataType16f, 1.0, 1.0},
        {"int8 negative", DataType8i, -1, -1},
    };
    for (const auto& c : cases) {
        const any_image image = atlastest::imageOf(c.type, 1, 1, {c.sample});
        const double sum = dispatchPixelType(c.type, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return pixelChannelSum(typed_image<T>(image), {0, 0});
        });
        EXPECT_EQ(sum, c.sum) << c.name;
    }
    // int64 2^53 and 2^53 + 1 convert to one double.
    typed_image<int64_t> big(2, 1, 1);
    big.at(0, 0) = int64_t(1) << 53;
    big.at(1, 0) = (int64_t(1) << 53) + 1;
    EXPECT_EQ(pixelChannelSum(big, {0, 0}), pixelChannelSum(big, {1, 0}));
    // No channels: every key is 0.
    EXPECT_EQ(pixelChannelSum(typed_image<float>(2, 2, 0), {1, 1}), 0.0);
}

TEST(PixelOrdering, SortsByTheSumOfAllChannels)
{
    typed_image<uint8_t> rgba(4, 2, 4);
    const uint8_t px[8][4] = {{9, 9, 9, 1}, {0, 0, 0, 0},   {255, 255, 255, 0}, {9, 9, 9, 0},
                              {3, 3, 3, 3}, {1, 2, 3, 200}, {10, 0, 0, 0},      {0, 5, 5, 0}};
    for (uint64_t i = 0; i < 8; ++i)
        for (uint64_t c = 0; c < 4; ++c) rgba.at(i % 4, i / 4, c) = px[i][c];
    Positions p;
    for (int i = 0; i < 8; ++i) p.push_back({i % 4, i / 4});
    Positions sorted = p;
    sortByChannelSum(sorted, rgba);
    EXPECT_TRUE(nonDecreasing(sorted, rgba));
    EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), p.begin()));
    EXPECT_EQ(sorted.front(), (SamplePosition{1, 0}));
    EXPECT_EQ(sorted.back(), (SamplePosition{2, 0}));
    // The fourth channel decides between (0, 0) and (3, 0).
    const auto a = std::find(sorted.begin(), sorted.end(), SamplePosition{3, 0});
    const auto b = std::find(sorted.begin(), sorted.end(), SamplePosition{0, 0});
    EXPECT_LT(a, b);
    EXPECT_TRUE(PixelSumLess<uint8_t>{rgba}({3, 0}, {0, 0}));

    // Empty and single lists come back unchanged; NaN keys still give every
    // position back once.
    Positions empty;
    sortByChannelSum(empty, rgba);
    EXPECT_TRUE(empty.empty());
    typed_image<float> f(50, 1, 2);
    for (uint64_t x = 0; x < 50; ++x) {
        f.at(x, 0, 0) = x % 3 == 0 ? std::nanf("") : float((x * 17) % 11);
        f.at(x, 0, 1) = x % 7 == 0 ? INFINITY : 0.0f;
    }
    f.at(5, 0, 1) = -INFINITY;
    f.at(5, 0, 0) = INFINITY;
    Positions many;
    for (int x = 0; x < 50; ++x) many.push_back({x, 0});
    Positions out = many;
    sortByChannelSum(out, f);
    EXPECT_TRUE(std::is_permutation(out.begin(), out.end(), many.begin()));
}

} // namespace
} // namespace omb
