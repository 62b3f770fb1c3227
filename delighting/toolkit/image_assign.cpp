#include "delighting/toolkit/image_assign.h"

#include <cstring>
#include <stdexcept>

#include "delighting/atlas/atlas_parallel.h"
#include "delighting/atlas/atlas_resample.h"

namespace omb {

template <class T>
void image_assign(typed_image<T>& destination, const typed_image<T>& source, const typed_image<uint8_t>& mask)
{
    if (source.empty()) throw std::runtime_error("image_assign: Null rhs");
    if (destination.empty()) destination.create(source.width(), source.height(), source.channels(), PixelTraits<T>::type);
    if (destination.width() != source.width() || destination.height() != source.height() ||
        destination.channels() != source.channels())
        throw std::runtime_error("image_assign: Different image sizes");
    const bool masked = !mask.empty();
    const uint64_t w = destination.width(), c = destination.channels();
    const auto rows = static_cast<int64_t>(destination.height());
#pragma omp parallel for schedule(static) if (useTeamFor(destination))
    for (int64_t yy = 0; yy < rows; ++yy) {
        const auto y = static_cast<uint64_t>(yy);
        T* out = destination.row(y);
        const T* in = source.row(y);
        if (!masked) {
            std::memcpy(out, in, w * c * sizeof(T));
            continue;
        }
        const uint8_t* m = mask.row(y);
        for (uint64_t x = 0; x < w; ++x)
            if (m[x] != 0) std::memcpy(out + x * c, in + x * c, c * sizeof(T));
    }
}

template <class T>
void image_assign(typed_image<T>& destination, const typed_image<T>& source)
{
    image_assign(destination, source, typed_image<uint8_t>());
}

template <class T>
void image_fill(typed_image<T>& image, T value)
{
    const uint64_t n = image.width() * image.channels();
    const auto rows = static_cast<int64_t>(image.height());
    if (n == 0) return;
#pragma omp parallel for schedule(static) if (useTeamFor(image))
    for (int64_t yy = 0; yy < rows; ++yy) {
        T* out = image.row(static_cast<uint64_t>(yy));
        for (uint64_t i = 0; i < n; ++i) out[i] = value;
    }
}

template <class T>
typed_image<T> image_resample_atlas_typed(const any_image& source, uint64_t width, uint64_t height, UVAtlasMaps& maps)
{
    return typed_image<T>(image_resample_atlas(source, width, height, maps));
}

#define OMB_INSTANTIATE_IMAGE_ASSIGN(T)                                                                                \
    template void image_assign<T>(typed_image<T>&, const typed_image<T>&, const typed_image<uint8_t>&);               \
    template void image_assign<T>(typed_image<T>&, const typed_image<T>&);                                            \
    template void image_fill<T>(typed_image<T>&, T);                                                                   \
    template typed_image<T> image_resample_atlas_typed<T>(const any_image&, uint64_t, uint64_t, UVAtlasMaps&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_IMAGE_ASSIGN)
#undef OMB_INSTANTIATE_IMAGE_ASSIGN

} // namespace omb
