#pragma once
// Mirroring images and rebuilding their channels: flip, merge of two images'
// channels, and selection (extraction, reordering, repetition) of channels.
// New results own contiguous pixels and have origin (0, 0); the sources are
// only read (through their own row lengths, so views work).

#include <cstdint>
#include <vector>

#include "image/typed_image.h"

namespace omb {

// Mirrors columns (horizontal), rows (vertical) or both (a half turn). With
// neither flag the result SHARES the source's pixels and every field (writing
// into it writes into the source); otherwise it is a new image with the
// source's roles. An empty source gives an empty image of T.
template <class T>
typed_image<T> image_flip(const typed_image<T>& image, bool horizontal, bool vertical);
// As above through the data-type code; an empty source gives the default
// image (code 0).
any_image image_flip(const any_image& image, bool horizontal, bool vertical);

// Each pixel holds the first image's channels followed by the second's. Roles
// of the first stay; a role only the second has moves behind the first's
// channels. An empty input or different widths or heights give an empty
// image of T (no error).
template <class T>
typed_image<T> image_merge_channels(const typed_image<T>& first, const typed_image<T>& second);
// As above; inputs of different data types (or an empty one) give the
// default image (code 0).
any_image image_merge_channels(const any_image& first, const any_image& second);

// Channel k of the result is source channel indices[k]; indices may repeat
// and come in any order. A role lands on the last position that names its
// channel. Throws std::runtime_error "Out of range channel index" before
// allocating when an index is not below the channel count. An empty source
// gives an empty image of T (the indices are not examined).
template <class T>
typed_image<T> image_select_channels(const typed_image<T>& image, const std::vector<uint64_t>& indices);
// As above; an empty source gives the default image (code 0).
any_image image_select_channels(const any_image& image, const std::vector<uint64_t>& indices);

#define OMB_EXTERN_CHANNEL_OPS(T)                                                                                      \
    extern template typed_image<T> image_flip<T>(const typed_image<T>&, bool, bool);                                  \
    extern template typed_image<T> image_merge_channels<T>(const typed_image<T>&, const typed_image<T>&);             \
    extern template typed_image<T> image_select_channels<T>(const typed_image<T>&, const std::vector<uint64_t>&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_CHANNEL_OPS)
#undef OMB_EXTERN_CHANNEL_OPS

} // namespace omb
