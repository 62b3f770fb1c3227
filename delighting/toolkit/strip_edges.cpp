#include "delighting/toolkit/strip_edges.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "delighting/atlas/atlas_parallel.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "delighting/atlas/valid_neighbours.h"
#include "delighting/toolkit/hard_edges.h"
#include "delighting/toolkit/multilevel_box.h"
#include "image/conversions/float_arithmetic.h"

namespace omb {

typed_image<float> stripEdgesImage(typed_image<float> matte, UVAtlasMaps& maps)
{
    if (matte.channels() != 1) throw std::runtime_error("Invalid number of channels");
    const uint64_t w = matte.width(), h = matte.height();
    const int32_t f = scaleStripSizeFactor(w, h);
    matte = multilevelBoxFilter<float>(matte, maps, 9 * f);
    const ChartPoints& points = maps.chartPoints(w, h);
    const typed_image<float> positions = maps.positionMap(w, h);
    const typed_image<int32_t> teleport = maps.teleportMap(w, h);

    typed_image<float> lower(matte.clone()), upper(matte.clone());
    typed_image<float> lowerNext(w, h, 1), upperNext(w, h, 1);
    lowerNext.setZero(useTeamFor(lowerNext));
    upperNext.setZero(useTeamFor(upperNext));
    for (int32_t step = 0; step < f; ++step) {
        forEachChartTexel(points, 8, neighbourScratch(), [&](const vector2<int>& p, std::vector<vector2<int>>& list) {
            const auto px = static_cast<uint64_t>(p.x), py = static_cast<uint64_t>(p.y);
            collectValidNeighbours(list, p, positions, teleport, 8);
            float lo = lower.at(px, py), hi = upper.at(px, py);
            for (const auto& q : list) {
                const float l = lower.at(static_cast<uint64_t>(q.x), static_cast<uint64_t>(q.y));
                const float u = upper.at(static_cast<uint64_t>(q.x), static_cast<uint64_t>(q.y));
                if (l < lo) lo = l;
                if (u > hi) hi = u;
            }
            lowerNext.at(px, py) = lo;
            upperNext.at(px, py) = hi;
        });
        std::swap(lower, lowerNext);
        std::swap(upper, upperNext);
    }
    typed_image<float> edges(upper.clone());
    image_subtract_explicit(edges, lower);
    return edges;
}

float acceptStripSample(const typed_image<float>& edges, uint64_t x, uint64_t y, uint64_t& state)
{
    const auto f = static_cast<uint64_t>(scaleStripSizeFactor(edges.width(), edges.height()));
    const uint64_t c = f * f;
    const float e = edges.at(x, y);
    auto draw = [&]() {
        if (state == 0) state = 1;
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    if (e > 0.2f && draw() % (2 * c) == 0) return 1.0f;
    if (e > 0.1f && draw() % (4 * c) == 0) return 1.0f;
    if (e > 0.05f && draw() % (8 * c) == 0) return 1.0f;
    return draw() % (10 * c) == 0 ? 1.0f : 0.0f;
}

template <class T>
void scaleStripEdges(typed_image<float>& out, const typed_image<float>& matte, const typed_image<uint8_t>& penumbra,
                     const typed_image<uint8_t>& /*umbra*/, const typed_image<uint8_t>& /*light*/,
                     const typed_image<T>& lit, const typed_image<T>& observed, UVAtlasMaps& maps)
{
    const typed_image<float> edges = stripEdgesImage(matte, maps);
    const ChartPoints& points = maps.chartPoints(observed.width(), observed.height());
    uint64_t state = 1;
    for (const auto& p : points) {
        const auto x = static_cast<uint64_t>(p.x), y = static_cast<uint64_t>(p.y);
        if (penumbra.at(x, y) == 0) continue;
        if (acceptStripSample(edges, x, y, state) == 0.0f) continue;
        float* o = &out.at(x, y);
        if (o[0] != 0.0f || o[1] != 0.0f || o[2] != 0.0f) continue;
        const vector3<float> s = shadowScale(pixelColour255(observed, x, y), pixelColour255(lit, x, y), matte.at(x, y));
        o[0] = s.x;
        o[1] = s.y;
        o[2] = s.z;
    }
}

#define OMB_INSTANTIATE_STRIP_EDGES(T)                                                                                 \
    template void scaleStripEdges<T>(typed_image<float>&, const typed_image<float>&, const typed_image<uint8_t>&,     \
                                     const typed_image<uint8_t>&, const typed_image<uint8_t>&, const typed_image<T>&,  \
                                     const typed_image<T>&, UVAtlasMaps&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_STRIP_EDGES)
#undef OMB_INSTANTIATE_STRIP_EDGES

} // namespace omb
