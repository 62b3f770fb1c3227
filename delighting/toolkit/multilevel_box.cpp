#include "delighting/toolkit/multilevel_box.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>

#include "base/errors.h"
#include "delighting/toolkit/box_filter.h"
#include "delighting/toolkit/box_levels.h"
#include "delighting/toolkit/image_assign.h"
#include "image/detail/dispatch.h"

namespace omb {

namespace {

template <class T>
typed_image<T> singleBox3x3Iteration(const typed_image<T>& image, UVAtlasMaps& maps)
{
    return box3x3Iterations(image, maps, 1, typed_image<uint8_t>());
}

template <class T>
typed_image<T> downsizeByThree(const typed_image<T>& image, UVAtlasMaps& maps)
{
    return image_resample_atlas_typed<T>(image, std::max<uint64_t>(1, image.width() / 3),
                                         std::max<uint64_t>(1, image.height() / 3), maps);
}

} // namespace

template <class T>
typed_image<T> multilevelBoxFilterRecursive(typed_image<T> image, const std::vector<int32_t>& sorted, int32_t cursor,
                                            int32_t depth, UVAtlasMaps& maps)
{
    const auto n = static_cast<int32_t>(sorted.size());
    if (cursor >= n) return image;
    uint64_t count = 0;
    while (cursor < n && sorted[static_cast<size_t>(cursor)] == depth) {
        ++count;
        ++cursor;
    }
    if (cursor < n) {
        image = singleBox3x3Iteration(image, maps);
        const uint64_t w = image.width(), h = image.height();
        typed_image<T> coarse = downsizeByThree(image, maps);
        coarse = multilevelBoxFilterRecursive(coarse, sorted, cursor, depth + 1, maps);
        image = image_resample_atlas_typed<T>(coarse, w, h, maps);
        image = singleBox3x3Iteration(image, maps);
    }
    return box3x3Iterations(image, maps, count, typed_image<uint8_t>());
}

template <class T>
typed_image<T> multilevelBoxFilterLevels(const typed_image<T>& image, const std::vector<int32_t>& levels,
                                         UVAtlasMaps& maps)
{
    std::vector<int32_t> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty() && sorted.front() < 0) throw std::invalid_argument("Negative box level");
    return multilevelBoxFilterRecursive(image, sorted, 0, 0, maps);
}

template <class T>
typed_image<T> multilevelBoxFilter(const typed_image<T>& image, UVAtlasMaps& maps, int32_t radius)
{
    if (radius == 0) return image;
    std::vector<int32_t> levels = scheduleBoxLevels(static_cast<double>(radius));
    if (levels.empty()) throw std::runtime_error("Levels empty :\nr = " + std::to_string(radius));
    if (levels.size() == 1) {
        const int32_t level = levels.front();
        std::cout << "subdividing level " << level << std::endl;
        levels = subdivideBoxLevel(level);
        std::cout << "subdivided to " << levels.size() << " levels" << std::endl;
    } else {
        std::cout << "scheduled " << levels.size() << " levels" << std::endl;
    }
    std::sort(levels.begin(), levels.end());
    return multilevelBoxFilterRecursive(image, levels, 0, 0, maps);
}

any_image multilevelBoxFilter(const any_image& image, UVAtlasMaps& maps, int32_t radius)
{
    if (image.empty()) throw empty_image();
    return dispatchPixelType(image.dataType(), [&](auto tag) -> any_image {
        using T = typename decltype(tag)::type;
        return multilevelBoxFilter<T>(typed_image<T>(image), maps, radius);
    });
}

#define OMB_INSTANTIATE_MULTILEVEL_BOX(T)                                                                              \
    template typed_image<T> multilevelBoxFilter<T>(const typed_image<T>&, UVAtlasMaps&, int32_t);                     \
    template typed_image<T> multilevelBoxFilterLevels<T>(const typed_image<T>&, const std::vector<int32_t>&,          \
                                                         UVAtlasMaps&);                                                \
    template typed_image<T> multilevelBoxFilterRecursive<T>(typed_image<T>, const std::vector<int32_t>&, int32_t,     \
                                                            int32_t, UVAtlasMaps&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_MULTILEVEL_BOX)
#undef OMB_INSTANTIATE_MULTILEVEL_BOX

} // namespace omb
