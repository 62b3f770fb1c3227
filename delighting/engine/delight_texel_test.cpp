#include "delighting/engine/delight_texel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "delighting/engine/page_maps.h"
#include "delighting/testing/delighting_fixtures.h"

using namespace omb;

namespace {

void expectNear(const vector3<float>& got, const vector3<float>& want, float tol = 1e-6f)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

} // namespace

TEST(DelightTexel, CorrectByRatio)
{
    const vector3<float> source{0.5f, 0.4f, 0.3f}, dominant{0.6f, 0.6f, 0.6f};
    expectNear(correctByRatio(source, {0.8f, 0.8f, 0.8f}, dominant, 0, 5), {0.375f, 0.3f, 0.225f});
    // Ratio 6 cut to 5, then clamped to 1.
    expectNear(correctByRatio(source, {0.1f, 0.1f, 0.1f}, dominant, 0, 5), {1, 1, 1});
    // Unconfined (-1, -1): ratio 6 stays, 0.3 x 6 = 1.8 -> 1 anyway; use a
    // darker source to see it.
    expectNear(correctByRatio({0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, dominant, -1, -1), {0.6f, 0.6f, 0.6f});
    expectNear(correctByRatio({0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, dominant, 0, 5), {0.5f, 0.5f, 0.5f});
    // Lighting 0, dominant 0 or NaN lighting keep the source channel.
    expectNear(correctByRatio(source, {0.0f, 0.8f, std::nanf("")}, {0.6f, 0.0f, 0.6f}, 0, 5), source);
}

TEST(DelightTexel, Strategies)
{
    const vector3<float> dominant{0.0f, 0.4f, 0.5f};
    float out[3];
    DPPSMulti_GetHighlightsCorrection multi;
    multi.apply(dominant, {0.9f, 0.9f, 0.5f}, {}, 0, out, 0, 0);
    EXPECT_NEAR(out[0], 0.1192f, 1e-4f);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[0], out[2]);
    multi.apply(dominant, {0.0f, 0.0f, 0.75f}, {}, 0, out, 0, 0);
    EXPECT_NEAR(out[2], 0.5f, 1e-6f);
    multi.apply(dominant, {0.0f, 0.0f, 1.0f}, {}, 0, out, 0, 0);
    EXPECT_NEAR(out[2], 0.8808f, 1e-4f);
    // Single: HSV values (the largest component) in place of the third.
    DPPSSingle_GetHighlightsCorrection single;
    single.apply({0.5f, 0.2f, 0.1f}, {0.1f, 0.75f, 0.3f}, {}, 0, out, 0, 0);
    EXPECT_NEAR(out[1], 0.5f, 1e-6f);

    // Delight strategies read the weight map at the texel (raster row).
    PageImages weights;
    weights.emplace(4, typed_image<float>(2, 2, 1));
    weights[4].fill(0.0f);
    weights[4].at(1, 0) = 0.25f; // raster (1, 1)
    DPPSMulti_Delight delightMulti(weights);
    delightMulti.apply(dominant, {0.0f, 1.5f, 0.2f}, {0.0f, 0.3f, 0.6f}, 4, out, 1, 1);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_NEAR(out[2], 0.75f * 0.2f + 0.25f * 0.6f, 1e-6f);
    DPPSSingle_Delight delightSingle(weights);
    delightSingle.apply(dominant, {0.2f, 0.4f, 0.1f}, {0.8f, 0.8f, 0.8f}, 4, out, 1, 1);
    // Hue and saturation of the corrected colour, value 0.75 x 0.4 + 0.25 x 0.8.
    const vector3<float> hsv = rgbToHsv({out[0], out[1], out[2]});
    EXPECT_NEAR(hsv.z, 0.5f, 1e-6f);
    expectNear(hsv, {rgbToHsv({0.2f, 0.4f, 0.1f}).x, rgbToHsv({0.2f, 0.4f, 0.1f}).y, 0.5f});
    delightSingle.apply(dominant, {0.2f, 0.4f, 0.1f}, {0.8f, 0.8f, 0.8f}, 4, out, 0, 0);
    EXPECT_NEAR(out[1], 0.4f, 1e-6f); // weight 0: the corrected colour itself
}

TEST(DelightTexel, OcclusionHeuristics)
{
    float h[3];
    AOHeuristicSV sv;
    sv.weights(h, {0.0f, 0.3f, 0.6f}, {0.9f, 0.3f, 0.6f});
    EXPECT_EQ(h[0], 0.0f);
    EXPECT_NEAR(h[1], 0.5f, 1e-6f);
    EXPECT_NEAR(h[2], 0.5f, 1e-6f);
    sv.weights(h, {0.0f, 0.3f, 0.6f}, {0.0f, 0.8f, 0.1f});
    EXPECT_GT(h[1], 0.99f);
    EXPECT_GT(h[2], 0.99f);

    AOHeuristicRGB rgb;
    // Same hue, same luminance: w1 = 0.5, w2 = 1 / (1 + e^-4).
    rgb.weights(h, {0.6f, 0.3f, 0.3f}, {0.6f, 0.3f, 0.3f});
    EXPECT_NEAR(h[0], 1.0f / (1.0f + std::exp(-4.0f)), 1e-6f);
    EXPECT_EQ(h[0], h[2]);
    // Far hue (red against cyan), brighter neighbourhood: both weights small.
    rgb.weights(h, {0.5f, 0.1f, 0.1f}, {0.1f, 0.9f, 0.9f});
    EXPECT_LT(h[0], 0.01f);
    // Hue distance wraps around: hue 0.98 against 0.01 is 0.03 apart.
    rgb.weights(h, hsvToRgb({0.98f, 1.0f, 0.5f}), hsvToRgb({0.01f, 1.0f, 0.9f}));
    EXPECT_NEAR(h[0], 1.0f / (1.0f + std::exp(100.0f * 0.03f - 4.0f)), 1e-3f);
}

TEST(DelightTexel, OcclusionTexel)
{
    const AOHeuristicSV heuristic;
    OcclusionTexelOp op(nullptr, nullptr, {0.0f, 0.5f, 0.5f}, nullptr, 1.5f, &heuristic);
    const vector3<float> source{0.0f, 0.2f, 0.2f}, blurred{0.0f, 0.25f, 0.25f};
    // Fully lit: the source unchanged.
    expectNear(occlusionCorrectTexel(op, 1.0f, source, blurred), source);
    // Fully dark: S = 1, blended towards source x dominant / blurred.
    float h[3];
    heuristic.weights(h, op.dominant, blurred);
    const vector3<float> dark = occlusionCorrectTexel(op, 0.0f, source, blurred);
    EXPECT_NEAR(dark.y, (1 - h[1]) * 0.2f + h[1] * 0.4f, 1e-6f);
    EXPECT_EQ(dark.x, 0.0f);
    // A multiplier below 0.1 switches the correction off.
    op.ambient_occlusion_multiplier = 0.05f;
    expectNear(occlusionCorrectTexel(op, 0.0f, source, blurred), source);
}

TEST(DelightTexel, OcclusionSampleReadsThePagesOwnStrip)
{
    // Three pages side by side in an occlusion atlas of 30 x 10: page slot k
    // owns columns 10k .. 10k + 9. Each strip holds its own value.
    typed_image<float> atlas;
    makeConstantImage(atlas, 30, 10, {0, 0, 0});
    for (uint64_t y = 0; y < 10; ++y)
        for (uint64_t x = 0; x < 30; ++x)
            for (int k = 0; k < 3; ++k) atlas.at(x, y, k) = float(x / 10) * 0.25f + float(9 - y) * 0.01f;
    for (uint64_t slot = 0; slot < 3; ++slot) {
        // Texel (0, 0) of a 5 x 5 page: the strip's column 0, image row 9;
        // texel (4, 4): column 8, image row 1.
        EXPECT_NEAR(occlusionSample(atlas, slot, 3, 5, 5, 0, 0), slot * 0.25f, 1e-6f) << slot;
        EXPECT_NEAR(occlusionSample(atlas, slot, 3, 5, 5, 4, 4), slot * 0.25f + 0.08f, 1e-6f) << slot;
    }
    // One page: the whole atlas.
    EXPECT_NEAR(occlusionSample(atlas, 0, 1, 3, 1, 2, 0), 0.5f + 0.04f, 1e-6f);
}
