#pragma once
// The teleport map of a UV atlas: for each texel on the border of a chart,
// the texel to jump to when a texture-space filter steps across a UV seam,
// namely the border texel nearest in 3D that cannot be reached within a few
// texels of the texel's own chart (typically its neighbour on the other side
// of the seam).
//
// A position map holds four float32 channels per texel: the surface point
// x, y, z and a coverage value; a texel is valid when the coverage is exactly
// 1.0. Texels are (x, y) with y the image row. A linear texel index is
// y * W + x; the map is int32, so the position map must hold fewer than 2^31
// texels (checkTexelIndexRange).

#include <cstdint>
#include <vector>

#include "base/geom/kd_tree.h"
#include "base/geom/vector.h"
#include "image/typed_image.h"

namespace omb {

using TexelList = std::vector<vector2<int>>;
using BorderTree = geom::KdTree<float, unsigned long long>;

// Throws std::runtime_error "Texture atlas too large: <W>x<H> texels" when a
// map of width x height cannot address its texels with int32 indices.
void checkTexelIndexRange(uint64_t width, uint64_t height);

// True when (x, y) lies inside the map and its coverage is exactly 1.0.
inline bool isValidTexel(const typed_image<float>& positions, int64_t x, int64_t y)
{
    return static_cast<uint64_t>(x) < positions.width() && static_cast<uint64_t>(y) < positions.height() &&
           positions.at(static_cast<uint64_t>(x), static_cast<uint64_t>(y), 3) == 1.0f;
}

// Appends the texel when it lies inside the map and is valid.
void appendIfValidTexel(TexelList& texels, const vector2<int>& texel, const typed_image<float>& positions);

// The valid texels with at least one in-image 8-neighbour that is not valid,
// in row-major order.
TexelList borderTexels(const typed_image<float>& positions);

// x, y, z of each texel, three floats per texel, in list order.
std::vector<float> texelPositions(const TexelList& texels, const typed_image<float>& positions);

// The valid texels reachable from s by 4-neighbour steps over valid texels
// without leaving the disc of squared radius 25 around s; s first, then in
// the order they were reached.
TexelList localTexelPatch(const vector2<int>& s, const typed_image<float>& positions);

// The border texels of a k-nearest result (a max-heap of (squared distance,
// border index)), nearest first; equal distances by increasing index.
TexelList nearestTexels(std::vector<BorderTree::Neighbour> result, const TexelList& border);

// The linear index of the first of the 8 border texels nearest to t in 3D
// that is not in t's local patch, or -1.
int32_t teleportTarget(const vector2<int>& t, const BorderTree& tree, const typed_image<float>& positions,
                       const TexelList& border);

// The teleport map of the position map: int32, one channel, -1 except at
// border texels that found a target. Border texels run on the thread team;
// the result does not depend on the thread count. Throws as
// checkTexelIndexRange for a map too large for int32 indices.
typed_image<int32_t> teleportMap(const typed_image<float>& positions);

} // namespace omb
