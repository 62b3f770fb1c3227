#pragma once
// The maximum filter of a texture image laid out in a UV atlas: in one pass
// every chart texel takes, channel by channel, the largest value among its
// page neighbours that are chart texels and its teleport partner across a
// seam. The texel itself takes no part and the maximum starts at 0, so no
// result is below 0 and a NaN never wins; texels between charts are 0 in
// the result of one or more passes. Repeated passes grow a region by one
// ring of texels per pass, across seams as within charts.

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

class UVAtlasMaps;

// One pass from source into dst at the chart texels of the source's size;
// other texels of dst keep their values. std::runtime_error
// "maxFilterIteration : src and dst channels differ" before anything is
// written.
template <class T>
void maxFilterIteration(typed_image<T>& dst, const typed_image<T>& source, UVAtlasMaps& maps);

// passes passes; 0 or fewer return the source itself (shared pixels), more
// a new image with the source's roles.
template <class T>
typed_image<T> maxFilterIterations(const typed_image<T>& source, UVAtlasMaps& maps, int32_t passes);
// Over any type: empty_image for an image without samples, "Unsupported data
// type: <name>" for a code outside 1 to 11.
any_image maxFilterIterations(const any_image& source, UVAtlasMaps& maps, int32_t passes);

#define OMB_EXTERN_MAX_FILTER(T)                                                                                       \
    extern template void maxFilterIteration<T>(typed_image<T>&, const typed_image<T>&, UVAtlasMaps&);                 \
    extern template typed_image<T> maxFilterIterations<T>(const typed_image<T>&, UVAtlasMaps&, int32_t);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_MAX_FILTER)
#undef OMB_EXTERN_MAX_FILTER

} // namespace omb
