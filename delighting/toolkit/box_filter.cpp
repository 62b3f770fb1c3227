#include "delighting/toolkit/box_filter.h"

#include <stdexcept>
#include <vector>

#include "base/errors.h"
#include "base/failure.h"
#include "delighting/atlas/atlas_parallel.h"
#include "delighting/atlas/atlas_log.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "delighting/atlas/valid_neighbours.h"
#include "delighting/toolkit/image_assign.h"
#include "delighting/toolkit/sample_mean.h"
#include "image/detail/dispatch.h"

namespace omb {

template <class T>
void box3x3Iteration(typed_image<T>& dst, const typed_image<T>& source, UVAtlasMaps& maps,
                     const typed_image<uint8_t>& mask)
{
    if (dst.channels() != source.channels())
        throw std::runtime_error("box3x3Iteration : src and dst channels differ");
    const uint64_t w = source.width(), h = source.height();
    const ChartPoints& points = maps.chartPoints(w, h);
    const typed_image<float> positions = maps.positionMap(w, h);
    const typed_image<int32_t> teleport = maps.teleportMap(w, h);
    const bool masked = !mask.empty();
    const uint64_t channels = source.channels();
    auto inside = [&](const vector2<int>& t) {
        return !masked || mask.row(static_cast<uint64_t>(t.y))[t.x] != 0;
    };

    struct Scratch {
        std::vector<vector2<int>> list = neighbourScratch();
        std::vector<double> sums;
    };
    Scratch prototype;
    prototype.sums.resize(channels);
    forEachChartTexel(points, 8 * channels, prototype, [&](const vector2<int>& p, Scratch& scratch) {
        if (!inside(p)) return;
        std::vector<vector2<int>>& list = scratch.list;
        double* sums = scratch.sums.data();
        collectValidNeighbours(list, p, positions, teleport, 8);
        list.push_back(p);
        for (uint64_t c = 0; c < channels; ++c) sums[c] = 0.0;
        uint64_t count = 0;
        for (const auto& r : list) {
            if (!inside(r)) continue;
            const T* s = &source.at(static_cast<uint64_t>(r.x), static_cast<uint64_t>(r.y));
            for (uint64_t c = 0; c < channels; ++c) sums[c] += toDouble(s[c]);
            ++count;
        }
        if (count == 0) return;
        T* out = &dst.at(static_cast<uint64_t>(p.x), static_cast<uint64_t>(p.y));
        const double k = static_cast<double>(count);
        for (uint64_t c = 0; c < channels; ++c) out[c] = meanToSample<T>(sums[c] / k);
    });
}

template <class T>
typed_image<T> box3x3Iterations(const typed_image<T>& source, UVAtlasMaps& maps, uint64_t passes,
                                const typed_image<uint8_t>& mask)
{
    if (passes == 0) return source;
    TimedStep setup;
    typed_image<T> working;
    image_assign(working, source);
    typed_image<T> output(source.width(), source.height(), source.channels());
    image_fill(output, T(0));
    setup.close("box3x3Iterations: initialized in ", " sec.");
    double iterated = 0.0, copied = 0.0;
    for (uint64_t k = 0; k < passes; ++k) {
        TimedStep pass;
        box3x3Iteration(output, working, maps, mask);
        iterated += pass.seconds();
        TimedStep copy;
        image_assign(working, output);
        copied += copy.seconds();
    }
    std::cout << "box3x3Iterations: iterated in " << iterated << " sec." << std::endl;
    std::cout << "box3x3Iterations: copied in " << copied << " sec." << std::endl;
    return working;
}

any_image box3x3Once(const any_image& source, UVAtlasMaps& maps, const typed_image<uint8_t>& mask)
{
    if (source.empty()) throw empty_image();
    return dispatchPixelType(source.dataType(), [&](auto tag) -> any_image {
        using T = typename decltype(tag)::type;
        return box3x3Iterations<T>(typed_image<T>(source), maps, 1, mask);
    });
}

#define OMB_INSTANTIATE_BOX_FILTER(T)                                                                                  \
    template void box3x3Iteration<T>(typed_image<T>&, const typed_image<T>&, UVAtlasMaps&,                            \
                                     const typed_image<uint8_t>&);                                                     \
    template typed_image<T> box3x3Iterations<T>(const typed_image<T>&, UVAtlasMaps&, uint64_t,                        \
                                                const typed_image<uint8_t>&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_BOX_FILTER)
#undef OMB_INSTANTIATE_BOX_FILTER

} // namespace omb
