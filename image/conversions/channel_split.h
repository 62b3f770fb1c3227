#pragma once
// Moving between a multi-channel image and a list of single-channel images of
// one sample type (uint8, float16 and float32), so that colour channels can be
// processed one at a time. The results own their pixels; the list images
// carry no channel roles.

#include <cstdint>
#include <vector>

#include "image/typed_image.h"

namespace omb {

// One single-channel image per channel of the source, in channel order; a
// source without channels gives an empty list.
template <class T>
std::vector<typed_image<T>> image_split_channels(const typed_image<T>& image);

// One image whose channel k is list image k. An empty list gives an empty
// image. Every list image must have one channel and the first one's width and
// height, else image_size_mismatch is thrown before anything is allocated.
template <class T>
typed_image<T> image_join_channels(const std::vector<typed_image<T>>& channels);

// The source's channels repeated `times` times (c0, c1, ..., c0, c1, ...); a
// count of 0 or less gives an empty image.
template <class T>
typed_image<T> image_repeat_channels(const typed_image<T>& image, int32_t times);

#define OMB_EXTERN_CHANNEL_SPLIT(T)                                                                                    \
    extern template std::vector<typed_image<T>> image_split_channels<T>(const typed_image<T>&);                       \
    extern template typed_image<T> image_join_channels<T>(const std::vector<typed_image<T>>&);                        \
    extern template typed_image<T> image_repeat_channels<T>(const typed_image<T>&, int32_t);
OMB_EXTERN_CHANNEL_SPLIT(uint8_t)
OMB_EXTERN_CHANNEL_SPLIT(float)
OMB_EXTERN_CHANNEL_SPLIT(half)
#undef OMB_EXTERN_CHANNEL_SPLIT

} // namespace omb
