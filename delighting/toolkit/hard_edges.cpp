#include "delighting/toolkit/hard_edges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "delighting/atlas/uv_atlas_maps.h"
#include "delighting/toolkit/half_arithmetic.h"
#include "delighting/toolkit/max_filter.h"
#include "delighting/toolkit/multilevel_box.h"
#include "delighting/toolkit/point_tree_2d.h"
#include "image/filters/edges.h"
#include "delighting/atlas/atlas_parallel.h"

namespace omb {

vector3<float> shadowScale(const vector3<float>& observed, const vector3<float>& lit, float matte)
{
    vector3<float> s;
    for (int c = 0; c < 3; ++c) {
        float v = (observed[c] / (lit[c] + 1e-6f) - (1.0f - matte)) / (matte + 1e-6f);
        if (!std::isfinite(v)) return {0.0f, 0.0f, 0.0f};
        if (v > 20.0f) v = 20.0f;
        if (v < 0.05f) v = 0.05f;
        s[c] = v;
    }
    if (s.x > 1.0f || s.y > 1.0f || s.z > 1.0f) return {0.0f, 0.0f, 0.0f};
    return s;
}

template <class T>
float sampleTo255(T s)
{
    if constexpr (std::is_same_v<T, double>) {
        return static_cast<float>(s) * 255.0f;
    } else if constexpr (isFloatPixel<T>) {
        return static_cast<float>(s) / 1.0f * 255.0f;
    } else {
        return static_cast<float>(s) / static_cast<float>(std::numeric_limits<T>::max()) * 255.0f;
    }
}

template <class T>
vector3<float> pixelColour255(const typed_image<T>& image, uint64_t x, uint64_t y)
{
    const T* p = &image.at(x, y);
    return {sampleTo255(p[0]), sampleTo255(p[1]), sampleTo255(p[2])};
}

int32_t scaleStripSizeFactor(uint64_t width, uint64_t height)
{
    const auto m = static_cast<int32_t>(std::min<uint64_t>(std::min(width, height), INT32_MAX));
    return std::max(1, m / 2048);
}

namespace {

struct Group {
    std::vector<PointTree2D::Point> texels;
    std::vector<vector3<float>> scales;
};

struct Candidate {
    float matte;
    int32_t x, y;
    bool operator<(const Candidate& o) const { return std::tie(matte, x, y) < std::tie(o.matte, o.x, o.y); }
};

void smoothGroup(typed_image<float>& out, const Group& group, uint64_t k)
{
    PointTree2D tree;
    tree.build(group.texels, 16, 64);
    std::vector<PointTree2D::Result> found;
    std::vector<PointTree2D::QueueEntry> queue;
    for (const auto& t : group.texels) {
        const auto x = static_cast<int32_t>(t.x), y = static_cast<int32_t>(t.y);
        tree.findNearest(group.texels, t, found, queue, k);
        double sums[3] = {0.0, 0.0, 0.0};
        uint64_t count = 0;
        while (!found.empty()) {
            std::pop_heap(found.begin(), found.end());
            const uint64_t index = found.back().second;
            found.pop_back();
            const vector3<float>& s = group.scales[index];
            if (s.x == 0.0f && s.y == 0.0f && s.z == 0.0f) throw std::runtime_error("Bad scale val");
            const int64_t dx = static_cast<int32_t>(group.texels[index].x) - x;
            const int64_t dy = static_cast<int32_t>(group.texels[index].y) - y;
            const auto d = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
            if (d > static_cast<int64_t>(k)) continue;
            sums[0] += s.x;
            sums[1] += s.y;
            sums[2] += s.z;
            ++count;
        }
        if (count == 0) continue;
        float* o = &out.at(static_cast<uint64_t>(x), static_cast<uint64_t>(y));
        for (int c = 0; c < 3; ++c) o[c] = static_cast<float>(sums[c] / static_cast<double>(count));
    }
}

} // namespace

template <class T>
void healHardEdges(typed_image<float>& out, const typed_image<float>& matte, const typed_image<uint8_t>& penumbra,
                   const typed_image<T>& lit, const typed_image<T>& observed, UVAtlasMaps& maps)
{
    const uint64_t w = matte.width(), h = matte.height();
    const typed_image<float> positions = maps.positionMap(w, h);
    const int32_t f = scaleStripSizeFactor(w, h);

    const typed_image<float> smooth = multilevelBoxFilter<float>(matte, maps, 4);
    typed_image<uint8_t> edges(w, h, 1);
    image_canny(smooth.data(), smooth.rowLength(), edges.data(), edges.rowLength(), w, h, 1.0f, 1.0f);
    const typed_image<uint8_t> coverage(image_alpha_mask(positions));

    const auto iw = static_cast<int64_t>(w), ih = static_cast<int64_t>(h);
    for (int64_t y = 0; y < ih; ++y)
        for (int64_t x = 0; x < iw; ++x) {
            uint8_t& e = edges.at(static_cast<uint64_t>(x), static_cast<uint64_t>(y));
            if (penumbra.at(static_cast<uint64_t>(x), static_cast<uint64_t>(y)) == 0) {
                e = 0;
                continue;
            }
            for (int64_t dy = -1; dy <= 1 && e != 0; ++dy)
                for (int64_t dx = -1; dx <= 1; ++dx) {
                    const int64_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= iw || ny >= ih) continue;
                    if (coverage.at(static_cast<uint64_t>(nx), static_cast<uint64_t>(ny)) == 0) {
                        e = 0;
                        break;
                    }
                }
        }

