#pragma once
// The wide blur of the de-lighting toolkit: a box filter of any integer
// radius across the UV atlas, reached through 3x3 box iterations on the
// image and on copies downsized by three (box_levels.h gives the schedule),
// all following chart seams through the atlas maps.

#include <cstdint>
#include <vector>

#include "image/typed_image.h"

namespace omb {

class UVAtlasMaps;

// The entry of every caller. empty_image for an image without samples
// (tested first), "Unsupported data type: <name>" for a code outside 1 to
// 11. Radius 0 returns the image itself; radius -1 throws
// std::runtime_error "Levels empty :\nr = -1". Prints "scheduled <n> levels",
// or for a single level "subdividing level <L>" and "subdivided to <n>
// levels". The result is a new image without channel roles.
any_image multilevelBoxFilter(const any_image& image, UVAtlasMaps& maps, int32_t radius);
template <class T>
typed_image<T> multilevelBoxFilter(const typed_image<T>& image, UVAtlasMaps& maps, int32_t radius);

// Runs a list of levels (any order, entries >= 0; std::invalid_argument
// "Negative box level" otherwise).
template <class T>
typed_image<T> multilevelBoxFilterLevels(const typed_image<T>& image, const std::vector<int32_t>& levels,
                                         UVAtlasMaps& maps);
// The recursion over a sorted list from cursor at depth: one iteration, the
// deeper levels on a copy downsized by three, back up, one iteration, then
// this depth's own iterations.
template <class T>
typed_image<T> multilevelBoxFilterRecursive(typed_image<T> image, const std::vector<int32_t>& sorted, int32_t cursor,
                                            int32_t depth, UVAtlasMaps& maps);

#define OMB_EXTERN_MULTILEVEL_BOX(T)                                                                                   \
    extern template typed_image<T> multilevelBoxFilter<T>(const typed_image<T>&, UVAtlasMaps&, int32_t);              \
    extern template typed_image<T> multilevelBoxFilterLevels<T>(const typed_image<T>&, const std::vector<int32_t>&,   \
                                                                UVAtlasMaps&);                                         \
    extern template typed_image<T> multilevelBoxFilterRecursive<T>(typed_image<T>, const std::vector<int32_t>&,       \
                                                                   int32_t, int32_t, UVAtlasMaps&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_MULTILEVEL_BOX)
#undef OMB_EXTERN_MULTILEVEL_BOX

} // namespace omb
