#pragma once
// Bulk float-to-half conversion with the processor's conversion instructions
// (round to nearest, ties to even, as Imath's half does; a signalling NaN
// comes out quiet).

#include <cstdint>

#include "image/pixel_types.h"

namespace omb::detail {

// Converts n floats; false (nothing written) when the processor cannot, so
// that the caller converts sample by sample.
bool floatsToHalfRow(const float* src, half* dst, uint64_t n);

} // namespace omb::detail
