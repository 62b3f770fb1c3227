#pragma once
// Sample-wise arithmetic on float16 images: each operation widens both
// samples to float, computes in float and rounds to the nearest float16
// (ties to even; beyond +-65504 infinity). Nothing is guarded: division by
// zero gives infinities, 0 / 0 NaN. The _explicit forms change their first
// image in place after checking that width, height and channel count agree
// (std::runtime_error "<operation>: Different image sizes" otherwise,
// nothing written); the other forms work on a deep copy of the first image.
// Every image is addressed through its own row length. Rows run on the
// thread team.
//
// The float32 forms of these operations and the masked fill of every type
// (image_fill_value) are in image/conversions/float_arithmetic.h, the
// split of an image into its channels in image/conversions/channel_split.h.

#include <vector>

#include "image/conversions/channel_split.h"
#include "image/conversions/float_arithmetic.h"
#include "image/typed_image.h"

namespace omb {

void image_add_explicit(typed_image<half>& dst, const typed_image<half>& src);
void image_multiply_explicit(typed_image<half>& dst, const typed_image<half>& src);
void image_divide_explicit(typed_image<half>& dst, const typed_image<half>& src);
void image_add_scalar_explicit(typed_image<half>& dst, half value);

typed_image<half> image_add(const typed_image<half>& a, const typed_image<half>& b);
typed_image<half> image_subtract(const typed_image<half>& a, const typed_image<half>& b);
typed_image<half> image_multiply(const typed_image<half>& a, const typed_image<half>& b);
typed_image<half> image_divide(const typed_image<half>& a, const typed_image<half>& b);
typed_image<half> image_add_scalar(const typed_image<half>& a, half value);

// uint8 of the image's size and channels: 255 where the sample equals the
// value as floats (-0 equals +0, NaN equals nothing), else 0.
typed_image<uint8_t> image_equal_mask(const typed_image<half>& image, half value);
// The per-pixel mean of single-channel images of the first one's size: the
// sum in sequence order, then divided by the count, each step rounded to
// float16. An empty sequence gives an empty image.
typed_image<half> image_mean_channels(const std::vector<typed_image<half>>& channels);
// dst <- dst - src.
template <>
void image_subtract_explicit<half>(typed_image<half>& dst, const typed_image<half>& src);
} // namespace omb
