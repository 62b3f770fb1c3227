#include "delighting/engine/delighting_flow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "delighting/engine/page_maps.h"
#include "delighting/engine/texel_passes.h"
#include "delighting/testing/delighting_fixtures.h"

using namespace omb;

namespace {

struct FlowRun {
    PageImages out;
    double progressDone = 0.0;
    double stageWeight = 0.0;
    std::vector<double> values;
};

FlowRun runFlow(const PageImages& pages, std::shared_ptr<const Mesh> mesh, bool multi, float internalBlur = 1.5f,
            std::shared_ptr<typed_image<float>> occlusion = nullptr, float noise = 1.0f)
{
    delighttest::RecordingProgress progress;
    DelightingContext ctx(&pages, std::move(occlusion), std::move(mesh), 1.5f, internalBlur, noise, &progress);
    FlowRun run;
    if (multi)
        delightMultiColor(ctx, run.out);
    else
        delightSingleColor(ctx, run.out);
    run.progressDone = ctx.progress_done;
    run.stageWeight = ctx.stage_weight;
    run.values = progress.values;
    return run;
}

PageImages quantised(const PageImages& pages)
{
    PageImages out;
    for (const auto& [page, image] : pages) {
        typed_image<float> q(image.clone());
        for (uint64_t i = 0; i < q.width() * q.height() * q.channels(); ++i)
            q.data()[i] = std::round(q.data()[i] * 255.0f) / 255.0f;
        out.emplace(page, q);
    }
    return out;
}

std::shared_ptr<typed_image<float>> occlusionAtlas(uint64_t width, uint64_t height, float value)
{
    auto image = std::make_shared<typed_image<float>>();
    makeConstantImage(*image, width, height, {value, value, value});
    return image;
}

bool samePages(const PageImages& a, const PageImages& b)
{
    if (a.size() != b.size()) return false;
    for (const auto& [page, image] : a) {
        const auto it = b.find(page);
        if (it == b.end() || it->second.width() != image.width() || it->second.height() != image.height()) return false;
        if (std::memcmp(image.data(), it->second.data(), image.width() * image.height() * 3 * sizeof(float)) != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(DelightingFlow, RemovesKnownShading)
{
    // A rounded box whose albedo patches (five colours, moderately
    // saturated) are laid out independently of the surface direction, lit by
    // a directional light plus ambient light. Direction-only lighting cannot
    // be told from albedo where a direction has few texels, and the highlight
    // step keeps part of the source brightness where the corrected colour is
    // brighter than the dominant one, so the shading is reduced, not erased.
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(16, 0.6f);
    const delighttest::SyntheticScene scene = delighttest::makeSyntheticScene(box, 256, 7, 6, 0.6f);
    const PageImages input = quantised(scene.lit);
    const delighttest::Quality before = delighttest::measure(input, scene);
    for (const bool multi : {false, true}) {
        const FlowRun run = runFlow(input, box.mesh, multi);
        const delighttest::Quality after = delighttest::measure(run.out, scene);
        std::cout << (multi ? "multi" : "single") << "-colour: shading correlation " << before.correlation << " -> "
                  << after.correlation << ", gain-free albedo error " << before.error << " -> " << after.error
                  << std::endl;
        EXPECT_LT(std::fabs(after.correlation), before.correlation / 2.0);
        EXPECT_LE(after.error, before.error / 2.0);
    }
}

TEST(DelightingFlow, ProgressOfTheStages)
{
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(4, 0.3f);
    const delighttest::SyntheticScene scene = delighttest::makeSyntheticScene(box, 48);
    // Single colour without occlusion and transformation: 10 + 10 + 25 + 25.
    const FlowRun bare = runFlow(scene.lit, box.mesh, false, 0.5f);
    EXPECT_DOUBLE_EQ(bare.progressDone, 70.0);
    // With both: 100; multi-colour with both: 105.
    const FlowRun single = runFlow(scene.lit, box.mesh, false, 1.5f, occlusionAtlas(48, 48, 0.5f));
    EXPECT_NEAR(single.progressDone, 100.0, 1e-9);
    EXPECT_EQ(single.stageWeight, 20.0);
    const FlowRun multi = runFlow(scene.lit, box.mesh, true, 1.5f, occlusionAtlas(48, 48, 0.5f));
    EXPECT_NEAR(multi.progressDone, 105.0, 1e-9);
    EXPECT_EQ(multi.stageWeight, 15.0);
    for (const FlowRun* run : {&bare, &single, &multi}) {
        ASSERT_FALSE(run->values.empty());
        for (size_t i = 1; i < run->values.size(); ++i) EXPECT_GE(run->values[i], run->values[i - 1] - 1e-9);
        EXPECT_LE(run->values.back(), run->progressDone + 1e-9);
    }
}

TEST(DelightingFlow, MultiColourKeepsHue)
{
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(6, 0.3f);
    const delighttest::SyntheticScene scene = delighttest::makeSyntheticScene(box, 64);
    const FlowRun run = runFlow(scene.lit, box.mesh, true);
    const typed_image<float>& in = scene.lit.at(0);
    const typed_image<float>& out = run.out.at(0);
    int checked = 0;
    for (uint64_t i = 0; i < 64 * 64; ++i) {
        const float* a = in.data() + 3 * i;
        const float* b = out.data() + 3 * i;
        const vector3<float> h0 = rgbToHsv({a[0], a[1], a[2]}), h1 = rgbToHsv({b[0], b[1], b[2]});
        if (h0.y == 0.0f || h1.y < 1e-3f || h1.z < 1e-3f) continue;
        EXPECT_NEAR(h1.x, h0.x, 1e-4f) << i;
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

TEST(DelightingFlow, SameResultOnAnyNumberOfThreads)
{
    const detail::SmallWorkTeamScope smallWork;
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(8, 0.3f, 2);
    const delighttest::SyntheticScene scene = delighttest::makeSyntheticScene(box, 96);
    for (const bool multi : {false, true}) {
        // An occlusion atlas that varies texel by texel, so that every page
        // reads its own strip.
        auto occlusion = occlusionAtlas(192, 96, 0.0f);
        for (uint64_t y = 0; y < 96; ++y)
            for (uint64_t x = 0; x < 192; ++x)
                for (int k = 0; k < 3; ++k)
                    occlusion->at(x, y, k) = 0.4f + 0.5f * static_cast<float>((x * 7 + y * 3 + k) % 17) / 16.0f;
        FlowRun one, many;
        {
            ThreadParallelismScope scope(false);
            one = runFlow(scene.lit, box.mesh, multi, 1.5f, occlusion);
        }
        many = runFlow(scene.lit, box.mesh, multi, 1.5f, occlusion);
        EXPECT_TRUE(samePages(one.out, many.out)) << (multi ? "multi" : "single");
    }
}

TEST(DelightingFlow, PagesWithoutFacesPassThrough)
{
    // Pages 0 and 2 carry the box; page 5 is referenced by no face.
    delighttest::RoundedBox box = delighttest::makeRoundedBox(4, 0.3f, 2);
    for (MeshTexFace& t : box.mesh->texFaces) t.page *= 2;
    const delighttest::SyntheticScene scene = delighttest::makeSyntheticScene(box, 48);
    PageImages pages;
    pages.emplace(0, scene.lit.at(0));
    pages.emplace(2, scene.lit.at(1));
    typed_image<float> spare;
    makeConstantImage(spare, 16, 8, {0.2f, 0.4f, 0.6f});
    pages.emplace(5, spare);
    for (const bool multi : {false, true}) {
        const FlowRun run = runFlow(pages, box.mesh, multi, 1.5f, occlusionAtlas(96, 48, 0.5f));
        ASSERT_EQ(run.out.size(), 3u);
        EXPECT_EQ(run.out.at(5).data(), spare.data());
        EXPECT_EQ(run.out.at(2).width(), 48u);
        PageImages a, b;
        a.emplace(2, run.out.at(2));
        b.emplace(2, pages.at(2));
        EXPECT_FALSE(samePages(a, b));
    }
}

TEST(DelightingFlow, OcclusionCorrection)
{
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(6, 0.3f);
    const delighttest::SyntheticScene scene = delighttest::makeSyntheticScene(box, 64);
    const FlowRun none = runFlow(scene.lit, box.mesh, false);
    // Fully lit occlusion: every covered texel keeps its colour, so the
    // result equals the run without an occlusion map.
    const FlowRun lit = runFlow(scene.lit, box.mesh, false, 1.5f, occlusionAtlas(64, 64, 1.0f));
    EXPECT_TRUE(samePages(none.out, lit.out));
    const FlowRun dark = runFlow(scene.lit, box.mesh, false, 1.5f, occlusionAtlas(64, 64, 0.2f));
    EXPECT_FALSE(samePages(none.out, dark.out));
}

TEST(DelightingFlow, NoiseSuppressionBlursTheHighlightWeights)
{
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(6, 0.3f);
    const delighttest::SyntheticScene scene = delighttest::makeSyntheticScene(box, 64);
    const FlowRun blurred = runFlow(scene.lit, box.mesh, false, 0.0f, nullptr, 1.0f);
    const FlowRun sharp = runFlow(scene.lit, box.mesh, false, 0.0f, nullptr, 0.0f);
    EXPECT_FALSE(samePages(blurred.out, sharp.out));
}

TEST(DelightingFlow, CancelStopsTheRun)
{
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(6, 0.3f);
    const delighttest::SyntheticScene scene = delighttest::makeSyntheticScene(box, 64);
    for (const uint64_t at : {1u, 5u, 20u}) {
        delighttest::RecordingProgress progress;
        progress.cancelAt = at;
        DelightingContext ctx(&scene.lit, nullptr, box.mesh, 1.5f, 1.5f, 1.0f, &progress);
        PageImages out;
        EXPECT_THROW(delightSingleColor(ctx, out), aborted);
    }
}
