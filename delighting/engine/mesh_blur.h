#pragma once
// The last step of both flows: the de-lit colour at the scale of a mesh blur
// times the input's own local contrast (input over its mesh-blurred value).
// The mesh blur rebuilds a texture from smoothed per-vertex colours, so it
// follows the surface across chart seams and ignores the atlas layout.

#include <vector>

#include "base/geom/vector.h"
#include "delighting/engine/delighting_context.h"

namespace omb {

// The texture of pages rebuilt from its average vertex colours (radius
// factor x): every covered texel takes the barycentric mix of its last
// face's three vertex colours clamped to [0, 1] (NaN as 0), the others are
// hole-filled. Below x = 1, pages comes back unchanged. The pages are taken
// by value and released once the vertex colours are known; face averages
// computed before may be passed in. Reports "Filling average vertex colors"
// and "Blurring" (per texture face), each with half the context's stage
// weight, and leaves the weight as it found it.
PageImages meshBlur(DelightingContext& ctx, PageImages pages, float x,
                    const std::vector<vector3<float>>* averages = nullptr);

// One channel of the detail transfer: blurred de-lit d times source s over
// its blurred value m, m confined to [0.05, 1] (NaN as 0.05), a ratio of 0
// counting as 1, the result clamped to [0, 1] (NaN as 0).
inline float detailTransferSample(float s, float m, float d)
{
    m = m > 1.0f ? 1.0f : (m >= 0.05f ? m : 0.05f);
    float ratio = s / m;
    if (ratio == 0.0f) ratio = 1.0f;
    const float r = d * ratio;
    return r > 1.0f ? 1.0f : (r >= 0.0f ? r : 0.0f);
}

// With b = the context's internal_blur: below 1, out becomes the de-lit map
// (no progress). Otherwise, with D and M the mesh blurs of the de-lit map and
// of the source (factor b), every texel of every source page becomes
// clamp01(D x source / clamp(M, 0.05, 1)) per channel (a ratio of 0 counts as
// 1, so a source channel of 0 keeps D); "Applying transformation" per page
// by columns; texels no face reaches keep D, so that the padding outside
// the charts spreads the de-lit chart colours. The stage weight is split in
// thirds (de-lit blur, source blur, transformation) and left as found. Pages
// of the source that no face draws to get no output page. Returns out.
PageImages& applyTransformation(DelightingContext& ctx, PageImages& out, const PageImages& source, PageImages delit,
                                const std::vector<vector3<float>>* sourceAverages = nullptr);

} // namespace omb
