#pragma once
// Conversion of images between the eleven data types and between channel
// layouts. Channels are matched by role (see ChannelMapping); values are
// rescaled between the value ranges of the two types (image_convert,
// image_convert_into) or converted plainly with saturation
// (image_convert_plain); see convertSample for the rules. Rows are converted
// in parallel while the thread's parallelism switch is on.
//
// Results never share pixels with their source: a conversion to the source's
// own type and layout returns a copy, so a caller may write into the result
// without touching, say, the texture page it came from.

#include "image/conversions/channel_mapping.h"
#include "image/typed_image.h"

namespace omb {

// A new image of the source's width and height with the requested data type
// and layout (its count and roles 1 to 7, roles not below the count cleared),
// origin (0, 0) when pixels are converted. An empty source gives the default
// image (no code is examined then). Throws "Unsupported data type: undefined"
// for code 0 and "Incorrect data type (<code>)" for codes outside 0 to 11.
any_image image_convert(const any_image& source, const ChannelLayout& layout, DataType type);
// The same with plain conversion (uint8 255 becomes float32 255.0).
any_image image_convert_plain(const any_image& source, const ChannelLayout& layout, DataType type);
// Converts (rescaling) into an existing destination, keeping its type,
// channel count, roles and origin; the destination is first re-created at the
// source's width and height when they differ ("Invalid data type" for a
// destination without a type). An empty source empties the destination (a
// typed one keeps its code). Same type and layout: the destination becomes a
// copy of the source with its own pixels, the source's roles and origin.
void image_convert_into(const any_image& source, any_image& destination);

// An opaque alpha channel (full value of the type) behind the other channels,
// through image_convert; an image that already has alpha is copied.
any_image image_add_alpha(const any_image& image);
// The image without its alpha channel (roles above it move down); an image
// without alpha is copied.
any_image image_remove_alpha(const any_image& image);

// Per-target steps and the typed conversion of one pair of types.
template <class T>
typed_image<T> image_convert_to(const any_image& source, const ChannelLayout& layout, bool rescale);
template <class T>
void image_convert_into(const any_image& source, typed_image<T>& destination, bool rescale);
// Converts the source's pixels into the destination object, which must have
// the source's width and height (else assertion_error 27865788 for the width,
// 27865789 for the height, before anything is written) and its own pixels for
// its channel count. When both have one type and equal layouts (count and
// seven roles) the destination becomes a deep copy of the source instead,
// whatever its size.
template <class S, class T>
void image_convert_typed(const typed_image<S>& source, typed_image<T>& destination, bool rescale);

#define OMB_EXTERN_CONVERT_TYPED_FROM(S, T)                                                                            \
    extern template void image_convert_typed<S, T>(const typed_image<S>&, typed_image<T>&, bool);
#define OMB_EXTERN_CONVERT_TO(T)                                                                                       \
    extern template typed_image<T> image_convert_to<T>(const any_image&, const ChannelLayout&, bool);                 \
    extern template void image_convert_into<T>(const any_image&, typed_image<T>&, bool);                              \
    OMB_EXTERN_CONVERT_TYPED_FROM(int8_t, T)                                                                           \
    OMB_EXTERN_CONVERT_TYPED_FROM(uint8_t, T)                                                                          \
    OMB_EXTERN_CONVERT_TYPED_FROM(int16_t, T)                                                                          \
    OMB_EXTERN_CONVERT_TYPED_FROM(uint16_t, T)                                                                         \
    OMB_EXTERN_CONVERT_TYPED_FROM(int32_t, T)                                                                          \
    OMB_EXTERN_CONVERT_TYPED_FROM(uint32_t, T)                                                                         \
    OMB_EXTERN_CONVERT_TYPED_FROM(float, T)                                                                            \
    OMB_EXTERN_CONVERT_TYPED_FROM(double, T)                                                                           \
    OMB_EXTERN_CONVERT_TYPED_FROM(half, T)                                                                             \
    OMB_EXTERN_CONVERT_TYPED_FROM(int64_t, T)                                                                          \
    OMB_EXTERN_CONVERT_TYPED_FROM(uint64_t, T)
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_CONVERT_TO)
#undef OMB_EXTERN_CONVERT_TO
#undef OMB_EXTERN_CONVERT_TYPED_FROM

} // namespace omb
