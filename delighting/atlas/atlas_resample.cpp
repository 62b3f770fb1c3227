#include "delighting/atlas/atlas_resample.h"

#include <cstring>

#include "base/errors.h"
#include "delighting/atlas/atlas_parallel.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "image/detail/dispatch.h"

namespace omb {

template <class T>
typed_image<T> image_resample_atlas(const typed_image<T>& source, const typed_image<float>& sourcePositions,
                                    const typed_image<float>& targetPositions, const typed_image<int32_t>& nn)
{
    const uint64_t w = targetPositions.width(), h = targetPositions.height();
    if (w == sourcePositions.width() && h == sourcePositions.height()) return typed_image<T>(source.clone());

    const uint64_t channels = source.channels();
    typed_image<T> result(w, h, channels);
    result.setChannelLayout(source.channelLayout());
    result.setZero(useTeamFor(result));
    const uint64_t ws = sourcePositions.width();
    const uint64_t pixelBytes = channels * sizeof(T);
    const auto rows = static_cast<int64_t>(h);
#pragma omp parallel for schedule(static) if (useTeamFor(result))
    for (int64_t yy = 0; yy < rows; ++yy) {
        const auto y = static_cast<uint64_t>(yy);
        const float* pos = targetPositions.row(y);
        const int32_t* near = nn.row(y);
        T* out = result.row(y);
        for (uint64_t x = 0; x < w; ++x) {
            if (pos[x * 4 + 3] != 1.0f) continue;
            const int32_t t = near[x];
            if (t < 0) continue;
            const auto index = static_cast<uint64_t>(t);
            std::memcpy(out + x * channels, &source.at(index % ws, index / ws), pixelBytes);
        }
    }
    return result;
}

any_image image_resample_atlas_with_maps(const any_image& source, const typed_image<float>& sourcePositions,
                                         const typed_image<float>& targetPositions, const typed_image<int32_t>& nn)
{
    if (source.empty()) throw empty_image();
    return dispatchPixelType(source.dataType(), [&](auto tag) -> any_image {
        using T = typename decltype(tag)::type;
        return image_resample_atlas<T>(typed_image<T>(source), sourcePositions, targetPositions, nn);
    });
}

any_image image_resample_atlas(const any_image& source, uint64_t width, uint64_t height, UVAtlasMaps& maps)
{
    if (source.empty()) throw empty_image();
    if (width == source.width() && height == source.height()) {
        return dispatchPixelType(source.dataType(), [&](auto tag) -> any_image {
            using T = typename decltype(tag)::type;
            return typed_image<T>(source.clone());
        });
    }
    const typed_image<float> from = maps.positionMap(source.width(), source.height());
    const typed_image<float> to = maps.positionMap(width, height);
    const typed_image<int32_t> nn = maps.nnMap(from, to);
    return image_resample_atlas_with_maps(source, from, to, nn);
}

#define OMB_INSTANTIATE_RESAMPLE_ATLAS(T)                                                                              \
    template typed_image<T> image_resample_atlas<T>(const typed_image<T>&, const typed_image<float>&,                 \
                                                    const typed_image<float>&, const typed_image<int32_t>&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_RESAMPLE_ATLAS)
#undef OMB_INSTANTIATE_RESAMPLE_ATLAS

} // namespace omb
