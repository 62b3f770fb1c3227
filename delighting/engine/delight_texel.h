#pragma once
// What happens at one texel in the de-lighting passes: the lighting of the
// texel's direction is looked up in the latlong map and divided out relative
// to the dominant colour, and a post-processing strategy decides what is
// written; the occlusion pass pulls occluded texels whose neighbourhood looks
// like shading towards the dominant colour.
//
// The multi-colour flow works on (0, saturation, value) triples (the Multi
// classes, AOHeuristicSV), the single-colour flow on RGB (the Single classes,
// AOHeuristicRGB).

#include <cstdint>

#include "base/geom/vector.h"
#include "delighting/engine/delighting_context.h"
#include "delighting/engine/texel_raster.h"

namespace omb {

// 1 / (1 + e^-t) in float.
float delightSigmoid(float t);
// Clamped to [0, 1]; NaN gives 0.
float clamp01(float v);

// Decides what a de-lighting pass writes at a texel: out receives three
// floats; (x, y) is the texel in raster rows, page its page index.
struct DelightingPostProcessingStrategy {
    virtual void apply(const vector3<float>& dominant, const vector3<float>& corrected, const vector3<float>& source,
                       uint64_t page, float* out, int32_t x, int32_t y) const = 0;

protected:
    ~DelightingPostProcessingStrategy() = default;
};

// Highlight weight sigma(8 (corrected.z - dominant.z) - 2) on all three channels.
struct DPPSMulti_GetHighlightsCorrection final : DelightingPostProcessingStrategy {
    void apply(const vector3<float>& dominant, const vector3<float>& corrected, const vector3<float>& source,
               uint64_t page, float* out, int32_t x, int32_t y) const override;
};

// The same with the HSV values of the corrected and the dominant colour.
struct DPPSSingle_GetHighlightsCorrection final : DelightingPostProcessingStrategy {
    void apply(const vector3<float>& dominant, const vector3<float>& corrected, const vector3<float>& source,
               uint64_t page, float* out, int32_t x, int32_t y) const override;
};

// With d the first channel of the highlight weight map at the texel:
// (corrected.x, corrected.y, (1 - d) corrected.z + d source.z), each clamped
// to [0, 1]. The map must hold the page and outlive the strategy.
struct DPPSMulti_Delight final : DelightingPostProcessingStrategy {
    explicit DPPSMulti_Delight(const PageImages& weights_) : weights(weights_) {}
    void apply(const vector3<float>& dominant, const vector3<float>& corrected, const vector3<float>& source,
               uint64_t page, float* out, int32_t x, int32_t y) const override;
    const PageImages& weights;
};

// The corrected colour with its HSV value blended towards the source's
// value by d, back to RGB, each channel clamped to [0, 1].
struct DPPSSingle_Delight final : DelightingPostProcessingStrategy {
    explicit DPPSSingle_Delight(const PageImages& weights_) : weights(weights_) {}
    void apply(const vector3<float>& dominant, const vector3<float>& corrected, const vector3<float>& source,
               uint64_t page, float* out, int32_t x, int32_t y) const override;
    const PageImages& weights;
};

// How strongly the occlusion correction may act on each channel (three
// weights in [0, 1]) given the dominant and the locally blurred colour.
struct AOHeuristic {
    virtual void weights(float* out, const vector3<float>& dominant, const vector3<float>& blurred) const = 0;

protected:
    ~AOHeuristic() = default;
};

// max(sigma(10 (lum(dominant) - lum(blurred))), 1 / (1 + e^(100 dh - 4))) on
// all channels, dh the circular hue distance: neighbourhoods darker than the
// dominant colour or of nearly its hue.
struct AOHeuristicRGB final : AOHeuristic {
    void weights(float* out, const vector3<float>& dominant, const vector3<float>& blurred) const override;
};

// (0, sigma(10 (blurred.y - dominant.y)), sigma(10 (dominant.z - blurred.z))):
// saturation where the neighbourhood is more saturated, value where darker.
struct AOHeuristicSV final : AOHeuristic {
    void weights(float* out, const vector3<float>& dominant, const vector3<float>& blurred) const override;
};

// Per channel: ratio = dominant / lighting (0 for lighting 0); unless lo and
// hi are both -1 it is confined to [lo, hi] (NaN to lo); a ratio of 0 becomes
// 1; the result is source x ratio clamped to [0, 1].
vector3<float> correctByRatio(const vector3<float>& source, const vector3<float>& lighting,
                              const vector3<float>& dominant, float lo, float hi);

// The de-lighting pass record: the source pages, the latlong map (float32,
// three channels), the dominant colour and the strategy; the pass fills
// output (one page per page drawn to). When `corrected` is set, the pass
// also keeps there the corrected colour of every covered texel, so that a
// later strategy can be applied without drawing the faces again.
struct DelightTexelOp {
    DelightTexelOp(const PageImages* pages_, const typed_image<float>& latlong_, const vector3<float>& dominant_,
                   const DelightingPostProcessingStrategy* strategy_);

