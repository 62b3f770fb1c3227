#include "delighting/engine/delighting_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // Whatever the stages add up to, the reports climb within 0..100 and
    // end at 100.
    for (const FlowRun* run : {&bare, &single, &multi}) {
        ASSERT_FALSE(run->values.empty());
        EXPECT_GE(run->values.front(), 0.0);
        for (size_t i = 1; i < run->values.size(); ++i) EXPECT_GE(run->values[i], run->values[i - 1]);
        EXPECT_LE(*std::max_element(run->values.begin(), run->values.end()), 100.0);
        EXPECT_NEAR(run->values.back(), 100.0, 1e-9);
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

namespace {

// The rounded box with its texture coordinates on a grid of 1/4096, so that
// shifting them by whole tiles (or by halves and quarters) is exact in float.
delighttest::RoundedBox gridBox(int n)
{
    delighttest::RoundedBox box = delighttest::makeRoundedBox(n, 0.4f);
    for (vector2<float>& uv : box.mesh->texCoords) {
        uv.x = std::round(uv.x * 4096.0f) / 4096.0f;
        uv.y = std::round(uv.y * 4096.0f) / 4096.0f;
    }
    return box;
}

std::shared_ptr<Mesh> shifted(const delighttest::RoundedBox& box, float du, float dv)
{
    auto mesh = std::make_shared<Mesh>(*box.mesh);
    for (vector2<float>& uv : mesh->texCoords) uv = {uv.x + du, uv.y + dv};
    return mesh;
}

// image rolled by (dx, dy) texels of raster space (x right, y up), wrapping.
typed_image<float> rolled(const typed_image<float>& image, int64_t dx, int64_t dy)
{
    const auto w = static_cast<int64_t>(image.width()), h = static_cast<int64_t>(image.height());
    typed_image<float> out;
    makeConstantImage(out, image.width(), image.height(), {0, 0, 0});
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            const int64_t tx = ((x + dx) % w + w) % w, ty = ((y + dy) % h + h) % h;
            for (uint64_t k = 0; k < 3; ++k)
                out.at(uint64_t(tx), uint64_t(h - 1 - ty), k) = image.at(uint64_t(x), uint64_t(h - 1 - y), k);
        }
    return out;
}

// For every texel (image order) of a size x size page of the box: 1 when
// its centre lies inside a chart square, 2 when it lies `margin` texels or
// more inside, 0 outside every chart.
std::vector<uint8_t> chartMask(const delighttest::RoundedBox& box, uint64_t size, float margin)
{
    std::vector<uint8_t> mask(size * size, 0);
    for (uint64_t row = 0; row < size; ++row)
        for (uint64_t x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f) / float(size), v = (float(size - 1 - row) + 0.5f) / float(size);
            for (const delighttest::RoundedBox::Chart& c : box.charts) {
                const float s = (u - c.u0) / c.size, t = (v - c.v0) / c.size, m = margin / (c.size * float(size));
                if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f) continue;
                mask[row * size + x] = s > m && s < 1.0f - m && t > m && t < 1.0f - m ? 2 : 1;
            }
        }
    return mask;
}

// Largest difference between two pages over the texels of mask value 2, in
// 8-bit levels.
double largestLevelDifference(const typed_image<float>& a, const typed_image<float>& b,
                              const std::vector<uint8_t>& mask)
{
    double worst = 0.0;
    for (uint64_t i = 0; i < a.width() * a.height() * 3; ++i)
        if (mask[i / 3] == 2) worst = std::max(worst, std::fabs(double(a.data()[i]) - double(b.data()[i])) * 255.0);
    return worst;
}

} // namespace

TEST(DelightingFlow, CoordinatesShiftedByTilesGiveTheSamePage)
{
    // The page repeats: a layout moved by whole tiles draws the same texels,
    // and one moved by part of a tile draws the page rolled by that part (its
    // charts wrapping over the page's edges).
    const delighttest::RoundedBox box = gridBox(6);
    const delighttest::SyntheticScene scene = delighttest::makeSyntheticScene(box, 64);
    const struct {
        float du, dv;
        int64_t rollX, rollY; // texels of the part of a tile
    } shifts[] = {{1.0f, 0.0f, 0, 0}, {0.0f, -1.0f, 0, 0}, {3.0f, -2.0f, 0, 0}, {-7.0f, 5.0f, 0, 0},
                  {1.5f, -2.25f, 32, -16}, {0.25f, 0.5f, 16, 32}};
    // Inside the charts: the padding's hole filling and the blur of the
    // highlight weights over it do not move with the page (noise
    // suppression is off for the rolled layouts).
    const std::vector<uint8_t> charts = chartMask(box, 64, 1.0f);
    for (const bool multi : {false, true}) {
        const FlowRun reference = runFlow(scene.lit, box.mesh, multi);
        const FlowRun sharp = runFlow(scene.lit, box.mesh, multi, 1.5f, nullptr, 0.0f);
        for (const auto& s : shifts) {
            const bool whole = s.rollX == 0 && s.rollY == 0;
            PageImages pages;
            pages.emplace(0, rolled(scene.lit.at(0), s.rollX, s.rollY));
            const FlowRun run = runFlow(pages, shifted(box, s.du, s.dv), multi, 1.5f, nullptr, whole ? 1.0f : 0.0f);
            const std::string what = std::string(multi ? "multi" : "single") + " shift " + std::to_string(s.du) +
                                     ", " + std::to_string(s.dv);
            if (whole) {
                EXPECT_TRUE(samePages(run.out, reference.out)) << what;
                continue;
            }
            const typed_image<float> back = rolled(run.out.at(0), -s.rollX, -s.rollY);
            EXPECT_LE(largestLevelDifference(back, sharp.out.at(0), charts), 1.0) << what;
        }
    }
}

