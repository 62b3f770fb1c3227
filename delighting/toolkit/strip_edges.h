#pragma once
// Scattered scale samples across the penumbra: a texel is more likely to be
// sampled where the smoothed matte changes much within a few texels, and a
// sampled texel gets the shading scale of its own observed and lit colours.
// The draws come from a xorshift generator started at 1 on every call, so
// the samples depend only on the inputs.

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

class UVAtlasMaps;

// The spread of the matte smoothed with radius 9 f over f atlas-aware steps
// (page neighbours within charts and teleport partners): the largest minus
// the smallest value reachable; 0 off the charts. std::runtime_error
// "Invalid number of channels" unless the matte has one channel.
typed_image<float> stripEdgesImage(typed_image<float> matte, UVAtlasMaps& maps);

// 1.0 when the texel is taken, else 0.0: with c = f^2, chances of 1/(2c),
// 1/(4c), 1/(8c) for spreads above 0.2, 0.1 and 0.05, and 1/(10c) for every
// texel; each test reached makes one draw from state.
float acceptStripSample(const typed_image<float>& edges, uint64_t x, uint64_t y, uint64_t& state);

// Writes the scale of every sampled penumbra chart texel whose out value is
// still (0, 0, 0) (rejected scales write (0, 0, 0)).
template <class T>
void scaleStripEdges(typed_image<float>& out, const typed_image<float>& matte, const typed_image<uint8_t>& penumbra,
                     const typed_image<uint8_t>& umbra, const typed_image<uint8_t>& light, const typed_image<T>& lit,
                     const typed_image<T>& observed, UVAtlasMaps& maps);

#define OMB_EXTERN_STRIP_EDGES(T)                                                                                      \
    extern template void scaleStripEdges<T>(typed_image<float>&, const typed_image<float>&,                           \
                                            const typed_image<uint8_t>&, const typed_image<uint8_t>&,                  \
                                            const typed_image<uint8_t>&, const typed_image<T>&,                        \
                                            const typed_image<T>&, UVAtlasMaps&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_STRIP_EDGES)
#undef OMB_EXTERN_STRIP_EDGES

} // namespace omb
