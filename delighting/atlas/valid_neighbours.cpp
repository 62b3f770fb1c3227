#include "delighting/atlas/valid_neighbours.h"

namespace omb {

std::vector<vector2<int>>& collectValidNeighbours(std::vector<vector2<int>>& list, const vector2<int>& p,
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
