#include "delighting/toolkit/hard_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/parallelism.h"
#include "delighting/atlas/testing/atlas_fixtures.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "delighting/toolkit/multilevel_box.h"
#include "image/filters/edges.h"
#include "image/testing/support.h"

namespace omb {
namespace {

TEST(ShadowScale, RuleCases)
{
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        vector3<float> o, l;
        float a;
        vector3<float> expected;
    };
    const Case cases[] = {
        {"half shading under full shadow", {100, 50, 20}, {200, 100, 40}, 1.0f, {0.5f, 0.5f, 0.5f}},
        {"partial matte gives back the scale", {150, 150, 150}, {200, 200, 200}, 0.5f, {0.5f, 0.5f, 0.5f}},
        {"lit matte, darker colour: the floor", {100, 100, 100}, {200, 200, 200}, 0.0f, {0.05f, 0.05f, 0.05f}},
        {"lit matte, brighter colour: rejected", {201, 100, 100}, {200, 200, 200}, 0.0f, {0, 0, 0}},
        {"a shadow never brightens", {250, 100, 100}, {200, 200, 200}, 1.0f, {0, 0, 0}},
        {"black lit channel: rejected", {10, 10, 10}, {0, 200, 200}, 1.0f, {0, 0, 0}},
        {"black in both: the floor", {0, 100, 100}, {0, 200, 200}, 1.0f, {0.05f, 0.5f, 0.5f}},
        {"NaN colour is missing", {nan, 100, 100}, {200, 200, 200}, 1.0f, {0, 0, 0}},
        {"NaN matte is missing", {100, 100, 100}, {200, 200, 200}, nan, {0, 0, 0}},
        {"infinite scale is missing", {100, 100, 100}, {200, 200, 200}, -1e-6f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const vector3<float> s = shadowScale(c.o, c.l, c.a);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[k], c.expected[k], 1e-5) << c.name << " channel " << k;
    }
}

TEST(ShadowScale, ColoursOnTheCommonScale)
{
    EXPECT_EQ(sampleTo255<uint8_t>(255), 255.0f);
    EXPECT_EQ(sampleTo255<int8_t>(127), 255.0f);
    EXPECT_EQ(sampleTo255<uint16_t>(65535), 255.0f);
    EXPECT_EQ(sampleTo255<half>(half(0.5f)), 127.5f);
    EXPECT_EQ(sampleTo255<float>(1.0f), 255.0f);
    EXPECT_EQ(sampleTo255<double>(2.0), 510.0f);
    EXPECT_NEAR(sampleTo255<uint32_t>(4294967295u), 255.0f, 1e-3);
    EXPECT_NEAR(sampleTo255<uint64_t>(uint64_t(1) << 63), 127.5f, 1e-3);
    EXPECT_EQ(scaleStripSizeFactor(4095, 9000), 1);
    EXPECT_EQ(scaleStripSizeFactor(8192, 8192), 4);
    EXPECT_EQ(scaleStripSizeFactor(10, 10), 1);
}

// A 40 x 24 seamless page with a shadow over x < 20 (matte 1) and light
// beyond (matte 0); the observed colour is the lit colour times 0.5 in the
// shadow.
struct ShadowPage {
    uint64_t w = 40, h = 24;
    typed_image<float> matte{40, 24, 1};
    typed_image<uint8_t> lit{40, 24, 3}, observed{40, 24, 3}, penumbra{40, 24, 1};

