#include "delighting/engine/mesh_blur.h"

#include "delighting/engine/color_averages.h"
#include "delighting/engine/delight_texel.h"
#include "delighting/engine/page_maps.h"
#include "delighting/engine/texel_passes.h"

namespace omb {

PageImages meshBlur(DelightingContext& ctx, PageImages pages, float x, const std::vector<vector3<float>>* averages)
{
    if (!(x >= 1.0f)) return pages;
    const double w = ctx.stage_weight;
    ctx.stage_weight = w * 0.5;
    const std::vector<vector3<float>> colours =
        averages ? fillAverageVertexColorsOfAverages(ctx, *averages, x) : fillAverageVertexColors(ctx, pages, x);

    StageProgress stage(detail::textureFaceCount(ctx), "Blurring", ctx.stage_weight, &ctx.progress_done,
                        ctx.progress);
    PageImages output;
    for (const uint64_t page : detail::referencedPages(ctx, pages)) {
        const typed_image<float>& source = pages.at(page);
        makeConstantImage(output[page], source.width(), source.height(), kUnsetColor);
    }
    pages.clear();
    const Mesh& mesh = *ctx.mesh;
    detail::forEachCoveredTexel(ctx, output, &stage, [&](uint64_t page) {
        const typed_image<float>* out = &output.at(page);
        return [&mesh, &colours, out](int32_t tx, int32_t ty, uint64_t row, uint64_t f, const TexelFace& face) {
            const vector3<float> w = barycentricWeights(face, tx, ty);
            const MeshFace& corners = mesh.faces[f];
            const vector3<float>& c0 = colours[corners[0]];
            const vector3<float>& c1 = colours[corners[1]];
            const vector3<float>& c2 = colours[corners[2]];
            float* t = &out->at(static_cast<uint64_t>(tx), row);
            if (!isUnsetColor(c0) && !isUnsetColor(c1) && !isUnsetColor(c2)) {
                for (int k = 0; k < 3; ++k) t[k] = clamp01(w.x * c0[k] + w.y * c1[k] + w.z * c2[k]);
                return;
            }
            // Corners without colour take no part: the others share the
            // texel (by their weights, or equally where those do not add up
            // to a positive sum); with none the texel stays unset.
            const vector3<float>* c[3] = {&c0, &c1, &c2};
            const float weights[3] = {w.x, w.y, w.z};
            float sum = 0.0f;
            int set = 0;
            for (int i = 0; i < 3; ++i)
                if (!isUnsetColor(*c[i])) {
                    sum += weights[i];
                    ++set;
                }
            if (set == 0) return;
            for (int k = 0; k < 3; ++k) {
                float v = 0.0f;
                for (int i = 0; i < 3; ++i)
                    if (!isUnsetColor(*c[i])) v += (sum > 0.0f ? weights[i] / sum : 1.0f / float(set)) * (*c[i])[k];
                t[k] = clamp01(v);
            }
        };
    });
    ctx.stage_weight = w;
    fillUnsetTexelsInPlace(output, kUnsetColor);
    return output;
}

PageImages& applyTransformation(DelightingContext& ctx, PageImages& out, const PageImages& source, PageImages delit,
                                const std::vector<vector3<float>>* sourceAverages)
{
    const float b = ctx.internal_blur;
    if (!(b >= 1.0f)) {
        out = std::move(delit);
        return out;
    }
    const double w = ctx.stage_weight;
    ctx.stage_weight = w / 3.0;
    PageImages blurredDelit = meshBlur(ctx, std::move(delit), b);
    PageImages blurredSource = meshBlur(ctx, source, b, sourceAverages);

    PageImages result;
    const std::map<uint64_t, detail::PageCoverage>& coverage = detail::pageCoverage(ctx, source);
    const double pageWeight = (w / 3.0) / static_cast<double>(source.size());
    for (const auto& entry : source) {
        // Plain references: lambdas of older clang cannot name structured bindings.
        const auto& page = entry.first;
        const auto& s = entry.second;
        StageProgress stage(s.width(), "Applying transformation", pageWeight, &ctx.progress_done, ctx.progress);
        const auto dIt = blurredDelit.find(page);
        const auto mIt = blurredSource.find(page);
        if (dIt == blurredDelit.end() || mIt == blurredSource.end()) continue;
        const typed_image<float>& d = dIt->second;
        const typed_image<float>& m = mIt->second;
        const detail::RgbRoles sr(s), mr(m), dr(d);
        const uint64_t width = s.width(), sc = s.channels(), mc = m.channels(), dc = d.channels();
        const auto cIt = coverage.find(page);
        const detail::PageCoverage* cover =
            cIt != coverage.end() && cIt->second.width == width && cIt->second.height == s.height() ? &cIt->second
                                                                                                   : nullptr;
        detail::forEachRowBlock(s.height(), s.width(), &stage, [&](uint64_t begin, uint64_t end) {
            for (uint64_t y = begin; y < end; ++y) {
                const float* sp = s.row(y);
                const float* mp = m.row(y);
                float* dp = d.row(y);
                const uint32_t* reached = cover ? cover->winners.data() + y * width : nullptr;
                for (uint64_t x = 0; x < width; ++x, sp += sc, mp += mc, dp += dc) {
                    // Outside the charts the input is no detail of the
                    // surface: the blurred de-lit colour spreads there.
                    if (reached && reached[x] == 0) continue;
                    float r[3];
                    for (int k = 0; k < 3; ++k) r[k] = detailTransferSample(sr.read(sp, k), mr.read(mp, k), dr.read(dp, k));
                    dp[0] = r[0];
                    dp[1] = r[1];
                    dp[2] = r[2];
                }
            }
        });
        result.emplace(page, d);
    }
    blurredDelit.clear();
    ctx.stage_weight = w;
    out = std::move(result);
    return out;
}

} // namespace omb
