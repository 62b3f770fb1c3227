#include "delighting/engine/delighting_flow.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "base/failure.h"
#include "delighting/engine/color_averages.h"
#include "delighting/engine/delight_texel.h"
#include "delighting/engine/latlong_map.h"
#include "delighting/engine/mesh_blur.h"
#include "delighting/engine/page_maps.h"
#include "delighting/engine/texel_passes.h"
#include "document/null_object.h"

namespace omb {
namespace {

// The highlight pass and the de-lighting pass compute the same corrected
// colour at every texel (same faces, same last face per texel), so the faces
// are drawn once: the highlight strategy's weights and the corrected colours
// come out of one pass, the weights are hole-filled and blurred, and the
// de-lighting strategy is then applied to the kept corrected colours.
template <class HighlightStrategy, class DelightStrategy>
PageImages highlightAndDelight(DelightingContext& ctx, const PageImages& source, const typed_image<float>& latlong,
                               const vector3<float>& dominant)
{
    const HighlightStrategy highlights;
    PageImages corrected;
    DelightTexelOp op(&source, latlong, dominant, &highlights);
    op.corrected = &corrected;
    runDelightPass(ctx, source, op);
    // The weight is the same in all three channels: keep one.
    PageImages weights;
    for (auto& [page, image] : op.output) {
        typed_image<float> one(image.width(), image.height(), 1);
        const typed_image<float>& three = image;
        detail::forEachRowBlock(image.height(), image.width(), nullptr, [&](uint64_t begin, uint64_t end) {
            for (uint64_t y = begin; y < end; ++y) {
                const float* src = three.row(y);
                float* dst = one.row(y);
                for (uint64_t x = 0; x < three.width(); ++x) dst[x] = src[3 * x];
            }
        });
        image = typed_image<float>();
        weights.emplace(page, one);
    }
    op.output.clear();
    fillUnsetTexelsInPlace(weights, kUnsetColor);
    if (ctx.mesh_noise_suppression > 0.0f) weights = gaussianBlurPages(weights, ctx.mesh_noise_suppression);

    const DelightStrategy delight(weights);
    applyDelightStrategy(ctx, source, corrected, dominant, delight);
    fillUnsetTexelsInPlace(corrected, kUnsetColor);
    return corrected;
}

// Pages of the input that received no output (no face reaches a texel of
// them) are passed on as they are, each with a warning.
void passThroughUnreferenced(const DelightingContext& ctx, PageImages& out)
{
    for (const auto& [page, image] : *ctx.pages)
        if (!out.count(page)) {
            printWarningText("no face covers a texel of texture page " + std::to_string(page) +
                             "; the page is left unchanged");
            out.emplace(page, image);
        }
}

// The flows' stage weights add up to a total that depends on the stages that
// run (an occlusion map, the detail transfer); while it lives, the context
// reports through this range, which maps that total onto 0..100 and never
// goes past 100.
class EngineRange : public ProgressAdaptor {
public:
    EngineRange(DelightingContext& ctx, double total)
        : ProgressAdaptor(ctx.progress ? *ctx.progress : silent(), 0.0, 100.0 * 100.0 / total), ctx_(ctx),
          total_(total), outer_(ctx.progress)
    {
        if (outer_) ctx.progress = this;
    }
    ~EngineRange() override { ctx_.progress = outer_; }
    EngineRange(const EngineRange&) = delete;
    EngineRange& operator=(const EngineRange&) = delete;

    void progress(double done) const override { ProgressAdaptor::progress(std::clamp(done, 0.0, total_)); }
    // The flow has finished: 100 (stages that found nothing to do may have
    // added their weight without a report).
    void finish() const { progress(total_); }

private:
    static const ProgressCallback& silent()
    {
        static const ProgressCallback none;
        return none;
    }

