#include "delighting/toolkit/scale_strip.h"

#include <stdexcept>
#include <vector>

#include "delighting/atlas/uv_atlas_maps.h"
#include "delighting/atlas/valid_neighbours.h"
#include "delighting/toolkit/hard_edges.h"
#include "delighting/toolkit/strip_edges.h"
#include "image/detail/dispatch.h"
#include "delighting/atlas/atlas_parallel.h"

namespace omb {

template <class T>
void umbraBorderScale(typed_image<float>& out, const typed_image<float>& matte, const typed_image<uint8_t>& penumbra,
                      const typed_image<uint8_t>& umbra, const typed_image<uint8_t>& light,
                      const typed_image<uint8_t>& excluded, const typed_image<T>& inpainted,
                      const typed_image<T>& orig, UVAtlasMaps& maps)
{
    const uint64_t w = orig.width(), h = orig.height();
    const typed_image<float> positions = maps.positionMap(w, h);
    const typed_image<int32_t> teleport = maps.teleportMap(w, h);
    const ChartPoints& points = maps.chartPoints(w, h);
    std::vector<vector2<int>> list;
    list.reserve(10);
    for (const auto& p : points) {
        const auto x = static_cast<uint64_t>(p.x), y = static_cast<uint64_t>(p.y);
        if (umbra.at(x, y) == 0 || excluded.at(x, y) != 0) continue;
        collectValidNeighbours(list, p, positions, teleport, 8);
        for (const auto& q : list) {
            const auto qx = static_cast<uint64_t>(q.x), qy = static_cast<uint64_t>(q.y);
            if (excluded.at(qx, qy) != 0) continue;
            if (penumbra.at(qx, qy) == 0 && light.at(qx, qy) == 0) continue;
            const vector3<float> s =
                shadowScale(pixelColour255(orig, x, y), pixelColour255(inpainted, qx, qy), matte.at(x, y));
            float* o = &out.at(x, y);
            o[0] = s.x;
            o[1] = s.y;
            o[2] = s.z;
            break;
        }
    }
}

any_image obtainScaleStrip(const any_image& orig, const any_image& inpainted, const typed_image<float>& matte,
                           const typed_image<uint8_t>& umbra, const typed_image<uint8_t>& penumbra,
                           const typed_image<uint8_t>& light, const typed_image<uint8_t>& excluded,
                           UVAtlasMaps& maps)
{
    if (orig.empty()) throw std::runtime_error("Empty image");
    return dispatchPixelType(orig.dataType(), [&](auto tag) -> any_image {
        using T = typename decltype(tag)::type;
        const typed_image<T> lit(inpainted);
        const typed_image<T> observed(orig);
        typed_image<float> out(orig.width(), orig.height(), 3);
        out.setZero(useTeamFor(out));
        healHardEdges<T>(out, matte, penumbra, lit, observed, maps);
        scaleStripEdges<T>(out, matte, penumbra, umbra, light, lit, observed, maps);
        umbraBorderScale<T>(out, matte, penumbra, umbra, light, excluded, lit, observed, maps);
        return out;
    });
}

#define OMB_INSTANTIATE_SCALE_STRIP(T)                                                                                 \
    template void umbraBorderScale<T>(typed_image<float>&, const typed_image<float>&, const typed_image<uint8_t>&,    \
                                      const typed_image<uint8_t>&, const typed_image<uint8_t>&,                        \
                                      const typed_image<uint8_t>&, const typed_image<T>&, const typed_image<T>&,       \
                                      UVAtlasMaps&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_SCALE_STRIP)
#undef OMB_INSTANTIATE_SCALE_STRIP

} // namespace omb