TEST(DelightingFlow, PageWithoutCoveredTexelsIsLeftUnchanged)
{
    // Every texture coordinate the same point (and a page no face refers
    // to): no face covers a texel, the pages come back as they were and a
    // warning names each.
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(4, 0.3f);
    const delighttest::SyntheticScene scene = delighttest::makeSyntheticScene(box, 32);
    auto mesh = std::make_shared<Mesh>(*box.mesh);
    for (vector2<float>& uv : mesh->texCoords) uv = {0.3f, 0.6f};
    PageImages pages = scene.lit;
    typed_image<float> spare;
    makeConstantImage(spare, 8, 8, {0.2f, 0.4f, 0.6f});
    pages.emplace(3, spare);
    for (const bool multi : {false, true}) {
        ::testing::internal::CaptureStderr();
        const FlowRun run = runFlow(pages, mesh, multi, 1.5f, occlusionAtlas(64, 32, 0.5f));
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(samePages(run.out, pages));
        EXPECT_NE(log.find("Warning: no face covers a texel of texture page 0; the page is left unchanged"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("texture page 3;"), std::string::npos) << log;
        EXPECT_NEAR(run.values.back(), 100.0, 1e-9);
    }
}

TEST(DelightingFlow, UniformPageOnADenseMeshStaysUniform)
{
    // Some 27,000 faces: on the coarse pages most faces are smaller than a
    // texel and hold no texel centre; they still read the texel holding
    // their centre, so nothing darkens.
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(48, 0.4f);
    const float grey = 100.0f / 255.0f;
    for (const uint64_t size : {16u, 64u, 512u}) {
        PageImages pages;
        makeConstantImage(pages[0], size, size, {grey, grey, grey});
        for (const bool multi : {false, true}) {
            const FlowRun run = runFlow(pages, box.mesh, multi);
            const typed_image<float>& out = run.out.at(0);
            float lo = 1.0f, hi = 0.0f;
            for (uint64_t i = 0; i < size * size * 3; ++i) {
                lo = std::min(lo, out.data()[i]);
                hi = std::max(hi, out.data()[i]);
            }
            EXPECT_GE(std::round(lo * 255.0f), 99.0f) << size << (multi ? " multi" : " single");
            EXPECT_LE(std::round(hi * 255.0f), 101.0f) << size << (multi ? " multi" : " single");
        }
    }
}

TEST(DelightingFlow, PaddingHoldsOnlyChartColours)
{
    // Every chart in shades of one blue (hue 0.6), lit; black outside the
    // charts. The padding must take the de-lit colours of the charts around
    // it: no texel outside the charts may show a hue no chart has (black's
    // hue 0 is red).
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(8, 0.4f);
    const uint64_t size = 96;
    PageImages pages;
    makeConstantImage(pages[0], size, size, {0, 0, 0});
    const std::vector<uint8_t> inside = chartMask(box, size, 2.0f);
    const float blue[3] = {0.35f, 0.55f, 0.85f};
    for (uint64_t row = 0; row < size; ++row)
        for (uint64_t x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f) / float(size), v = (float(size - 1 - row) + 0.5f) / float(size);
            for (int side = 0; side < 6; ++side) {
                const delighttest::RoundedBox::Chart& c = box.charts[side];
                const float s = (u - c.u0) / c.size, t = (v - c.v0) / c.size;
                if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f) continue;
                float q[3], n[3];
                box.surface(side, std::clamp(s, 0.01f, 0.99f), std::clamp(t, 0.01f, 0.99f), q, n);
                const float shade = 0.35f + 0.65f * std::max(0.0f, (0.3f * n[0] + 0.5f * n[1] + 0.8f * n[2]) / 0.9899f);
                const float k = 0.7f + 0.3f * float((x / 6 + row / 6) % 3) / 2.0f;
                for (uint64_t ch = 0; ch < 3; ++ch) pages[0].at(x, row, ch) = blue[ch] * k * shade;
            }
        }
    for (const bool multi : {false, true}) {
        const FlowRun run = runFlow(pages, box.mesh, multi);
        const typed_image<float>& out = run.out.at(0);
        float lo = 1.0f, hi = 0.0f;
        for (uint64_t i = 0; i < size * size; ++i) {
            if (inside[i] != 2) continue;
            const float* t = out.data() + 3 * i;
            const float h = rgbToHsv({t[0], t[1], t[2]}).x;
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
        ASSERT_LT(hi - lo, 0.05f) << "the charts keep their hue";
        int padding = 0;
        for (uint64_t i = 0; i < size * size; ++i) {
            if (inside[i] != 0) continue;
            const float* t = out.data() + 3 * i;
            const vector3<float> hsv = rgbToHsv({t[0], t[1], t[2]});
            ++padding;
            EXPECT_GT(hsv.z, 0.05f) << i;
            if (hsv.y < 0.05f) continue;
            EXPECT_GE(hsv.x, lo - 0.01f) << (multi ? "multi " : "single ") << i;
            EXPECT_LE(hsv.x, hi + 0.01f) << (multi ? "multi " : "single ") << i;
        }
        EXPECT_GT(padding, 500);
    }
}