    DelightingContext& ctx_;
    double total_;
    const ProgressCallback* outer_;
};

bool hasOcclusion(const DelightingContext& ctx) { return ctx.occlusion && !ctx.occlusion->empty(); }
bool hasTransformation(const DelightingContext& ctx) { return ctx.internal_blur >= 1.0f; }

} // namespace

PageImages& delightSingleColor(DelightingContext& ctx, PageImages& out)
{
    out.clear();
    if (!ctx.mesh) throw null_mesh();
    const PageImages& source = *ctx.pages;
    const EngineRange range(ctx, 70.0 + (hasOcclusion(ctx) ? 10.0 : 0.0) + (hasTransformation(ctx) ? 20.0 : 0.0));

    ctx.stage_weight = 10;
    std::vector<vector3<float>> sourceAverages;
    vector3<float> dominant;
    {
        StageProgress stage(detail::textureFaceCount(ctx), "Obtaining dominant color", ctx.stage_weight,
                            &ctx.progress_done, ctx.progress);
        sourceAverages = faceAverageColors(ctx, source, &stage);
        dominant = weightedDominantColor(sourceAverages, 0.7f);
    }
    const typed_image<float> latlong = computeLatlongMap(ctx, source);

    ctx.stage_weight = 25;
    PageImages delit =
        highlightAndDelight<DPPSSingle_GetHighlightsCorrection, DPPSSingle_Delight>(ctx, source, latlong, dominant);

    ctx.stage_weight = 10;
    delit = applyOcclusionCorrection(ctx, std::move(delit), dominant, AOHeuristicRGB());

    ctx.stage_weight = 20;
    applyTransformation(ctx, out, source, std::move(delit), &sourceAverages);
    passThroughUnreferenced(ctx, out);
    range.finish();
    return out;
}

PageImages& delightMultiColor(DelightingContext& ctx, PageImages& out)
{
    out.clear();
    if (!ctx.mesh) throw null_mesh();
    const PageImages& source = *ctx.pages;
    const EngineRange range(ctx, 75.0 + (hasOcclusion(ctx) ? 15.0 : 0.0) + (hasTransformation(ctx) ? 15.0 : 0.0));
    const std::vector<uint64_t> referenced = detail::referencedPages(ctx, source);

    // Hue is kept aside as one channel; the pass works on (0, s, v).
    PageImages hue, sv;
    ctx.stage_weight = 15;
    const double pageWeight = 15.0 / static_cast<double>(source.size());
    for (const auto& entry : source) {
        // Plain references: lambdas of older clang cannot name structured bindings.
        const auto& page = entry.first;
        const auto& image = entry.second;
        StageProgress stage(image.width(), "Color conversion", pageWeight, &ctx.progress_done, ctx.progress);
        if (!std::binary_search(referenced.begin(), referenced.end(), page)) continue;
        typed_image<float> h(image.width(), image.height(), 1);
        typed_image<float> s;
        makeConstantImage(s, image.width(), image.height(), kUnsetColor);
        const detail::RgbRoles roles(image);
        const uint64_t width = image.width(), channels = image.channels();
        detail::forEachRowBlock(image.height(), image.width(), &stage, [&](uint64_t begin, uint64_t end) {
            for (uint64_t y = begin; y < end; ++y) {
                const float* p = image.row(y);
                float* hp = h.row(y);
                float* sp = s.row(y);
                for (uint64_t x = 0; x < width; ++x, p += channels, sp += 3) {
                    const vector3<float> hsv = rgbToHsv({roles.read(p, 0), roles.read(p, 1), roles.read(p, 2)});
                    hp[x] = hsv.x;
                    sp[0] = 0.0f;
                    sp[1] = hsv.y;
                    sp[2] = hsv.z;
                }
            }
        });
        hue.emplace(page, h);
        sv.emplace(page, s);
    }
    // The input is not read again (pages without faces pass through as they are).
    if (ctx.consumable_pages)
        for (const uint64_t page : referenced) ctx.consumable_pages->at(page) = typed_image<float>();

    ctx.stage_weight = 5;
    std::vector<vector3<float>> svAverages;
    float saturation = 0.0f;
    {
        StageProgress stage(detail::textureFaceCount(ctx), "Obtaining dominant color", ctx.stage_weight,
                            &ctx.progress_done, ctx.progress);
        svAverages = faceAverageColors(ctx, sv, &stage);
        std::vector<vector3<float>> grey(svAverages.size());
        for (size_t i = 0; i < grey.size(); ++i) grey[i] = {svAverages[i].y, svAverages[i].y, svAverages[i].y};
        saturation = weightedDominantColor(grey, 0.3f).x;
    }
    std::vector<vector3<float>> grey(svAverages.size());
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = {svAverages[i].z, svAverages[i].z, svAverages[i].z};
    const float value = dominantColorOfAverages(ctx, grey, 0.7f).x;
    grey = {};
    const vector3<float> dominant{0.0f, saturation, value};
    const typed_image<float> latlong = computeLatlongMap(ctx, sv);

    ctx.stage_weight = 15;
    PageImages delit =
        highlightAndDelight<DPPSMulti_GetHighlightsCorrection, DPPSMulti_Delight>(ctx, sv, latlong, dominant);
    delit = applyOcclusionCorrection(ctx, std::move(delit), dominant, AOHeuristicSV());
    PageImages detail;
    applyTransformation(ctx, detail, sv, std::move(delit), &svAverages);
    sv.clear();

    const std::map<uint64_t, detail::PageCoverage>& coverage = detail::pageCoverage(ctx, detail);
    for (const auto& entry : source) {
        const uint64_t page = entry.first;
        const auto dIt = detail.find(page);
        StageProgress stage(dIt == detail.end() ? 0 : dIt->second.width(), "Color conversion", pageWeight,
                            &ctx.progress_done, ctx.progress);
        if (dIt == detail.end()) continue;
        const typed_image<float>& h = hue.at(page);
        const typed_image<float>& d = dIt->second;
        const detail::RgbRoles roles(d);
        const uint64_t width = d.width(), channels = d.channels();
        const detail::PageCoverage& cover = coverage.at(page);
        OMB_CHECK(cover.width == width && cover.height == d.height(), "Page size mismatch");
        detail::forEachRowBlock(d.height(), d.width(), &stage, [&](uint64_t begin, uint64_t end) {
            for (uint64_t y = begin; y < end; ++y) {
                const float* hp = h.row(y);
                float* p = d.row(y);
                const uint32_t* reached = cover.winners.data() + y * width;
                for (uint64_t x = 0; x < width; ++x, p += channels) {
                    if (reached[x] == 0) {
                        p[0] = kUnsetColor.x;
                        p[1] = kUnsetColor.y;
                        p[2] = kUnsetColor.z;
                        continue;
                    }
                    const vector3<float> rgb = hsvToRgb({hp[x], roles.read(p, 1), roles.read(p, 2)});
                    p[0] = rgb.x;
                    p[1] = rgb.y;
                    p[2] = rgb.z;
                }
            }
        });
        out.emplace(page, d);
        hue.erase(page);
    }
    // The input's hue outside the charts (black padding has hue 0) must not
    // reach the padding: it takes the de-lit chart colours around it.
    fillUnsetTexelsInPlace(out, kUnsetColor);
    passThroughUnreferenced(ctx, out);
    range.finish();
    std::cout << "delighting done" << std::endl;
    return out;
}

} // namespace omb
