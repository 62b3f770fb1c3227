#include "delighting/engine/delight_texel.h"

#include <algorithm>
#include <cmath>

#include "delighting/engine/latlong_map.h"
#include "delighting/engine/page_maps.h"
#include "delighting/engine/texel_passes.h"

namespace omb {

float delightSigmoid(float t) { return 1.0f / (1.0f + std::exp(-t)); }

float clamp01(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }

namespace {

// HSV value: the largest component, exactly as the colour conversion gives it.
float hsvValue(const vector3<float>& c) { return std::max(c.x, std::max(c.y, c.z)); }

float weightAt(const PageImages& weights, uint64_t page, int32_t x, int32_t y)
{
    const typed_image<float>& image = weights.at(page);
    return image.at(static_cast<uint64_t>(x), image.height() - 1 - static_cast<uint64_t>(y));
}

vector3<float> texelColor(const float* t) { return {t[0], t[1], t[2]}; }

} // namespace

void DPPSMulti_GetHighlightsCorrection::apply(const vector3<float>& dominant, const vector3<float>& corrected,
                                              const vector3<float>&, uint64_t, float* out, int32_t, int32_t) const
{
    const float w = delightSigmoid(8.0f * (corrected.z - dominant.z) - 2.0f);
    out[0] = out[1] = out[2] = w;
}

void DPPSSingle_GetHighlightsCorrection::apply(const vector3<float>& dominant, const vector3<float>& corrected,
                                               const vector3<float>&, uint64_t, float* out, int32_t, int32_t) const
{
    const float w = delightSigmoid(8.0f * (hsvValue(corrected) - hsvValue(dominant)) - 2.0f);
    out[0] = out[1] = out[2] = w;
}

void DPPSMulti_Delight::apply(const vector3<float>&, const vector3<float>& corrected, const vector3<float>& source,
                              uint64_t page, float* out, int32_t x, int32_t y) const
{
    const float d = weightAt(weights, page, x, y);
    out[0] = clamp01(corrected.x);
    out[1] = clamp01(corrected.y);
    out[2] = clamp01((1.0f - d) * corrected.z + d * source.z);
}

void DPPSSingle_Delight::apply(const vector3<float>&, const vector3<float>& corrected, const vector3<float>& source,
                               uint64_t page, float* out, int32_t x, int32_t y) const
{
    const float d = weightAt(weights, page, x, y);
    const vector3<float> hsv = rgbToHsv(corrected);
    const float v = (1.0f - d) * hsv.z + d * hsvValue(source);
    const vector3<float> rgb = hsvToRgb({hsv.x, hsv.y, v});
    out[0] = clamp01(rgb.x);
    out[1] = clamp01(rgb.y);
    out[2] = clamp01(rgb.z);
}

void AOHeuristicRGB::weights(float* out, const vector3<float>& dominant, const vector3<float>& blurred) const
{
    auto lum = [](const vector3<float>& c) {
        return static_cast<float>(0.21 * double(c.x) + 0.72 * double(c.y) + 0.07 * double(c.z));
    };
    const float w1 = delightSigmoid(10.0f * (lum(dominant) - lum(blurred)));
    const float delta = std::fabs(rgbToHsv(dominant).x - rgbToHsv(blurred).x);
    const float hueDistance = std::min(delta, 1.0f - delta);
    const float w2 = 1.0f / (1.0f + std::exp(100.0f * hueDistance - 4.0f));
    out[0] = out[1] = out[2] = std::max(w1, w2);
}

void AOHeuristicSV::weights(float* out, const vector3<float>& dominant, const vector3<float>& blurred) const
{
    out[0] = 0.0f;
    out[1] = delightSigmoid(10.0f * (blurred.y - dominant.y));
    out[2] = delightSigmoid(10.0f * (dominant.z - blurred.z));
}

vector3<float> correctByRatio(const vector3<float>& source, const vector3<float>& lighting,
                              const vector3<float>& dominant, float lo, float hi)
{
    const bool confine = !(lo == -1.0f && hi == -1.0f);
    vector3<float> out;
    for (int i = 0; i < 3; ++i) {
        float ratio = lighting[i] == 0.0f ? 0.0f : dominant[i] / lighting[i];
        if (confine) {
            if (ratio < lo || ratio != ratio) ratio = lo;
            if (ratio > hi || ratio != ratio) ratio = hi;
        }
        if (ratio == 0.0f) ratio = 1.0f;
        out[i] = clamp01(source[i] * ratio);
    }
    return out;
}

DelightTexelOp::DelightTexelOp(const PageImages* pages_, const typed_image<float>& latlong_,
                               const vector3<float>& dominant_, const DelightingPostProcessingStrategy* strategy_)
    : pages(pages_), latlong(latlong_), dominant(dominant_), strategy(strategy_)
{
}

vector3<float> delightCorrectedColor(const typed_image<float>& latlong, const vector3<float>& dominant,
                                     const TexelFace& face, const float* source, int32_t x, int32_t y)
{
    const vector3<float> normal = interpolatedNormal(face, x, y);
    const vector3<float> lighting = latlongLookup(latlong, normal, 5);
    return correctByRatio(texelColor(source), lighting, dominant, 0.0f, 5.0f);
}

namespace {

// An output page of the source page's size filled with the unset colour for
// every page drawn to.
void createOutputPages(DelightingContext& ctx, const PageImages& pages, PageImages& output)
{
    for (const uint64_t page : detail::referencedPages(ctx, pages)) {
        if (output.count(page)) continue;
        const typed_image<float>& source = pages.at(page);
        makeConstantImage(output[page], source.width(), source.height(), kUnsetColor);
    }
}

} // namespace

void runDelightPass(DelightingContext& ctx, const PageImages& pages, DelightTexelOp& op)
{
    StageProgress stage(detail::textureFaceCount(ctx), "Delighting", ctx.stage_weight, &ctx.progress_done,
                        ctx.progress);
    createOutputPages(ctx, pages, op.output);
    if (op.corrected) createOutputPages(ctx, pages, *op.corrected);
    detail::forEachCoveredTexel(ctx, pages, &stage, [&](uint64_t page) {
        const typed_image<float>* source = &pages.at(page);
        const typed_image<float>* output = &op.output.at(page);
        const typed_image<float>* corrected = op.corrected ? &op.corrected->at(page) : nullptr;
        return [&op, page, source, output, corrected](int32_t x, int32_t y, uint64_t row, uint64_t,
                                                      const TexelFace& face) {
            const auto column = static_cast<uint64_t>(x);
            const float* s = &source->at(column, row);
            const vector3<float> c = delightCorrectedColor(op.latlong, op.dominant, face, s, x, y);
            op.strategy->apply(op.dominant, c, texelColor(s), page, &output->at(column, row), x, y);
            if (corrected) {
                float* k = &corrected->at(column, row);
                k[0] = c.x;
                k[1] = c.y;
                k[2] = c.z;
            }
        };
    });
}

void applyDelightStrategy(DelightingContext& ctx, const PageImages& source, PageImages& corrected,
                          const vector3<float>& dominant, const DelightingPostProcessingStrategy& strategy)
{
    StageProgress stage(detail::textureFaceCount(ctx), "Delighting", ctx.stage_weight, &ctx.progress_done,
                        ctx.progress);
    detail::forEachCoveredTexel(ctx, source, &stage, [&](uint64_t page) {
        const typed_image<float>* s = &source.at(page);
        const typed_image<float>* k = &corrected.at(page);
        return [&dominant, &strategy, page, s, k](int32_t x, int32_t y, uint64_t row, uint64_t, const TexelFace&) {
            const auto column = static_cast<uint64_t>(x);
            float* texel = &k->at(column, row);
            strategy.apply(dominant, texelColor(texel), texelColor(&s->at(column, row)), page, texel, x, y);
        };
    });
}

OcclusionTexelOp::OcclusionTexelOp(const PageImages* pages_, const PageImages* blurred_,
                                   const vector3<float>& dominant_, std::shared_ptr<typed_image<float>> occlusion_,
                                   float multiplier, const AOHeuristic* heuristic_)
    : pages(pages_), blurred(blurred_), dominant(dominant_), occlusion(std::move(occlusion_)),
      ambient_occlusion_multiplier(multiplier), heuristic(heuristic_)
{
}

float occlusionSample(const typed_image<float>& occlusion, uint64_t slot, uint64_t slots, uint64_t width,
                      uint64_t height, int32_t x, int32_t y)
{
    if (occlusion.empty()) return 0.0f;
    // The page's own strip of the side-by-side layout.
    const uint64_t stripWidth = occlusion.width() / std::max<uint64_t>(slots, 1);
    const uint64_t stripHeight = occlusion.height();
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
    auto index = [](double t, uint64_t size) {
        if (size == 0 || !(t > 0.0)) return uint64_t(0);
        return std::min(static_cast<uint64_t>(t), size - 1);
    };
    const uint64_t column = std::min(slot * stripWidth + index(static_cast<double>(static_cast<float>(stripWidth) * u) - 0.5, stripWidth),
                                     occlusion.width() - 1);
    const uint64_t r = index(static_cast<double>(static_cast<float>(stripHeight) * v) - 0.5, stripHeight);
    const float* t = &occlusion.at(column, stripHeight - 1 - r);
    if (occlusion.channels() == 1) return t[0];
    const detail::RgbRoles roles(occlusion);
    return (roles.read(t, 0) + roles.read(t, 1) + roles.read(t, 2)) / 3.0f;
}

vector3<float> occlusionCorrectTexel(const OcclusionTexelOp& op, float a, const vector3<float>& source,
                                     const vector3<float>& blurred)
{
    const float m = op.ambient_occlusion_multiplier;
    const float darkness = static_cast<double>(m) < 0.1 ? 0.0f : std::pow(1.0f - a, 3.0f / m);
    float h[3];
    op.heuristic->weights(h, op.dominant, blurred);
    const vector3<float> corrected = correctByRatio(source, blurred, op.dominant, -1.0f, -1.0f);
    vector3<float> out;
    for (int i = 0; i < 3; ++i) {
        const float hs = h[i] * darkness;
        out[i] = clamp01((1.0f - hs) * source[i] + hs * corrected[i]);
    }
    return out;
}

void runOcclusionPass(DelightingContext& ctx, PageImages& map, const OcclusionTexelOp& op)
{
    StageProgress stage(detail::textureFaceCount(ctx), "Delighting", ctx.stage_weight, &ctx.progress_done,
                        ctx.progress);
    // Slots of the side-by-side layout: the rank of each page among the
    // task's pages in ascending order.
    std::map<uint64_t, uint64_t> slot;
    const PageImages& all = ctx.pages ? *ctx.pages : map;
    for (const auto& entry : all) slot.emplace(entry.first, slot.size());
    const uint64_t slots = slot.size();
    const typed_image<float>& occlusion = *op.occlusion;
    detail::forEachCoveredTexel(ctx, map, &stage, [&](uint64_t page) {
        const typed_image<float>* image = &map.at(page);
        const typed_image<float>* blurred = &op.blurred->at(page);
        const auto it = slot.find(page);
        const uint64_t k = it == slot.end() ? 0 : it->second;
        return [&op, &occlusion, slots, image, blurred, k](int32_t x, int32_t y, uint64_t row, uint64_t,
                                                           const TexelFace&) {
            const auto column = static_cast<uint64_t>(x);
            float* t = &image->at(column, row);
            const float a = occlusionSample(occlusion, k, slots, image->width(), image->height(), x, y);
            const vector3<float> out =
                occlusionCorrectTexel(op, a, texelColor(t), texelColor(&blurred->at(column, row)));
            t[0] = out.x;
            t[1] = out.y;
            t[2] = out.z;
        };
    });
    detail::resetUncoveredTexels(ctx, map, map);
}

PageImages applyOcclusionCorrection(DelightingContext& ctx, PageImages delit, const vector3<float>& dominant,
                                    const AOHeuristic& heuristic)
{
    if (!ctx.occlusion || ctx.occlusion->empty()) return delit;
    const PageImages blurred = gaussianBlurPages(delit, 5.0f);
    const OcclusionTexelOp op(&delit, &blurred, dominant, ctx.occlusion, ctx.ambient_occlusion_multiplier, &heuristic);
    runOcclusionPass(ctx, delit, op);
    fillUnsetTexelsInPlace(delit, kUnsetColor);
    return delit;
}

} // namespace omb
