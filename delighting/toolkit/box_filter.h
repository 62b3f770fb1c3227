#pragma once
// The 3x3 box filter of a texture image laid out in a UV atlas: a chart
// texel takes the plain mean of itself, its page neighbours that are chart
// texels and its teleport partner across a seam (a texel listed twice counts
// twice); texels between charts take no part and are 0 in the result.
// Means are summed in double and stored back clamped to the type's range,
// integers truncated toward zero. Every pass reads only the previous pass.

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

class UVAtlasMaps;

// One pass from source into dst at every chart texel whose mask byte is
// non-zero (every chart texel for a mask without samples); neighbours whose
// mask byte is 0 do not count. Other texels of dst keep their values. Throws
// std::runtime_error "box3x3Iteration : src and dst channels differ" before
// writing anything.
template <class T>
void box3x3Iteration(typed_image<T>& dst, const typed_image<T>& source, UVAtlasMaps& maps,
                     const typed_image<uint8_t>& mask);

// passes passes on a copy of the source; 0 passes return the source itself
// (shared pixels). Prints "box3x3Iterations: initialized in ", "iterated in "
// and "copied in " lines with seconds.
template <class T>
typed_image<T> box3x3Iterations(const typed_image<T>& source, UVAtlasMaps& maps, uint64_t passes,
                                 const typed_image<uint8_t>& mask);

// One pass on an image of any type; empty_image for an image without
// samples, "Unsupported data type: <name>" for a code outside 1 to 11.
any_image box3x3Once(const any_image& source, UVAtlasMaps& maps, const typed_image<uint8_t>& mask);

#define OMB_EXTERN_BOX_FILTER(T)                                                                                       \
    extern template void box3x3Iteration<T>(typed_image<T>&, const typed_image<T>&, UVAtlasMaps&,                     \
                                            const typed_image<uint8_t>&);                                              \
    extern template typed_image<T> box3x3Iterations<T>(const typed_image<T>&, UVAtlasMaps&, uint64_t,                 \
                                                       const typed_image<uint8_t>&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_BOX_FILTER)
#undef OMB_EXTERN_BOX_FILTER

} // namespace omb
