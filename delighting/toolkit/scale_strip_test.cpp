#include "delighting/toolkit/scale_strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "delighting/atlas/testing/atlas_fixtures.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "image/testing/support.h"

namespace omb {
namespace {

using atlastest::positionsOf;

// A 5 x 3 seamless page, umbra at (2, 1); masks set per case.
struct Masks {
    typed_image<uint8_t> umbra{5, 3, 1}, penumbra{5, 3, 1}, light{5, 3, 1}, excluded{5, 3, 1};
    Masks()
    {
        for (auto* m : {&umbra, &penumbra, &light, &excluded}) m->setZero();
        umbra.at(2, 1) = 255;
    }
};

TEST(ScaleStrip, UmbraBorderTakesTheFirstLitOrPenumbraNeighbour)
{
    UVAtlasMaps maps(atlastest::seamlessPositions(5, 3));
    typed_image<float> matte(5, 3, 1);
    matte.fill(1.0f);
    typed_image<uint8_t> orig(5, 3, 3), lit(5, 3, 3);
    orig.fill(60);
    for (uint64_t y = 0; y < 3; ++y)
        for (uint64_t x = 0; x < 5; ++x)
            for (uint64_t c = 0; c < 3; ++c) lit.at(x, y, c) = uint8_t(100 + 20 * x + 5 * y);

    struct Case {
        const char* name;
        std::function<void(Masks&)> set;
        float expected; // channel 0, or 0 for unwritten
    };
    const Case cases[] = {
        {"all neighbours umbra: unwritten", [](Masks&) {}, 0.0f},
        {"light to the right, penumbra above: above first",
         [](Masks& m) {
             m.light.at(3, 1) = 255;
             m.penumbra.at(2, 0) = 255;
         },
         60.0f / 140.0f},
        {"excluded neighbour skipped",
         [](Masks& m) {
             m.penumbra.at(2, 0) = 255;
             m.excluded.at(2, 0) = 255;
             m.light.at(3, 1) = 255;
         },
         60.0f / 165.0f},
        {"excluded umbra texel never written",
         [](Masks& m) {
             m.light.at(3, 1) = 255;
             m.excluded.at(2, 1) = 255;
         },
         0.0f},
        {"upper left neighbour comes first", [](Masks& m) { m.light.at(0, 0) = m.light.at(1, 0) = 255; },
         60.0f / 120.0f},
    };
    for (const auto& c : cases) {
        Masks m;
        c.set(m);
        typed_image<float> out(5, 3, 3);
        out.setZero();
        umbraBorderScale<uint8_t>(out, matte, m.penumbra, m.umbra, m.light, m.excluded, lit, orig, maps);
        EXPECT_NEAR(out.at(2, 1, 0), c.expected, 1e-5) << c.name;
        for (uint64_t y = 0; y < 3; ++y)
            for (uint64_t x = 0; x < 5; ++x)
                if (x != 2 || y != 1) {
                    EXPECT_EQ(out.at(x, y, 0), 0.0f) << c.name;
                }
    }

    // A rejected scale (brighter than lit) is written as (0, 0, 0) over what
    // the earlier steps left.
    Masks m;
    m.light.at(3, 1) = 255;
    orig.at(2, 1, 0) = 250;
    typed_image<float> out(5, 3, 3);
    out.fill(9.0f);
    umbraBorderScale<uint8_t>(out, matte, m.penumbra, m.umbra, m.light, m.excluded, lit, orig, maps);
    EXPECT_EQ(out.at(2, 1, 0), 0.0f);
    EXPECT_EQ(out.at(2, 1, 2), 0.0f);
    EXPECT_EQ(out.at(0, 0, 0), 9.0f);
}

TEST(ScaleStrip, PartnerAcrossTheSeamLightsTheUmbra)
{
    // Two one-column charts at the same 3D points: the umbra texel's only
    // lit surface neighbour is its partner in the other chart.
    UVAtlasMaps maps(positionsOf(
        5, 3, [](int x, int) { return x == 0 || x == 4; }, [](int, int y) { return vector3<float>{0, float(y), 0}; }));
    Masks m;
    m.umbra.setZero();
    m.umbra.at(0, 0) = m.umbra.at(0, 1) = m.umbra.at(0, 2) = 255;
    m.light.at(4, 1) = 255;
    typed_image<float> matte(5, 3, 1);
    matte.fill(1.0f);
    typed_image<uint8_t> orig(5, 3, 3), lit(5, 3, 3);
    orig.fill(50);
    lit.fill(200);
    typed_image<float> out(5, 3, 3);
    out.setZero();
    umbraBorderScale<uint8_t>(out, matte, m.penumbra, m.umbra, m.light, m.excluded, lit, orig, maps);
    EXPECT_NEAR(out.at(0, 1, 0), 0.25f, 1e-5);
    EXPECT_EQ(out.at(0, 0, 0), 0.0f);
}

TEST(ScaleStrip, WholeStageForEveryTypeAndItsErrors)
{
    UVAtlasMaps maps(atlastest::seamlessPositions(24, 16));
    typed_image<float> matte(24, 16, 1);
    typed_image<uint8_t> umbra(24, 16, 1), penumbra(24, 16, 1), light(24, 16, 1), excluded(24, 16, 1);
    excluded.setZero();
    for (uint64_t y = 0; y < 16; ++y)
        for (uint64_t x = 0; x < 24; ++x) {
            matte.at(x, y) = x < 8 ? 1.0f : (x < 16 ? 1.0f - float(x - 8) / 8.0f : 0.0f);
            umbra.at(x, y) = x < 8 ? 255 : 0;
            penumbra.at(x, y) = x >= 6 && x < 18 ? 255 : 0;
            light.at(x, y) = x >= 16 ? 255 : 0;
        }
    for (DataType type : {DataType8i, DataType8u, DataType16i, DataType16u, DataType16f, DataType32i, DataType32u,
                          DataType32f, DataType64i, DataType64u, DataType64f}) {
        // Lit colour near half the full range, observed at half of that in the shadow.
        std::vector<double> litValues, origValues;
        const double full = type == DataType16f || type == DataType32f || type == DataType64f ? 1.0
                            : type == DataType8i                                                ? 127
                            : type == DataType8u                                                ? 255
                            : type == DataType16i                                               ? 32767
                            : type == DataType16u                                               ? 65535
                            : type == DataType32i                                               ? 2147483647.0
                            : type == DataType32u                                               ? 4294967295.0
                            : type == DataType64i ? 9223372036854775807.0 : 18446744073709551615.0;
        for (uint64_t i = 0; i < 24 * 16; ++i) {
            const uint64_t x = i % 24;
            const double lit = std::floor(full * 0.8);
            const double a = matte.at(x, i / 24);
            litValues.push_back(lit);
            origValues.push_back(std::floor(lit * ((1 - a) + a * 0.5)));
        }
        const any_image lit1 = atlastest::imageOf(type, 24, 16, litValues);
        const any_image orig1 = atlastest::imageOf(type, 24, 16, origValues);
        // Three channels from the one-channel pictures.
        any_image lit(24, 16, 3, type), orig(24, 16, 3, type);
        for (uint64_t y = 0; y < 16; ++y)
            for (uint64_t x = 0; x < 24; ++x)
                for (uint64_t c = 0; c < 3; ++c) {
                    std::memcpy(lit.rowBytes(y) + (x * 3 + c) * lit.sampleSize(),
                                lit1.rowBytes(y) + x * lit.sampleSize(), lit.sampleSize());
                    std::memcpy(orig.rowBytes(y) + (x * 3 + c) * orig.sampleSize(),
                                orig1.rowBytes(y) + x * orig.sampleSize(), orig.sampleSize());
                }
        const typed_image<float> strip(
            obtainScaleStrip(orig, lit, matte, umbra, penumbra, light, excluded, maps));
        int written = 0;
        for (uint64_t i = 0; i < 24 * 16 * 3; ++i) {
            const float v = strip.data()[i];
            ASSERT_TRUE(v == 0.0f || (v >= 0.05f - 1e-6f && v <= 1.0f + 1e-6f)) << v;
            written += v != 0.0f;
        }
        EXPECT_GT(written, 0) << "type " << int(type);
    }
    EXPECT_EQ(imagetest::messageOf([&] {
                  obtainScaleStrip(any_image(), any_image(), matte, umbra, penumbra, light, excluded, maps);
              }),
              "Empty image");
    EXPECT_THROW(obtainScaleStrip(typed_image<uint8_t>(24, 16, 3), typed_image<float>(24, 16, 3), matte, umbra,
                                  penumbra, light, excluded, maps),
                 std::bad_cast);
}

} // namespace
} // namespace omb
