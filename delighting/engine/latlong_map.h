#pragma once
// The latlong lighting map: the mean texture colour seen in each surface
// direction, as a 360 x 360 longitude-latitude image. Column = longitude (one
// per degree over the full turn), row = 359 - polar angle in whole degrees
// (rows 359 down to 180 for 0 to 179 degrees; the upper half is filled only
// by the hole filling).

#include <cstdint>
#include <vector>

#include "base/geom/vector.h"
#include "delighting/engine/delighting_context.h"
#include "delighting/engine/texel_raster.h"

namespace omb {

inline constexpr uint64_t kLatlongSize = 360;

// The sums of one latlong computation. The sums are exact: every texel adds
// its colour in fixed point (2^-24 units) to 64-bit integers, so that the
// mean of a direction seen by millions of texels is not lost to rounding and
// does not depend on the order in which the texels were added. cells are
// indexed [column][row] (column * 360 + row); a cell without texels counts
// as unset.
struct LatlongAccumulator {
    explicit LatlongAccumulator(const PageImages* pages);

    // The face being drawn (set per face).
    TexelFace face{};
    uint64_t page = 0;
    const PageImages* pages = nullptr;
    const typed_image<float>* pageImage = nullptr;
    std::vector<int64_t> sums;   // 3 per cell
    std::vector<int64_t> counts; // 1 per cell

    // The map: the mean colour of every cell with texels clamped to [0, 1]
    // (NaN as 0), kUnsetColor elsewhere; RGB layout.
    typed_image<float> means() const;
};

// The unit normal of a texel: the face's corner normals mixed with the
// barycentric weights of (x, y), normalised (the square root in double); a
// normal shorter than 1e-20 becomes (0, 0, 0).
vector3<float> interpolatedNormal(const TexelFace& face, int32_t x, int32_t y);

// Longitude and polar angle of a unit normal as map fractions:
// lon = atan2(y, x) / 2pi + 0.5 in [0, 1], polar = acos(z) / 2pi in [0, 0.5]
// (angles in float, the divisions in double; z outside [-1, 1] is cut).
void latlongFractions(const vector3<float>& normal, double& lon, double& polar);

// Adds texel (x, y) (raster row) of the accumulator's current face: skipped
// on a missing page and for exactly black texels.
void accumulateLatlongTexel(LatlongAccumulator& acc, int32_t x, int32_t y);

// Builds the map over every face of the context's mesh drawing to a page of
// pages ("Calculating latlong map", one step per texture face, the context's
// stage weight), then fills the cells without texels (the whole upper half
// among them) with the pyramid hole filler. Faces are drawn in parallel into
// per-thread sums merged exactly.
typed_image<float> computeLatlongMap(DelightingContext& ctx, const PageImages& pages);

// The colour of the map for a unit normal: a window x window neighbourhood
// of cells around the normal's direction, each weighted by
// exp(-4 |offset| / window); cells outside the map (no wrap at the longitude
// seam) and unset cells are left out; (0, 0, 0) when no cell counts.
vector3<float> latlongLookup(const typed_image<float>& map, const vector3<float>& normal, int32_t window);

} // namespace omb
