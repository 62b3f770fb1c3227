#include "delighting/engine/mesh_blur.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "delighting/testing/delighting_fixtures.h"

using namespace omb;

TEST(MeshBlur, DetailTransferSample)
{
    EXPECT_NEAR(detailTransferSample(0.5f, 0.25f, 0.4f), 0.8f, 1e-6f);
    EXPECT_EQ(detailTransferSample(0.5f, 0.25f, 0.6f), 1.0f);
    EXPECT_EQ(detailTransferSample(0.0f, 0.25f, 0.6f), 0.6f); // a source of 0 keeps the blurred de-lit value
    EXPECT_NEAR(detailTransferSample(1.0f, 0.01f, 0.04f), 0.8f, 1e-6f); // divisor kept at 0.05
    EXPECT_NEAR(detailTransferSample(0.3f, std::nanf(""), 0.01f), 0.06f, 1e-6f);
    EXPECT_EQ(detailTransferSample(0.3f, 0.5f, std::nanf("")), 0.0f);
}

TEST(MeshBlur, UniformTextureBlursToItself)
{
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(8, 0.3f);
    PageImages pages;
    makeConstantImage(pages[0], 96, 96, {0.25f, 0.5f, 0.75f});
    delighttest::RecordingProgress progress;
    DelightingContext ctx(&pages, nullptr, box.mesh, 1.5f, 2.0f, 1.0f, &progress);
    ctx.stage_weight = 12;
    const PageImages blurred = meshBlur(ctx, pages, 2.0f);
    EXPECT_DOUBLE_EQ(ctx.progress_done, 12.0);
    EXPECT_EQ(ctx.stage_weight, 12.0);
    const typed_image<float>& b = blurred.at(0);
    for (uint64_t i = 0; i < 96 * 96; ++i) {
        ASSERT_NEAR(b.data()[3 * i], 0.25f, 1e-5f) << i;
        ASSERT_NEAR(b.data()[3 * i + 2], 0.75f, 1e-5f) << i;
    }
    // The transformation of a uniform source: ratio 1, the blurred de-lit map.
    PageImages delit;
    makeConstantImage(delit[0], 96, 96, {0.5f, 0.5f, 0.5f});
    PageImages out;
    ctx.stage_weight = 9;
    applyTransformation(ctx, out, pages, delit);
    EXPECT_NEAR(ctx.progress_done, 21.0, 1e-9);
    for (uint64_t i = 0; i < 96 * 96 * 3; ++i) ASSERT_NEAR(out.at(0).data()[i], 0.5f, 1e-5f);
}

TEST(MeshBlur, BelowOneTheStepIsOff)
{
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(4, 0.3f);
    PageImages pages, delit;
    makeConstantImage(pages[0], 32, 32, {0.25f, 0.5f, 0.75f});
    makeConstantImage(delit[0], 32, 32, {0.1f, 0.2f, 0.3f});
    delighttest::RecordingProgress progress;
    DelightingContext ctx(&pages, nullptr, box.mesh, 1.5f, 0.99f, 1.0f, &progress);
    ctx.stage_weight = 20;
    PageImages out;
    applyTransformation(ctx, out, pages, delit);
    EXPECT_EQ(out.at(0).data(), delit.at(0).data());
    EXPECT_EQ(ctx.progress_done, 0.0);
    EXPECT_TRUE(progress.values.empty());
}
