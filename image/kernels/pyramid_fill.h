#pragma once
// Filling the empty pixels of an image in place with values spread from the
// pixels around them that carry weight (push-pull): the image is halved level
// by level with weighted 2x2 means down to one pixel, and on the way back up
// every empty pixel takes the renormalised bilinear value of the filled
// coarser level. Pixels with weight never change. Every type is served;
// integer results truncate toward zero.

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

// The weight of a pixel is its last channel (an empty pixel has 0; for
// floating types -0.0 is empty, NaN is not); the other channels are filled and
// filled pixels keep weight 0. An empty or 1x1 image is left alone.
template <class T>
void image_fill_alpha_pyramid(typed_image<T>& image);

// The weight of a pixel is the sample of a one-channel uint8 mask of the
// image's width and height (else image_size_mismatch, nothing changed); all
// channels are filled and the mask is only read.
template <class T>
void image_fill_mask_pyramid(typed_image<T>& image, const typed_image<uint8_t>& mask);

// Through the data-type code; an empty image is left alone; codes outside 1
// to 11 throw "Unsupported data type: <name>".
void image_fill_alpha_pyramid(any_image& image);
void image_fill_mask_pyramid(any_image& image, const typed_image<uint8_t>& mask);

#define OMB_EXTERN_PYRAMID_FILL(T)                                                                                     \
    extern template void image_fill_alpha_pyramid<T>(typed_image<T>&);                                               \
    extern template void image_fill_mask_pyramid<T>(typed_image<T>&, const typed_image<uint8_t>&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_PYRAMID_FILL)
#undef OMB_EXTERN_PYRAMID_FILL

} // namespace omb