    PageImages output;
    const PageImages* pages;
    typed_image<float> latlong;
    vector3<float> dominant;
    const DelightingPostProcessingStrategy* strategy;
    PageImages* corrected = nullptr;
};

// The corrected colour of texel (x, y) of face on a source texel: the normal
// interpolated from the face's corner normals, the latlong lighting there
// (window 5) and correctByRatio with the ratio confined to [0, 5].
vector3<float> delightCorrectedColor(const typed_image<float>& latlong, const vector3<float>& dominant,
                                     const TexelFace& face, const float* source, int32_t x, int32_t y);

// Draws every texture face drawing to a page of pages, in parallel, and
// writes every texel that a face covers with the strategy's answer for the
// last face (in mesh order) covering it ("Delighting", one step per texture
// face, the context's stage weight). Texels no face covers keep kUnsetColor.
void runDelightPass(DelightingContext& ctx, const PageImages& pages, DelightTexelOp& op);

// Applies a strategy to corrected colours kept by runDelightPass: every
// covered texel of corrected is replaced by the strategy's answer for that
// corrected colour and the source texel ("Delighting" by texture faces).
void applyDelightStrategy(DelightingContext& ctx, const PageImages& source, PageImages& corrected,
                          const vector3<float>& dominant, const DelightingPostProcessingStrategy& strategy);

// The occlusion pass record. The ambient-occlusion image holds the pages side
// by side in ascending page order, in equal strips (as the working texture
// of the interactive task): page slot k of slots reads its own strip.
struct OcclusionTexelOp {
    OcclusionTexelOp(const PageImages* pages_, const PageImages* blurred_, const vector3<float>& dominant_,
                     std::shared_ptr<typed_image<float>> occlusion_, float multiplier,
                     const AOHeuristic* heuristic_);

    const PageImages* pages;
    const PageImages* blurred;
    vector3<float> dominant;
    std::shared_ptr<typed_image<float>> occlusion;
    float ambient_occlusion_multiplier;
    const AOHeuristic* heuristic;
};

// The mean of red, green and blue of the occlusion image (nearest texel) at
// the centre of texel (x, y) of a width x height page in strip slot of slots;
// an occlusion image of one channel holds that mean already.
float occlusionSample(const typed_image<float>& occlusion, uint64_t slot, uint64_t slots, uint64_t width,
                      uint64_t height, int32_t x, int32_t y);

// The corrected texel: with darkness S = (1 - a)^(3 / multiplier) (0 for a
// multiplier below 0.1) and h the heuristic's weights, out = (1 - h S) source
// + h S (source scaled by dominant / blurred), clamped to [0, 1].
vector3<float> occlusionCorrectTexel(const OcclusionTexelOp& op, float occlusionValue, const vector3<float>& source,
                                     const vector3<float>& blurred);

// Writes occlusionCorrectTexel into every covered texel of `map` in place
// (reading the texel itself and its blurred value) and kUnsetColor into the
// others ("Delighting" by texture faces, the context's stage weight).
void runOcclusionPass(DelightingContext& ctx, PageImages& map, const OcclusionTexelOp& op);

// Without an occlusion image, the de-lit map unchanged. Otherwise the map
// corrected by the occlusion pass against its Gaussian blur of sigma 5, then
// hole-filled.
PageImages applyOcclusionCorrection(DelightingContext& ctx, PageImages delit, const vector3<float>& dominant,
                                    const AOHeuristic& heuristic);

} // namespace omb
