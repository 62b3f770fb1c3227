#pragma once
// The texels that touch a texel on the surface of a UV atlas: its page
// neighbours that are chart texels and its teleport partner across a chart
// seam. Every atlas-aware filter asks this one rule.

#include <cstdint>
#include <vector>

#include "base/geom/vector.h"
#include "dense/teleport_map.h"
#include "image/typed_image.h"

namespace omb {

// Clears `list` (keeping its capacity) and appends, in this order, the chart
// texels among P's neighbours: (x, y-1), (x-1, y), (x+1, y), (x, y+1) for
// connectivity 4; the eight texels of the 3x3 block row by row for 8; none
// for any other value. Then P's teleport partner when the teleport map has
// samples, P's entry is not -1 and the partner is a chart texel (listed again
// even when it is also a page neighbour). P itself is never listed. P must
// lie inside a non-empty teleport map, which has the position map's size.
// Allocates nothing once the list has room for nine entries.
std::vector<vector2<int>>& collectValidNeighbours(std::vector<vector2<int>>& list, const vector2<int>& p,
                                                  const typed_image<float>& positions,
                                                  const typed_image<int32_t>& teleport, int connectivity);

} // namespace omb
