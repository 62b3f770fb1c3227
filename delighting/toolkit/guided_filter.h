#pragma once
// The fast guided filter over a UV atlas: a target image is smoothed so
// that its edges follow those of a guide image. The linear coefficients are
// computed on a grid subsampled by 1, 2 or 4 (4 once the radius and the
// guide's smaller side are at least 16, 2 once both are at least 8) with box
// means from the multilevel box filter and changes of size by atlas-aware
// resampling, then brought back and applied to the full-resolution guide.
//
// Whatever the input types, the statistics are computed on float32 images
// (float16 would overflow in the guide's square above 256 and is too coarse
// for the variance against a small regularisation); inputs are converted
// with their value ranges rescaled (uint8 255 becomes 1.0).

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

class UVAtlasMaps;

// The target filtered with the guide: the guide's width and height, the
// target's type, channel count and roles. Channel k of the target follows
// channel k of the guide; a one-channel target follows the mean of the
// guide's channels. std::runtime_error "Empty image" for a target without
// samples, "Unsupported data type: <name>" for a target code outside 1 to
// 11, "unsupported input: target cn = <n>, guide cn = <m>" for other channel
// counts. Prints "  gf self: ", "  gf gb: ", "  gf convert : " and
// "gf finished in " lines with seconds.
any_image guidedFilter(const any_image& guide, const any_image& target, UVAtlasMaps& maps, int32_t radius,
                       float epsilon);
template <class T>
typed_image<T> guidedFilter(const any_image& guide, const typed_image<T>& target, UVAtlasMaps& maps, int32_t radius,
                            float epsilon);

// The core on float32 images of equal channel counts: a W x H result, W x H
// the guide's size.
typed_image<float> guidedFilterFloat(const typed_image<float>& guide, const typed_image<float>& target,
                                     UVAtlasMaps& maps, int32_t radius, float epsilon);

// The subsampling factor for a radius on a guide of width x height.
int32_t guidedFilterSubsampling(int32_t radius, uint64_t width, uint64_t height);

#define OMB_EXTERN_GUIDED_FILTER(T)                                                                                    \
    extern template typed_image<T> guidedFilter<T>(const any_image&, const typed_image<T>&, UVAtlasMaps&, int32_t,    \
                                                   float);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_GUIDED_FILTER)
#undef OMB_EXTERN_GUIDED_FILTER

} // namespace omb
