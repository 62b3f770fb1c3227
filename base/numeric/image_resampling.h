#pragma once
// Resamplers of raw interleaved 8-bit pixel buffers (strides in bytes).

#include <cstdint>

namespace omb {

// Bicubic resize with the Catmull-Rom kernel (a = -0.5) in double precision:
// destination row j samples source row position (j + 0.5) * srcHeight /
// dstHeight - 0.5 (truncated toward zero, the fraction may be negative at the
// first rows of an enlargement), taps clamped to the image, columns alike;
// column weights inside, row weights outside; the total truncated toward zero
// and limited to [0, 255]. Does nothing for an empty source or a zero
// destination height.
void resizeBicubicU8(const uint8_t* src, uint64_t srcStride, uint64_t srcWidth, uint64_t srcHeight, uint8_t* dst,
                     uint64_t dstStride, uint64_t dstWidth, uint64_t dstHeight, uint64_t channels);

} // namespace omb
