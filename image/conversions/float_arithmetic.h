#pragma once
// Per-sample arithmetic, comparisons and masks on float images and byte masks,
// the working set of the de-lighting stages. Float results follow IEEE single
// precision (division by zero gives infinities, nothing saturates); masks hold
// 0 and 255 (any non-zero input sample counts as on).
//
// Operations ending in _explicit change their first image in place; the forms
// without the ending return a new image (a copy of the first operand with the
// in-place step applied). Two-image operations need equal width, height and
// channel count and throw std::runtime_error "<operation>_explicit: Different
// image sizes" (or "image_and: ...", "image_or: ...", "image_fill_value: ...")
// before touching anything.
//
// Not to be confused with the saturating family of every sample type in
// omb::saturating (image/arithmetic.h), which shares three names.

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

void image_add_value_explicit(typed_image<float>& image, float v);
typed_image<float> image_add_value(const typed_image<float>& a, float v);
void image_multiply_value_explicit(typed_image<float>& image, float v);
typed_image<float> image_multiply_value(const typed_image<float>& a, float v);

// a <- a - b.
template <class T>
void image_subtract_explicit(typed_image<T>& a, const typed_image<T>& b);
typed_image<float> image_subtract(const typed_image<float>& a, const typed_image<float>& b);
// a <- b * a.
void image_multiply_explicit(typed_image<float>& a, const typed_image<float>& b);
typed_image<float> image_multiply(const typed_image<float>& a, const typed_image<float>& b);
// a <- a / b.
void image_divide_explicit(typed_image<float>& a, const typed_image<float>& b);
typed_image<float> image_divide(const typed_image<float>& a, const typed_image<float>& b);

// Samples above high become high; others below low become low; NaN stays.
void image_clamp(typed_image<float>& image, float low, float high);

// 255 where a > t (strict, ordered: NaN gives 0), else 0.
typed_image<uint8_t> image_threshold(const typed_image<float>& a, float t);
// 255 where a == v (ordered: NaN equals nothing, +0 equals -0), else 0.
typed_image<uint8_t> image_equal_value(const typed_image<float>& a, float v);
typed_image<uint8_t> image_equal_value(const typed_image<uint8_t>& a, uint8_t v);
// 255 where both (either) samples are non-zero, else 0.
typed_image<uint8_t> image_and(const typed_image<uint8_t>& a, const typed_image<uint8_t>& b);
typed_image<uint8_t> image_or(const typed_image<uint8_t>& a, const typed_image<uint8_t>& b);

// Samples whose mask sample is non-zero become value; the mask has the
// image's width, height and channel count.
template <class T>
void image_fill_value(typed_image<T>& image, const typed_image<uint8_t>& mask, T value = T(0));

// One channel: the smallest channel sample of each pixel (NaN skipped; a pixel
// of NaN only, or an image without channels, gives the largest finite float).
typed_image<float> image_channel_min(const typed_image<float>& a);

extern template void image_subtract_explicit<float>(typed_image<float>&, const typed_image<float>&);
extern template void image_fill_value<float>(typed_image<float>&, const typed_image<uint8_t>&, float);
extern template void image_fill_value<uint8_t>(typed_image<uint8_t>&, const typed_image<uint8_t>&, uint8_t);
extern template void image_fill_value<half>(typed_image<half>&, const typed_image<uint8_t>&, half);
extern template void image_fill_value<int32_t>(typed_image<int32_t>&, const typed_image<uint8_t>&, int32_t);

} // namespace omb
