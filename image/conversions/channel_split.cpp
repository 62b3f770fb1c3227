#include "image/conversions/channel_split.h"

#include "base/errors.h"
#include "image/detail/team.h"

namespace omb {

template <class T>
std::vector<typed_image<T>> image_split_channels(const typed_image<T>& image)
{
    const uint64_t w = image.width(), h = image.height(), c = image.channels();
    std::vector<typed_image<T>> list;
    list.reserve(c);
    for (uint64_t k = 0; k < c; ++k) list.emplace_back(w, h, 1);
    const auto rows = static_cast<int64_t>(h);
#pragma omp parallel for schedule(static) if (detail::useTeam(w * h * c, h, 1u << 16))
    for (int64_t i = 0; i < rows; ++i) {
        const auto y = static_cast<uint64_t>(i);
        const T* s = image.row(y);
        for (uint64_t k = 0; k < c; ++k) {
            T* d = list[k].row(y);
            for (uint64_t x = 0; x < w; ++x) d[x] = s[x * c + k];
        }
    }
    return list;
}

template <class T>
typed_image<T> image_join_channels(const std::vector<typed_image<T>>& channels)
{
    if (channels.empty()) return typed_image<T>();
    const uint64_t w = channels[0].width(), h = channels[0].height(), c = channels.size();
    for (const auto& ch : channels)
        if (ch.channels() != 1 || ch.width() != w || ch.height() != h)
            throw image_size_mismatch("image_join_channels: Different image sizes");
    typed_image<T> result(w, h, c);
    const auto rows = static_cast<int64_t>(h);
#pragma omp parallel for schedule(static) if (detail::useTeam(w * h * c, h, 1u << 16))
    for (int64_t i = 0; i < rows; ++i) {
        const auto y = static_cast<uint64_t>(i);
        T* d = result.row(y);
        for (uint64_t k = 0; k < c; ++k) {
            const T* s = channels[k].row(y);
            for (uint64_t x = 0; x < w; ++x) d[x * c + k] = s[x];
        }
    }
    return result;
}

template <class T>
typed_image<T> image_repeat_channels(const typed_image<T>& image, int32_t times)
{
    const std::vector<typed_image<T>> split = image_split_channels(image);
    std::vector<typed_image<T>> repeated;
    for (int32_t r = 0; r < times; ++r) repeated.insert(repeated.end(), split.begin(), split.end());
    return image_join_channels(repeated);
}

#define OMB_INSTANTIATE_CHANNEL_SPLIT(T)                                                                               \
    template std::vector<typed_image<T>> image_split_channels<T>(const typed_image<T>&);                              \
    template typed_image<T> image_join_channels<T>(const std::vector<typed_image<T>>&);                               \
    template typed_image<T> image_repeat_channels<T>(const typed_image<T>&, int32_t);
OMB_INSTANTIATE_CHANNEL_SPLIT(uint8_t)
OMB_INSTANTIATE_CHANNEL_SPLIT(float)
OMB_INSTANTIATE_CHANNEL_SPLIT(half)
#undef OMB_INSTANTIATE_CHANNEL_SPLIT

} // namespace omb
