#include "image/channel_ops.h"

#include <algorithm>
#include <stdexcept>

#include "image/detail/dispatch.h"
#include "image/detail/team.h"

namespace omb {
namespace {

// Rows are independent everywhere here; a team pays off only on large images.
bool useTeam(uint64_t samples, uint64_t rows) { return detail::useTeam(samples, rows, 1u << 16); }

} // namespace

template <class T>
typed_image<T> image_flip(const typed_image<T>& image, bool horizontal, bool vertical)
{
    if (image.empty()) return typed_image<T>();
    if (!horizontal && !vertical) return image;
    const uint64_t w = image.width(), h = image.height(), c = image.channels();
    typed_image<T> result(w, h, c);
    const int64_t rows = static_cast<int64_t>(h);
#pragma omp parallel for schedule(static) if (useTeam(w * h * c, h))
    for (int64_t i = 0; i < rows; ++i) {
        const auto y = static_cast<uint64_t>(i);
        const T* src = image.row(vertical ? h - 1 - y : y);
        T* dst = result.row(y);
        if (horizontal) {
            for (uint64_t x = 0; x < w; ++x) std::copy_n(src + (w - 1 - x) * c, c, dst + x * c);
        } else {
            std::copy_n(src, w * c, dst);
        }
    }
    result.setChannelLayout(image.channelLayout());
    return result;
}

template <class T>
typed_image<T> image_merge_channels(const typed_image<T>& first, const typed_image<T>& second)
{
    if (first.empty() || second.empty() || first.width() != second.width() || first.height() != second.height())
        return typed_image<T>();
    const uint64_t w = first.width(), h = first.height(), c1 = first.channels(), c2 = second.channels();
    ChannelLayout layout = first.channelLayout();
    layout.append(second.channelLayout());
    typed_image<T> result(w, h, c1 + c2);
    const int64_t rows = static_cast<int64_t>(h);
#pragma omp parallel for schedule(static) if (useTeam(w * h * (c1 + c2), h))
    for (int64_t i = 0; i < rows; ++i) {
        const auto y = static_cast<uint64_t>(i);
        const T* a = first.row(y);
        const T* b = second.row(y);
        T* d = result.row(y);
        for (uint64_t x = 0; x < w; ++x) {
            d = std::copy_n(a + x * c1, c1, d);
            d = std::copy_n(b + x * c2, c2, d);
        }
    }
    result.setChannelLayout(layout);
    return result;
}

template <class T>
typed_image<T> image_select_channels(const typed_image<T>& image, const std::vector<uint64_t>& indices)
{
    if (image.empty()) return typed_image<T>();
    const uint64_t c = image.channels();
    for (uint64_t index : indices)
        if (index >= c) throw std::runtime_error("Out of range channel index");
    const uint64_t w = image.width(), h = image.height(), n = indices.size();
    typed_image<T> result(w, h, n);
    const int64_t rows = static_cast<int64_t>(h);
#pragma omp parallel for schedule(static) if (useTeam(w * h * n, h))
    for (int64_t i = 0; i < rows; ++i) {
        const auto y = static_cast<uint64_t>(i);
        const T* s = image.row(y);
        T* d = result.row(y);
        for (uint64_t x = 0; x < w; ++x, s += c)
            for (uint64_t k = 0; k < n; ++k) *d++ = s[indices[k]];
    }
    const ChannelLayout source = image.channelLayout();
    ChannelLayout layout(n);
    for (uint64_t k = 0; k < n; ++k)
        for (int r = 0; r < kChannelRoleCount; ++r)
            if (source.roles[r] == static_cast<int64_t>(indices[k])) layout.roles[r] = static_cast<int64_t>(k);
    result.setChannelLayout(layout);
    return result;
}

any_image image_flip(const any_image& image, bool horizontal, bool vertical)
{
    if (image.empty()) return any_image();
    return dispatchPixelType(image.dataType(), [&](auto tag) -> any_image {
        using T = typename decltype(tag)::type;
        return image_flip(typed_image<T>(image), horizontal, vertical);
    });
}

any_image image_merge_channels(const any_image& first, const any_image& second)
{
    if (first.empty() || second.empty() || first.dataType() != second.dataType()) return any_image();
    return dispatchPixelType(first.dataType(), [&](auto tag) -> any_image {
        using T = typename decltype(tag)::type;
        return image_merge_channels(typed_image<T>(first), typed_image<T>(second));
    });
}

any_image image_select_channels(const any_image& image, const std::vector<uint64_t>& indices)
{
    if (image.empty()) return any_image();
    return dispatchPixelType(image.dataType(), [&](auto tag) -> any_image {
        using T = typename decltype(tag)::type;
        return image_select_channels(typed_image<T>(image), indices);
    });
}

#define OMB_INSTANTIATE_CHANNEL_OPS(T)                                                                                 \
    template typed_image<T> image_flip<T>(const typed_image<T>&, bool, bool);                                         \
    template typed_image<T> image_merge_channels<T>(const typed_image<T>&, const typed_image<T>&);                    \
    template typed_image<T> image_select_channels<T>(const typed_image<T>&, const std::vector<uint64_t>&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_CHANNEL_OPS)
#undef OMB_INSTANTIATE_CHANNEL_OPS

} // namespace omb
