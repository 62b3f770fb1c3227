#include "delighting/toolkit/box_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/errors.h"
#include "delighting/toolkit/max_filter.h"
#include "delighting/toolkit/multilevel_box.h"
#include "delighting/atlas/atlas_resample.h"
#include "base/parallelism.h"
#include "delighting/atlas/testing/atlas_fixtures.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "image/testing/support.h"

namespace omb {
namespace {

using atlastest::positionsOf;
using atlastest::seamlessPositions;

typed_image<float> wavy(uint64_t w, uint64_t h, uint64_t channels)
{
    typed_image<float> img(w, h, channels);
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x)
            for (uint64_t c = 0; c < channels; ++c)
                img.at(x, y, c) = std::sin(float(x) * 0.7f + float(c)) * 10.0f + float(y * y) * 0.3f;
    return img;
}

TEST(BoxFilter, SeamlessAtlasEqualsTheUniformFilterOracle)
{
    UVAtlasMaps maps(seamlessPositions(23, 17));
    const typed_image<float> image = wavy(23, 17, 3);
    imagetest::ScratchDir dir;
    imagetest::writeNpy(dir.path().string() + "/in.npy", image);
    for (uint64_t passes : {1u, 3u}) {
        const std::string out = dir.path().string() + "/box" + std::to_string(passes) + ".npy";
        OMB_RUN_ATLAS_ORACLE("box " + dir.path().string() + "/in.npy " + out + " " + std::to_string(passes));
        const typed_image<double> expected = imagetest::readNpy<double>(out);
        const typed_image<float> result = box3x3Iterations<float>(image, maps, passes, typed_image<uint8_t>());
        for (uint64_t y = 0; y < 17; ++y)
            for (uint64_t x = 0; x < 23; ++x)
                for (uint64_t c = 0; c < 3; ++c)
                    ASSERT_NEAR(result.at(x, y, c), expected.at(x, y, c), 1e-4)
                        << "passes " << passes << " at " << x << "," << y << "," << c;
    }
}

template <class T>
class BoxFilterTypes : public ::testing::Test {};
TYPED_TEST_SUITE(BoxFilterTypes, imagetest::AllPixelTypes);

TYPED_TEST(BoxFilterTypes, ALoneTexelKeepsItsValueAndTheBackgroundIsZero)
{
    using T = TypeParam;
    // One chart texel in the whole atlas: no neighbour and no partner.
    UVAtlasMaps maps(positionsOf(
        4, 3, [](int x, int y) { return x == 2 && y == 1; }, [](int, int) { return vector3<float>{1, 2, 3}; }));
    typed_image<T> image(4, 3, 2);
    for (uint64_t y = 0; y < 3; ++y)
        for (uint64_t x = 0; x < 4; ++x)
            for (uint64_t c = 0; c < 2; ++c) image.at(x, y, c) = T(float(x * 7 + y * 3 + c + 1));
    image.at(2, 1, 0) = std::numeric_limits<T>::max();
    image.at(2, 1, 1) = std::numeric_limits<T>::lowest();
    const typed_image<T> out = box3x3Iterations<T>(image, maps, 2, typed_image<uint8_t>());
    for (uint64_t y = 0; y < 3; ++y)
        for (uint64_t x = 0; x < 4; ++x)
            for (uint64_t c = 0; c < 2; ++c) {
                const bool chart = x == 2 && y == 1;
                EXPECT_EQ(toDouble(out.at(x, y, c)), chart ? toDouble(image.at(x, y, c)) : 0.0)
                    << x << "," << y << "," << c;
            }
    // Zero passes give the source's own pixels.
    const typed_image<T> same = box3x3Iterations<T>(image, maps, 0, typed_image<uint8_t>());
    EXPECT_EQ(same.bytes(), image.bytes());
}

TEST(BoxFilter, MeansAreStoredByTheTypeRule)
{
    // Two chart texels side by side, each the other's only neighbour.
    UVAtlasMaps maps(seamlessPositions(2, 1));
    struct Case {
        const char* name;
        double a, b, expected;
        DataType type;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"uint8 truncates", 1, 2, 1, DataType8u},
        {"int8 toward zero", -1, -2, -1, DataType8i},
        {"float32 infinity clamps", inf, 1, 3.4028234663852886e38, DataType32f},
        {"float64 infinity clamps", -inf, 1, -1.7976931348623157e308, DataType64f},
        {"float32 value", 0.5, 0.25, 0.375, DataType32f},
        {"float16 infinity clamps", inf, 0, 65504, DataType16f},
        {"int64 maximum stays", 9223372036854775807.0, 9223372036854775807.0, 9223372036854775807.0, DataType64i},
    };
    for (const auto& c : cases) {
        const any_image image = atlastest::imageOf(c.type, 2, 1, {c.a, c.b});
        const any_image out = box3x3Once(image, maps, typed_image<uint8_t>());
        EXPECT_EQ(atlastest::sampleAt(out, 0, 0), c.expected) << c.name;
        EXPECT_EQ(atlastest::sampleAt(out, 1, 0), c.expected) << c.name;
    }
    typed_image<float> one(2, 1, 1), two(2, 1, 2);
    EXPECT_EQ(imagetest::messageOf([&] { box3x3Iteration<float>(two, one, maps, typed_image<uint8_t>()); }),
              "box3x3Iteration : src and dst channels differ");
    EXPECT_THROW(box3x3Once(any_image(), maps, typed_image<uint8_t>()), empty_image);
    // NaN spreads to every texel whose list holds it.
    typed_image<float> nan(2, 1, 1);
    nan.at(0, 0) = std::nanf("");
    nan.at(1, 0) = 1.0f;
    const typed_image<float> spread = box3x3Iterations<float>(nan, maps, 1, typed_image<uint8_t>());
    EXPECT_TRUE(std::isnan(spread.at(1, 0)));
}

TEST(BoxFilter, AnAtlasWithoutChartsGivesZeros)
{
    // No chart texel at all: every filter gives an all-zero image, the maps
    // are empty and nothing fails.
    typed_image<float> nothing(9, 6, 4);
    nothing.setZero();
    UVAtlasMaps maps(nothing);
    typed_image<uint16_t> image(9, 6, 2);
    image.fill(4000);
    const typed_image<uint16_t> box = box3x3Iterations<uint16_t>(image, maps, 2, typed_image<uint8_t>());
    const typed_image<uint16_t> max = maxFilterIterations<uint16_t>(image, maps, 1);
    const typed_image<uint16_t> wide = multilevelBoxFilter<uint16_t>(image, maps, 5);
    const typed_image<uint16_t> small(image_resample_atlas(image, 3, 2, maps));
    for (const typed_image<uint16_t>* out : {&box, &max, &wide})
        for (uint64_t i = 0; i < 9 * 6 * 2; ++i) ASSERT_EQ(out->data()[i], 0);
    for (uint64_t i = 0; i < 3 * 2 * 2; ++i) ASSERT_EQ(small.data()[i], 0);
    EXPECT_TRUE(maps.coloring(9, 6).empty());
    const typed_image<int32_t> teleport = maps.teleportMap(9, 6);
    for (uint64_t i = 0; i < 9 * 6; ++i) ASSERT_EQ(teleport.data()[i], -1);
}

} // namespace
} // namespace omb