    typed_image<int32_t> mapping(w, h, 1);
    mapping.fill(-1, useTeamFor(mapping));
    image_fill_value<int32_t>(mapping, edges, 0);

    auto scaleAt = [&](uint64_t x, uint64_t y) {
        return shadowScale(pixelColour255(observed, x, y), pixelColour255(lit, x, y), matte.at(x, y));
    };
    auto rejected = [](const vector3<float>& s) { return s.x == 0.0f && s.y == 0.0f && s.z == 0.0f; };

    std::vector<Group> groups(1);
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x) {
            if (edges.at(x, y) == 0 || penumbra.at(x, y) == 0) continue;
            const vector3<float> s = scaleAt(x, y);
            if (rejected(s)) continue;
            groups[0].texels.push_back({static_cast<float>(x), static_cast<float>(y)});
            groups[0].scales.push_back(s);
        }
    if (groups[0].texels.empty()) return;

    uint64_t ringTexels = 0;
    std::vector<Candidate> candidates;
    for (int32_t ring = 0; ring < f + 1; ++ring) {
        edges = typed_image<uint8_t>(maxFilterIterations<uint8_t>(edges, maps, 1));
        candidates.clear();
        for (uint64_t y = 0; y < h; ++y)
            for (uint64_t x = 0; x < w; ++x)
                if (mapping.at(x, y) == -1 && edges.at(x, y) != 0 && penumbra.at(x, y) != 0)
                    candidates.push_back({matte.at(x, y), static_cast<int32_t>(x), static_cast<int32_t>(y)});
        if (candidates.empty()) {
            // A thin penumbra runs out of texels: keep what earlier rings
            // measured.
            if (ringTexels == 0) throw std::runtime_error("No new pixels added");
            break;
        }
        std::sort(candidates.begin(), candidates.end());
        const size_t half = candidates.size() / 2;
        for (int part = 0; part < 2; ++part) {
            const auto number = static_cast<int32_t>(groups.size());
            Group group;
            const size_t from = part == 0 ? 0 : half, to = part == 0 ? half : candidates.size();
            for (size_t i = from; i < to; ++i) {
                const auto x = static_cast<uint64_t>(candidates[i].x), y = static_cast<uint64_t>(candidates[i].y);
                const vector3<float> s = scaleAt(x, y);
                if (rejected(s)) continue;
                mapping.at(x, y) = number;
                group.texels.push_back({static_cast<float>(x), static_cast<float>(y)});
                group.scales.push_back(s);
            }
            ringTexels += group.texels.size();
            groups.push_back(std::move(group));
        }
    }

    for (size_t g = 0; g < groups.size(); ++g) {
        const uint64_t k = g + 1 == groups.size() ? static_cast<uint64_t>(std::max(f, 2)) : uint64_t(2 * f);
        smoothGroup(out, groups[g], k);
    }
}

#define OMB_INSTANTIATE_HARD_EDGES(T)                                                                                  \
    template float sampleTo255<T>(T);                                                                                  \
    template vector3<float> pixelColour255<T>(const typed_image<T>&, uint64_t, uint64_t);                             \
    template void healHardEdges<T>(typed_image<float>&, const typed_image<float>&, const typed_image<uint8_t>&,       \
                                   const typed_image<T>&, const typed_image<T>&, UVAtlasMaps&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_HARD_EDGES)
#undef OMB_INSTANTIATE_HARD_EDGES

} // namespace omb
