#pragma once
// Copying typed images in place, through a mask or as deep copies, filling
// them with one value, and atlas-aware resampling handed back typed. Samples
// move bit for bit; rows run on the thread team.

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

class UVAtlasMaps;

// Copies the source's samples into the destination's pixels where the mask
// (uint8, one byte per texel at the destination's coordinates) is non-zero,
// or everywhere when the mask has no samples; images sharing the
// destination's pixels see the change. A destination without samples is
// first given pixels of its own at the source's size (a deep copy; its roles
// stay). Throws std::runtime_error "image_assign: Null rhs" for a source
// without samples and "image_assign: Different image sizes" when width,
// height or channel count differ; the destination is then unchanged.
template <class T>
void image_assign(typed_image<T>& destination, const typed_image<T>& source, const typed_image<uint8_t>& mask);
template <class T>
void image_assign(typed_image<T>& destination, const typed_image<T>& source);

// Every sample (width x channels of each row) becomes value.
template <class T>
void image_fill(typed_image<T>& image, T value);

// image_resample_atlas viewed as T (std::bad_cast when the source is not T).
template <class T>
typed_image<T> image_resample_atlas_typed(const any_image& source, uint64_t width, uint64_t height,
                                          UVAtlasMaps& maps);

#define OMB_EXTERN_IMAGE_ASSIGN(T)                                                                                     \
    extern template void image_assign<T>(typed_image<T>&, const typed_image<T>&, const typed_image<uint8_t>&);        \
    extern template void image_assign<T>(typed_image<T>&, const typed_image<T>&);                                     \
    extern template void image_fill<T>(typed_image<T>&, T);                                                            \
    extern template typed_image<T> image_resample_atlas_typed<T>(const any_image&, uint64_t, uint64_t, UVAtlasMaps&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_IMAGE_ASSIGN)
#undef OMB_EXTERN_IMAGE_ASSIGN

} // namespace omb
