#pragma once
// The shading scale of the shadow removal and its measurement along the
// hard edges of a shadow matte. A scale is, per colour channel, the factor by
// which the shadow darkens the lit colour; (0, 0, 0) marks a rejected
// measurement everywhere it is read.

#include <cstdint>

#include "base/geom/vector.h"
#include "image/typed_image.h"

namespace omb {

class UVAtlasMaps;

// The scale of an observed colour o over a lit colour l (0 to 255 scale) at
// matte value a (0 lit, 1 full shadow): per channel
// (o / (l + 1e-6) - (1 - a)) / (a + 1e-6), clamped into [0.05, 20]; (0, 0, 0)
// when a clamped channel is above 1 (a shadow never brightens) or when a
// channel is not finite (a NaN colour or matte is a missing measurement).
vector3<float> shadowScale(const vector3<float>& observed, const vector3<float>& lit, float matte);

// A sample on the 0 to 255 scale: divided by the type's largest value as a
// float (1 for the floating types) and multiplied by 255, in float.
template <class T>
float sampleTo255(T s);
// Channels 0, 1 and 2 of the pixel on the 0 to 255 scale.
template <class T>
vector3<float> pixelColour255(const typed_image<T>& image, uint64_t x, uint64_t y);

// The size factor of the scale strip: max(1, min(width, height) / 2048).
int32_t scaleStripSizeFactor(uint64_t width, uint64_t height);

// Measures the scale on the hard edges of the matte inside the penumbra
// (Canny edges of the matte smoothed with radius 4, away from the space
// between charts), grows the measured set in up to f + 1 rings across the
// penumbra and smooths each ring's scales among their nearest neighbours of
// the same ring; writes out (float, three channels) at the healed texels.
// Nothing is written when no edge texel gives a scale. Rings stop at the
// first that finds no new penumbra texel; std::runtime_error "No new pixels
// added" only when that is the first ring.
template <class T>
void healHardEdges(typed_image<float>& out, const typed_image<float>& matte, const typed_image<uint8_t>& penumbra,
                   const typed_image<T>& lit, const typed_image<T>& observed, UVAtlasMaps& maps);

#define OMB_EXTERN_HARD_EDGES(T)                                                                                       \
    extern template float sampleTo255<T>(T);                                                                           \
    extern template vector3<float> pixelColour255<T>(const typed_image<T>&, uint64_t, uint64_t);                      \
    extern template void healHardEdges<T>(typed_image<float>&, const typed_image<float>&,                             \
                                          const typed_image<uint8_t>&, const typed_image<T>&, const typed_image<T>&,   \
                                          UVAtlasMaps&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_HARD_EDGES)
#undef OMB_EXTERN_HARD_EDGES

} // namespace omb
