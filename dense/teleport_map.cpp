#include "dense/teleport_map.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string>

#include "base/failure.h"
#include "image/detail/team.h"

namespace omb {

void checkTexelIndexRange(uint64_t width, uint64_t height)
{
    constexpr uint64_t limit = uint64_t(std::numeric_limits<int32_t>::max());
    if (width != 0 && height > limit / width)
        throw std::runtime_error("Texture atlas too large: " + std::to_string(width) + "x" + std::to_string(height) +
                                 " texels");
}

void appendIfValidTexel(TexelList& texels, const vector2<int>& texel, const typed_image<float>& positions)
{
    if (isValidTexel(positions, texel.x, texel.y)) texels.push_back(texel);
}

TexelList borderTexels(const typed_image<float>& positions)
{
    TexelList border;
    const auto w = static_cast<int64_t>(positions.width());
    const auto h = static_cast<int64_t>(positions.height());
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            if (!isValidTexel(positions, x, y)) continue;
            bool onBorder = false;
            for (int64_t dy = -1; dy <= 1 && !onBorder; ++dy)
                for (int64_t dx = -1; dx <= 1; ++dx) {
                    const int64_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    if (!isValidTexel(positions, nx, ny)) {
                        onBorder = true;
                        break;
                    }
                }
            if (onBorder) border.push_back({static_cast<int>(x), static_cast<int>(y)});
        }
    return border;
}

std::vector<float> texelPositions(const TexelList& texels, const typed_image<float>& positions)
{
    std::vector<float> out;
    out.reserve(texels.size() * 3);
    for (const auto& t : texels) {
        const float* p = &positions.at(static_cast<uint64_t>(t.x), static_cast<uint64_t>(t.y));
        out.insert(out.end(), p, p + 3);
    }
    return out;
}

TexelList localTexelPatch(const vector2<int>& s, const typed_image<float>& positions)
{
    TexelList patch{s};
    std::deque<vector2<int>> queue{s};
    while (!queue.empty()) {
        const vector2<int> t = queue.front();
        queue.pop_front();
        const vector2<int> next[4] = {{t.x - 1, t.y}, {t.x + 1, t.y}, {t.x, t.y - 1}, {t.x, t.y + 1}};
        for (const auto& n : next) {
            if (!isValidTexel(positions, n.x, n.y)) continue;
            const int64_t dx = int64_t(n.x) - s.x, dy = int64_t(n.y) - s.y;
            if (dx * dx + dy * dy > 25) continue;
            if (std::find(patch.begin(), patch.end(), n) != patch.end()) continue;
            patch.push_back(n);
            queue.push_back(n);
        }
    }
    return patch;
}

TexelList nearestTexels(std::vector<BorderTree::Neighbour> result, const TexelList& border)
{
    std::sort(result.begin(), result.end());
    TexelList texels;
    texels.reserve(result.size());
    for (const auto& r : result) texels.push_back(border.at(r.second));
    return texels;
}

int32_t teleportTarget(const vector2<int>& t, const BorderTree& tree, const typed_image<float>& positions,
                       const TexelList& border)
{
    const float* p = &positions.at(static_cast<uint64_t>(t.x), static_cast<uint64_t>(t.y));
    std::vector<BorderTree::Neighbour> result;
    tree.findNearest(p, result, 8);
    const TexelList candidates = nearestTexels(std::move(result), border);
    const TexelList patch = localTexelPatch(t, positions);
    for (const auto& c : candidates)
        if (std::find(patch.begin(), patch.end(), c) == patch.end())
            return static_cast<int32_t>(int64_t(c.y) * int64_t(positions.width()) + c.x);
    return -1;
}

typed_image<int32_t> teleportMap(const typed_image<float>& positions)
{
    checkTexelIndexRange(positions.width(), positions.height());
    const TexelList border = borderTexels(positions);
    const std::vector<float> points = texelPositions(border, positions);
    BorderTree tree;
    tree.build(points.data(), border.size(), 16, 64);

    typed_image<int32_t> result(positions.width(), positions.height(), 1);
    result.fill(-1, detail::useTeam(result.width() * result.height() * result.channels(), result.height()));
    ExceptionSlot slot;
    const auto n = static_cast<int64_t>(border.size());
#pragma omp parallel for schedule(static) if (detail::useTeam(uint64_t(n) * 64, uint64_t(n)))
    for (int64_t i = 0; i < n; ++i) {
        if (slot.failed.load(std::memory_order_relaxed)) continue;
        try {
            const auto& t = border[static_cast<size_t>(i)];
            result.at(static_cast<uint64_t>(t.x), static_cast<uint64_t>(t.y)) =
                teleportTarget(t, tree, positions, border);
        } catch (...) {
            slot.capture(std::current_exception());
        }
    }
    slot.rethrowIfSet();
    return result;
}

} // namespace omb
