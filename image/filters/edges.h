#pragma once
// Derivative images and edge maps.

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

// The 3x3 Sobel derivative in one direction, edges replicated, every channel
// on its own: 0 grows to the right, 1 downwards, 2 towards the upper right, 3
// towards the lower right. int8 and uint8 give int16, int16 and uint16 give
// int32 (exact), float32 and float64 keep their type; other types throw
// "Unsupported data type: <name>" before allocating. The result has the
// source's size, roles and origin; a source without samples gives a result of
// the same sizes without samples. Directions outside 0 to 3 throw
// std::invalid_argument.
any_image image_sobel(const any_image& source, int direction);

// Canny edges of a single-channel image: Sobel derivatives, L1 gradient
// magnitude, non-maximum suppression along the gradient direction and
// hysteresis between the two thresholds (exchanged when low > high; compared
// strictly). Writes 255 on edge pixels and 0 elsewhere into width samples of
// each result row. Strides count samples.
void image_canny(const float* src, uint64_t srcStride, uint8_t* dst, uint64_t dstStride, uint64_t width,
                 uint64_t height, float low, float high);
void image_canny(const uint8_t* src, uint64_t srcStride, uint8_t* dst, uint64_t dstStride, uint64_t width,
                 uint64_t height, int low, int high);

} // namespace omb
