#include "delighting/toolkit/max_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/errors.h"
#include "delighting/atlas/testing/atlas_fixtures.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "image/testing/support.h"

namespace omb {
namespace {

using atlastest::positionsOf;
using atlastest::seamlessPositions;

TEST(MaxFilter, SeamlessAtlasEqualsTheMaximumFilterOracle)
{
    UVAtlasMaps maps(seamlessPositions(21, 13));
    typed_image<float> image(21, 13, 2);
    for (uint64_t y = 0; y < 13; ++y)
        for (uint64_t x = 0; x < 21; ++x) {
            image.at(x, y, 0) = float((x * 37 + y * 11) % 17) - 5.0f;
            image.at(x, y, 1) = float((x * 3 + y * 29) % 13);
        }
    imagetest::ScratchDir dir;
    imagetest::writeNpy(dir.path().string() + "/in.npy", image);
    for (int passes : {1, 2}) {
        const std::string out = dir.path().string() + "/max" + std::to_string(passes) + ".npy";
        OMB_RUN_ATLAS_ORACLE("max " + dir.path().string() + "/in.npy " + out + " " + std::to_string(passes));
        const typed_image<float> expected = imagetest::readNpy<float>(out);
        const typed_image<float> result = maxFilterIterations<float>(image, maps, passes);
        for (uint64_t y = 0; y < 13; ++y)
            for (uint64_t x = 0; x < 21; ++x)
                for (uint64_t c = 0; c < 2; ++c)
                    ASSERT_EQ(result.at(x, y, c), expected.at(x, y, c)) << passes << ": " << x << "," << y;
    }
}

TEST(MaxFilter, RingsGrowAndTheTexelItselfTakesNoPart)
{
    UVAtlasMaps maps(seamlessPositions(7, 7));
    typed_image<uint8_t> mask(7, 7, 1);
    mask.setZero();
    mask.at(3, 3) = 255;
    const typed_image<uint8_t> one = maxFilterIterations<uint8_t>(mask, maps, 1);
    const typed_image<uint8_t> two = maxFilterIterations<uint8_t>(mask, maps, 2);
    for (uint64_t y = 0; y < 7; ++y)
        for (uint64_t x = 0; x < 7; ++x) {
            const uint64_t d = std::max(x > 3 ? x - 3 : 3 - x, y > 3 ? y - 3 : 3 - y);
            EXPECT_EQ(one.at(x, y), d == 1 ? 255 : 0) << x << "," << y;
            EXPECT_EQ(two.at(x, y), d <= 2 ? 255 : 0) << x << "," << y;
        }
    // Zero or negative passes share the source.
    EXPECT_EQ(maxFilterIterations<uint8_t>(mask, maps, 0).bytes(), mask.bytes());
    EXPECT_EQ(maxFilterIterations<uint8_t>(mask, maps, -3).bytes(), mask.bytes());
}

TEST(MaxFilter, OrderFloorAndPartners)
{
    // Columns 0-1 and 4-5 are two charts continuing each other in 3D; column
    // 1's partner is column 4 and back.
    UVAtlasMaps maps(positionsOf(
        6, 3, [](int x, int) { return x < 2 || x >= 4; },
        [](int x, int y) { return vector3<float>{x < 2 ? float(x) : float(x - 2), float(y), 0}; }));
    typed_image<uint8_t> mask(6, 3, 1);
    mask.setZero();
    mask.at(4, 1) = 255;
    mask.at(2, 1) = 255; // background: never a neighbour
    const typed_image<uint8_t> one = maxFilterIterations<uint8_t>(mask, maps, 1);
    EXPECT_EQ(one.at(1, 1), 255) << "reached through the teleport partner";
    EXPECT_EQ(one.at(2, 1), 0);
    EXPECT_EQ(one.at(0, 1), 0);

    struct Case {
        const char* name;
        double neighbour, other, expected;
        DataType type;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"int16 below the floor", -5, -5, 0, DataType16i},
        {"float NaN never wins", nan, nan, 0, DataType32f},
        {"float16 by value", 0.5, 0.25, 0.5, DataType16f},
        {"uint64 unsigned order", 18446744073709551615.0, 1, 18446744073709551615.0, DataType64u},
        {"int64 signed order", -1, -1, 0, DataType64i},
        {"float64 number beats NaN", nan, 2.5, 2.5, DataType64f},
    };
    UVAtlasMaps three(seamlessPositions(3, 1));
    for (const auto& c : cases) {
        // The middle texel's own large value takes no part.
        const any_image image = atlastest::imageOf(c.type, 3, 1, {c.neighbour, 1e9, c.other});
        const any_image out = maxFilterIterations(image, three, 1);
        EXPECT_EQ(atlastest::sampleAt(out, 1, 0), c.expected) << c.name;
    }
}

TEST(MaxFilter, Errors)
{
    UVAtlasMaps maps(seamlessPositions(3, 3));
    EXPECT_THROW(maxFilterIterations(any_image(), maps, 1), empty_image);
    typed_image<float> two(3, 3, 2), one(3, 3, 1);
    EXPECT_EQ(imagetest::messageOf([&] { maxFilterIteration<float>(one, two, maps); }),
              "maxFilterIteration : src and dst channels differ");
}

} // namespace
} // namespace omb