    ShadowPage(int from, int to)
    {
        for (uint64_t y = 0; y < h; ++y)
            for (uint64_t x = 0; x < w; ++x) {
                const bool shadow = x < 20;
                matte.at(x, y) = shadow ? 1.0f : 0.0f;
                for (uint64_t c = 0; c < 3; ++c) {
                    lit.at(x, y, c) = uint8_t(160 + 20 * c);
                    observed.at(x, y, c) = shadow ? uint8_t((160 + 20 * c) / 2) : uint8_t(160 + 20 * c);
                }
                penumbra.at(x, y) = int(x) >= from && int(x) < to ? 255 : 0;
            }
    }
};

TEST(HealHardEdges, MeasuresAlongTheEdgeAndStaysInThePenumbra)
{
    UVAtlasMaps maps(atlastest::seamlessPositions(40, 24));
    ShadowPage page(12, 28);
    typed_image<float> out(40, 24, 3);
    out.setZero();
    healHardEdges<uint8_t>(out, page.matte, page.penumbra, page.lit, page.observed, maps);
    int written = 0;
    for (uint64_t y = 0; y < 24; ++y)
        for (uint64_t x = 0; x < 40; ++x) {
            const float* o = &out.at(x, y);
            if (o[0] == 0.0f && o[1] == 0.0f && o[2] == 0.0f) continue;
            ++written;
            EXPECT_NE(page.penumbra.at(x, y), 0) << x << "," << y;
            for (int c = 0; c < 3; ++c) {
                EXPECT_GE(o[c], 0.05f - 1e-6f);
                EXPECT_LE(o[c], 0.5f + 1e-5f);
            }
            // A texel deep in the shadow part of the rings sees only shadow scales.
            if (x <= 17) {
                EXPECT_NEAR(o[0], 0.5f, 1e-4) << x << "," << y;
            }
        }
    EXPECT_GT(written, 24 * 3) << "the edge and two rings on both sides";

    // The same on one thread.
    typed_image<float> serial(40, 24, 3);
    serial.setZero();
    {
        ThreadParallelismScope one(false);
        healHardEdges<uint8_t>(serial, page.matte, page.penumbra, page.lit, page.observed, maps);
    }
    EXPECT_EQ(std::memcmp(serial.data(), out.data(), 40 * 24 * 3 * sizeof(float)), 0);
}

TEST(HealHardEdges, ThinPenumbraKeepsWhatEarlierRingsMeasured)
{
    UVAtlasMaps maps(atlastest::seamlessPositions(40, 24));
    // The edge texels of the smoothed matte, found as healing finds them.
    ShadowPage probe(0, 40);
    const typed_image<float> smooth = multilevelBoxFilter<float>(probe.matte, maps, 4);
    typed_image<uint8_t> edges(40, 24, 1);
    image_canny(smooth.data(), smooth.rowLength(), edges.data(), edges.rowLength(), 40, 24, 1.0f, 1.0f);
    int lo = 40, hi = -1;
    for (uint64_t x = 0; x < 40; ++x)
        if (edges.at(x, 12) != 0) {
            lo = std::min(lo, int(x));
            hi = std::max(hi, int(x));
        }
    ASSERT_LE(lo, hi) << "the step has an edge";

    // One texel of penumbra beyond the edge: the first ring adds it, the
    // second finds nothing and the rings stop.
    ShadowPage thin(lo - 1, hi + 1);
    typed_image<float> out(40, 24, 3);
    out.setZero();
    ASSERT_NO_THROW(healHardEdges<uint8_t>(out, thin.matte, thin.penumbra, thin.lit, thin.observed, maps));
    EXPECT_NE(out.at(uint64_t(lo - 1), 12, 0), 0.0f) << "the first ring's texel is kept";

    // A penumbra that is the edge itself: no ring measures anything.
    ShadowPage edgeOnly(lo, hi + 1);
    typed_image<float> none(40, 24, 3);
    none.setZero();
    EXPECT_EQ(imagetest::messageOf([&] {
                  healHardEdges<uint8_t>(none, edgeOnly.matte, edgeOnly.penumbra, edgeOnly.lit, edgeOnly.observed,
                                         maps);
              }),
              "No new pixels added");
}

TEST(HealHardEdges, NothingMeasurableLeavesTheOutputAlone)
{
    UVAtlasMaps maps(atlastest::seamlessPositions(40, 24));
    ShadowPage page(12, 28);
    page.lit.fill(0); // every measurement is rejected
    typed_image<float> out(40, 24, 3);
    out.fill(7.0f);
    healHardEdges<uint8_t>(out, page.matte, page.penumbra, page.lit, page.observed, maps);
    for (uint64_t i = 0; i < 40 * 24 * 3; ++i) ASSERT_EQ(out.data()[i], 7.0f);
    // No edge inside the penumbra: nothing either.
    ShadowPage far(30, 40);
    healHardEdges<uint8_t>(out, far.matte, far.penumbra, far.lit, far.observed, maps);
    for (uint64_t i = 0; i < 40 * 24 * 3; ++i) ASSERT_EQ(out.data()[i], 7.0f);
}

} // namespace
} // namespace omb
