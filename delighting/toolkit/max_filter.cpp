#include "delighting/toolkit/max_filter.h"

#include <stdexcept>
#include <vector>

#include "base/errors.h"
#include "base/failure.h"
#include "delighting/atlas/atlas_parallel.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "delighting/atlas/valid_neighbours.h"
#include "image/detail/dispatch.h"

namespace omb {

template <class T>
void maxFilterIteration(typed_image<T>& dst, const typed_image<T>& source, UVAtlasMaps& maps)
{
    if (dst.channels() != source.channels())
        throw std::runtime_error("maxFilterIteration : src and dst channels differ");
    const uint64_t w = source.width(), h = source.height();
    const ChartPoints& points = maps.chartPoints(w, h);
    const typed_image<float> positions = maps.positionMap(w, h);
    const typed_image<int32_t> teleport = maps.teleportMap(w, h);
    const uint64_t channels = source.channels();

    forEachChartTexel(points, 8 * channels, neighbourScratch(),
                      [&](const vector2<int>& p, std::vector<vector2<int>>& list) {
                          collectValidNeighbours(list, p, positions, teleport, 8);
                          T* out = &dst.at(static_cast<uint64_t>(p.x), static_cast<uint64_t>(p.y));
                          for (uint64_t c = 0; c < channels; ++c) {
                              T m = T(0);
                              for (const auto& r : list) {
                                  const T v = source.at(static_cast<uint64_t>(r.x), static_cast<uint64_t>(r.y), c);
                                  if (v > m) m = v;
                              }
                              out[c] = m;
                          }
                      });
}

template <class T>
typed_image<T> maxFilterIterations(const typed_image<T>& source, UVAtlasMaps& maps, int32_t passes)
{
    typed_image<T> result = source;
    if (passes <= 0) return result;
    typed_image<T> scratch(source.clone());
    scratch.setZero(useTeamFor(scratch));
    for (int32_t k = 0; k < passes; ++k) {
        maxFilterIteration(scratch, result, maps);
        result = typed_image<T>(scratch.clone());
    }
    return result;
}

any_image maxFilterIterations(const any_image& source, UVAtlasMaps& maps, int32_t passes)
{
    if (source.empty()) throw empty_image();
    return dispatchPixelType(source.dataType(), [&](auto tag) -> any_image {
        using T = typename decltype(tag)::type;
        return maxFilterIterations<T>(typed_image<T>(source), maps, passes);
    });
}

#define OMB_INSTANTIATE_MAX_FILTER(T)                                                                                  \
    template void maxFilterIteration<T>(typed_image<T>&, const typed_image<T>&, UVAtlasMaps&);                        \
    template typed_image<T> maxFilterIterations<T>(const typed_image<T>&, UVAtlasMaps&, int32_t);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_MAX_FILTER)
#undef OMB_INSTANTIATE_MAX_FILTER

} // namespace omb
