#pragma once
// The scale strip of the shadow removal: a three-channel float image of the
// page holding a shading scale where one could be measured and 0 elsewhere,
// filled in three steps: hard-edge healing along the hard edges of the matte,
// scattered samples across the penumbra, and the umbra border, where umbra
// texels are compared with a lit or penumbra neighbour. Masks are uint8, one
// channel, a texel belonging to one when its byte is non-zero; every image
// has orig's width and height.

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

class UVAtlasMaps;

// std::runtime_error "Empty image" for an orig without samples,
// std::bad_cast when inpainted carries another type, "Unsupported data type:
// <name>" for a code outside 1 to 11; the failures of the three steps pass
// through.
any_image obtainScaleStrip(const any_image& orig, const any_image& inpainted, const typed_image<float>& matte,
                           const typed_image<uint8_t>& umbra, const typed_image<uint8_t>& penumbra,
                           const typed_image<uint8_t>& light, const typed_image<uint8_t>& excluded,
                           UVAtlasMaps& maps);

// At every umbra chart texel outside the excluded mask: the scale of its own
// observed colour over the lit colour of its first listed neighbour (page
// neighbours, then the teleport partner) that is not excluded and lies in the
// penumbra or the light; written also when rejected.
template <class T>
void umbraBorderScale(typed_image<float>& out, const typed_image<float>& matte, const typed_image<uint8_t>& penumbra,
                      const typed_image<uint8_t>& umbra, const typed_image<uint8_t>& light,
                      const typed_image<uint8_t>& excluded, const typed_image<T>& inpainted,
                      const typed_image<T>& orig, UVAtlasMaps& maps);

#define OMB_EXTERN_SCALE_STRIP(T)                                                                                      \
    extern template void umbraBorderScale<T>(typed_image<float>&, const typed_image<float>&,                          \
                                             const typed_image<uint8_t>&, const typed_image<uint8_t>&,                 \
                                             const typed_image<uint8_t>&, const typed_image<uint8_t>&,                 \
                                             const typed_image<T>&, const typed_image<T>&, UVAtlasMaps&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_SCALE_STRIP)
#undef OMB_EXTERN_SCALE_STRIP

} // namespace omb
