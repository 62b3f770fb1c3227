#include "delighting/toolkit/multilevel_box.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "delighting/atlas/testing/atlas_fixtures.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "delighting/toolkit/box_levels.h"
#include "image/testing/support.h"

namespace omb {
namespace {

using atlastest::seamlessPositions;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

TEST(BoxLevels, SchedulesOfIntegerRadii)
{
    struct Case {
        double radius;
        std::vector<int32_t> levels;
    };
    const Case cases[] = {
        {0, {}},
        {1, {0}},
        {2, {0, 0, 0}},
        {3, {0, 0, 0, 0, 0, 0}},
        {4, {1}},
        {5, {1, 0, 0, 0, 0, 0}},
        {6, {1, 1, 0}},
        {13, {2}},
        {16, {2, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {40, {3}},
        {121, {4}},
        {143, {4, 3, 3, 3, 2, 2, 2, 2, 2}},
        {-1, {}},
        {-2, {0}},
    };
    for (const auto& c : cases) EXPECT_EQ(scheduleBoxLevels(c.radius), c.levels) << "radius " << c.radius;

    EXPECT_EQ(subdivideBoxLevel(0), (std::vector<int32_t>{0}));
    EXPECT_EQ(subdivideBoxLevel(1), std::vector<int32_t>(10, 0));
    for (int32_t n = 2; n <= 4; ++n) {
        std::vector<int32_t> expected(9, n - 1);
        expected.push_back(0);
        EXPECT_EQ(subdivideBoxLevel(n), expected) << n;
    }
    EXPECT_EQ(integerPower(3, 0), 1);
    EXPECT_EQ(integerPower(3, 4), 81);
    EXPECT_EQ(imagetest::messageOf([] { integerPower(3, -1); }), "Negative power");
    EXPECT_EQ(levelForVariance(4.0 / 3.0), 0);
    EXPECT_EQ(levelForVariance(1.33333), 0);
    EXPECT_EQ(levelForVariance(1.3333), -1);
    EXPECT_EQ(levelForVariance(13.3333), 0);
    EXPECT_EQ(levelForVariance(40.0 / 3.0), 1);
    EXPECT_EQ(levelForVariance(1e30), 18) << "beyond the widest level";
}

TEST(MultilevelBox, PrintedLinesPerRadius)
{
    UVAtlasMaps maps(seamlessPositions(30, 30));
    typed_image<uint8_t> image(30, 30, 1);
    image.fill(7);
    struct Case {
        int32_t radius;
        const char* first;
    };
    const Case cases[] = {{1, "subdividing level 0\nsubdivided to 1 levels\n"},
                          {2, "scheduled 3 levels\n"},
                          {4, "subdividing level 1\nsubdivided to 10 levels\n"},
                          {5, "scheduled 6 levels\n"},
                          {13, "subdividing level 2\nsubdivided to 10 levels\n"},
                          {16, "scheduled 10 levels\n"},
                          {-2, "subdividing level 0\nsubdivided to 1 levels\n"}};
    for (const auto& c : cases) {
        CaptureStdout();
        const any_image out = multilevelBoxFilter(image, maps, c.radius);
        const std::string text = GetCapturedStdout();
        EXPECT_EQ(text.rfind(c.first, 0), 0u) << c.radius << ":\n" << text;
        const typed_image<uint8_t> o(out);
        EXPECT_EQ(o.at(15, 15), 7) << "a constant stays constant, radius " << c.radius;
        EXPECT_EQ(o.width(), 30u);
    }
    CaptureStdout();
    const any_image same = multilevelBoxFilter(image, maps, 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(same.bytes(), image.bytes());
}

TEST(MultilevelBox, Errors)
{
    UVAtlasMaps maps(seamlessPositions(4, 4));
    EXPECT_THROW(multilevelBoxFilter(any_image(), maps, 0), empty_image);
    EXPECT_EQ(imagetest::messageOf([&] { multilevelBoxFilter(typed_image<float>(4, 4, 1), maps, -1); }),
              "Levels empty :\nr = -1");
    EXPECT_EQ(imagetest::messageOf([&] { multilevelBoxFilterLevels(typed_image<float>(4, 4, 1), {0, -1}, maps); }),
              "Negative box level");
}

TEST(MultilevelBox, RadiusFourIsTenPassesOfTheUniformFilter)
{
    UVAtlasMaps maps(seamlessPositions(19, 14));
    typed_image<float> image(19, 14, 1);
    for (uint64_t y = 0; y < 14; ++y)
        for (uint64_t x = 0; x < 19; ++x) image.at(x, y) = float((x * 31 + y * 17) % 23);
    imagetest::ScratchDir dir;
    imagetest::writeNpy(dir.path().string() + "/in.npy", image);
    OMB_RUN_ATLAS_ORACLE("box " + dir.path().string() + "/in.npy " + dir.path().string() + "/out.npy 10");
    const typed_image<double> expected = imagetest::readNpy<double>(dir.path().string() + "/out.npy");
    const typed_image<float> result = multilevelBoxFilter<float>(image, maps, 4);
    for (uint64_t y = 0; y < 14; ++y)
        for (uint64_t x = 0; x < 19; ++x) ASSERT_NEAR(result.at(x, y), expected.at(x, y), 1e-4) << x << "," << y;
}

TEST(MultilevelBox, CoarseLevelsKeepSizeTypeAndSmoothness)
{
    UVAtlasMaps maps(seamlessPositions(2, 7));
    typed_image<int16_t> tiny(2, 7, 2);
    tiny.fill(-300);
    // List 1 on a 2 x 7 image goes through a 1 x 2 copy and back.
    const typed_image<int16_t> out = multilevelBoxFilterLevels<int16_t>(tiny, {1}, maps);
    ASSERT_EQ(out.width(), 2u);
    ASSERT_EQ(out.height(), 7u);
    for (uint64_t y = 0; y < 7; ++y) EXPECT_EQ(out.at(1, y, 1), -300);
    // Unsorted lists run as sorted.
    UVAtlasMaps big(seamlessPositions(27, 27));
    typed_image<float> image(27, 27, 1);
    for (uint64_t y = 0; y < 27; ++y)
        for (uint64_t x = 0; x < 27; ++x) image.at(x, y) = float((x * 5 + y * 11) % 7);
    const typed_image<float> a = multilevelBoxFilterLevels<float>(image, {1, 0, 1}, big);
    const typed_image<float> b = multilevelBoxFilterLevels<float>(image, {0, 1, 1}, big);
    for (uint64_t y = 0; y < 27; ++y)
        for (uint64_t x = 0; x < 27; ++x) EXPECT_EQ(a.at(x, y), b.at(x, y));
}

} // namespace
} // namespace omb
