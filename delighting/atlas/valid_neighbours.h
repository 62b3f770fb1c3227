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
inline std::vector<vector2<int>>& collectValidNeighbours(std::vector<vector2<int>>& list, const vector2<int>& p,
                                                         const typed_image<float>& positions,
                                                         const typed_image<int32_t>& teleport, int connectivity)
{
    list.clear();
    auto add = [&](int x, int y) {
        if (isValidTexel(positions, x, y)) list.push_back({x, y});
    };
    const int x = p.x, y = p.y;
    if (connectivity == 4) {
        add(x, y - 1);
        add(x - 1, y);
        add(x + 1, y);
        add(x, y + 1);
    } else if (connectivity == 8) {
        add(x - 1, y - 1);
        add(x, y - 1);
        add(x + 1, y - 1);
        add(x - 1, y);
        add(x + 1, y);
        add(x - 1, y + 1);
        add(x, y + 1);
        add(x + 1, y + 1);
    }
    if (!teleport.empty()) {
        const int32_t e = teleport.at(static_cast<uint64_t>(x), static_cast<uint64_t>(y));
        if (e == -1) return list;
        const uint64_t u = static_cast<uint64_t>(static_cast<int64_t>(e));
        const uint64_t w = teleport.width();
        const uint64_t px = u % w, py = u / w;
        if (px < positions.width() && py < positions.height() && positions.at(px, py, 3) == 1.0f)
            list.push_back({static_cast<int>(px), static_cast<int>(py)});
    }
    return list;
}

} // namespace omb
