#include "delighting/atlas/atlas_resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "delighting/atlas/testing/atlas_fixtures.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "image/testing/support.h"

namespace omb {
namespace {

using atlastest::positionsOf;

// Two 6 x 6 charts with a gap of 4 columns; the right chart continues the
// left one in 3D.
typed_image<float> twoChartAtlas()
{
    return positionsOf(
        16, 6, [](int x, int) { return x < 6 || x >= 10; },
        [](int x, int y) { return vector3<float>{x < 6 ? float(x) : float(x - 4), float(y), 0.0f}; });
}

template <class T>
class AtlasResample : public ::testing::Test {};
TYPED_TEST_SUITE(AtlasResample, imagetest::AllPixelTypes);

TYPED_TEST(AtlasResample, CopiesWholePixelsAndZeroesTheBackground)
{
    using T = TypeParam;
    UVAtlasMaps maps(twoChartAtlas());
    typed_image<T> source(16, 6, 2);
    for (uint64_t y = 0; y < 6; ++y)
        for (uint64_t x = 0; x < 16; ++x) {
            source.at(x, y, 0) = T(float(x + 1));
            source.at(x, y, 1) = T(float(y + 1));
        }
    source.setRole(ChannelAlpha, 1);
    const typed_image<T> down(image_resample_atlas(source, 8, 3, maps));
    ASSERT_EQ(down.width(), 8u);
    ASSERT_EQ(down.channels(), 2u);
    EXPECT_EQ(down.role(ChannelAlpha), 1);
    const typed_image<float> target = maps.positionMap(8, 3);
    const typed_image<int32_t> nn = maps.nnMap(maps.positionMap(16, 6), target);
    for (uint64_t y = 0; y < 3; ++y)
        for (uint64_t x = 0; x < 8; ++x) {
            if (target.at(x, y, 3) != 1.0f) {
                EXPECT_EQ(toDouble(down.at(x, y, 0)), 0.0) << x << "," << y;
                EXPECT_EQ(toDouble(down.at(x, y, 1)), 0.0);
                continue;
            }
            const auto i = uint64_t(nn.at(x, y));
            EXPECT_EQ(std::memcmp(&down.at(x, y), &source.at(i % 16, i / 16), 2 * sizeof(T)), 0) << x << "," << y;
            // The source texel lies on a chart: nothing comes from the gap.
            EXPECT_TRUE(i % 16 < 6 || i % 16 >= 10);
        }
}

TEST(AtlasResample, EqualSizesCopyEverythingWithoutMaps)
{
    UVAtlasMaps maps(twoChartAtlas());
    typed_image<float> source(16, 6, 1);
    for (uint64_t y = 0; y < 6; ++y)
        for (uint64_t x = 0; x < 16; ++x) source.at(x, y) = float(x * 100 + y);
    source.at(7, 2) = std::nanf("");
    ::testing::internal::CaptureStdout();
    typed_image<float> copy(image_resample_atlas(source, 16, 6, maps));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "no map is computed";
    EXPECT_NE(copy.bytes(), source.bytes());
    EXPECT_TRUE(std::isnan(copy.at(7, 2)));
    EXPECT_EQ(copy.at(8, 3), 803.0f) << "the background is copied too";
    copy.at(0, 0) = -1.0f;
    EXPECT_EQ(source.at(0, 0), 0.0f);
}

TEST(AtlasResample, BitsSurviveAndViewsAreReadThroughTheirRowLength)
{
    UVAtlasMaps maps(twoChartAtlas());
    typed_image<half> wide(32, 6, 1);
    for (uint64_t y = 0; y < 6; ++y)
        for (uint64_t x = 0; x < 32; ++x) wide.at(x, y).setBits(uint16_t(0x7C01 + x)); // NaN payloads
    const typed_image<half> view(wide.view(0, 0, 16, 6));
    ASSERT_GT(view.rowLength(), 16u);
    const typed_image<half> down(image_resample_atlas(view, 8, 3, maps));
    const typed_image<float> target = maps.positionMap(8, 3);
    const typed_image<int32_t> nn = maps.nnMap(maps.positionMap(16, 6), target);
    for (uint64_t y = 0; y < 3; ++y)
        for (uint64_t x = 0; x < 8; ++x)
            if (target.at(x, y, 3) == 1.0f) {
                EXPECT_EQ(down.at(x, y).bits(), uint16_t(0x7C01 + uint64_t(nn.at(x, y)) % 16));
            }
}

TEST(AtlasResample, ErrorsComeBeforeAnyMap)
{
    UVAtlasMaps maps(twoChartAtlas());
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(image_resample_atlas(typed_image<float>(), 8, 3, maps), empty_image);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

} // namespace
} // namespace omb
