#include "image/resample.h"

#include <limits>

#include "base/numeric/image_resampling.h"
#include "base/parallelism.h"
#include "image/detail/dispatch.h"

namespace omb {
namespace {

template <class T>
typed_image<T> allocateLike(const typed_image<T>& source, uint64_t width, uint64_t height)
{
    return typed_image<T>(width, height, source.channels());
}

template <class T>
void finish(typed_image<T>& result, const typed_image<T>& source)
{
    result.setChannelLayout(source.channelLayout());
}

// The whole range of T; for the floating types the largest finite values.
template <class T>
T fullRangeHigh()
{
    return std::numeric_limits<T>::max();
}

template <class T>
T fullRangeLow()
{
    return std::numeric_limits<T>::lowest();
}

template <class R>
any_image dispatchResize(const any_image& image, R&& resize)
{
    if (image.empty()) return any_image();
    return dispatchPixelType(image.dataType(), [&](auto tag) -> any_image {
        using T = typename decltype(tag)::type;
        return resize(typed_image<T>(image));
    });
}

} // namespace

template <class T>
typed_image<T> image_resize_area(const typed_image<T>& image, uint64_t width, uint64_t height)
{
    if (image.empty() || width == 0 || height == 0) return typed_image<T>();
    typed_image<T> result = allocateLike(image, width, height);
    resample_area(image.data(), image.rowLength(), image.width(), image.height(), result.data(), result.rowLength(),
                  width, height, image.channels(), threadParallelism());
    finish(result, image);
    return result;
}

template <class T>
typed_image<T> image_resize_bilinear_clamped(const typed_image<T>& image, uint64_t width, uint64_t height, T upper,
                                             T lower)
{
    if (image.empty()) return typed_image<T>();
    typed_image<T> result = allocateLike(image, width, height);
    resample_bilinear(image.data(), image.rowLength(), image.width(), image.height(), result.data(),
                      result.rowLength(), width, height, image.channels(), upper, lower);
    finish(result, image);
    return result;
}

template <class T>
typed_image<T> image_resize_bilinear(const typed_image<T>& image, uint64_t width, uint64_t height)
{
    return image_resize_bilinear_clamped(image, width, height, fullRangeHigh<T>(), fullRangeLow<T>());
}

template <class T>
typed_image<T> image_resize_bilinear_unit(const typed_image<T>& image, uint64_t width, uint64_t height)
{
    return image_resize_bilinear_clamped(image, width, height, fullValue<T>(), T(0));
}

template <class T>
typed_image<T> image_resize_nearest(const typed_image<T>& image, uint64_t width, uint64_t height)
{
    if (image.empty()) return typed_image<T>();
    typed_image<T> result = allocateLike(image, width, height);
    resample_nearest(image.data(), image.rowLength(), image.width(), image.height(), result.data(),
                     result.rowLength(), width, height, image.channels());
    finish(result, image);
    return result;
}

typed_image<uint8_t> image_resize_bicubic(const typed_image<uint8_t>& image, uint64_t width, uint64_t height)
{
    if (image.empty()) return typed_image<uint8_t>();
    typed_image<uint8_t> result = allocateLike(image, width, height);
    finish(result, image);
    resizeBicubicU8(image.data(), image.rowLength(), image.width(), image.height(), result.data(), result.rowLength(),
                    width, height, image.channels());
    return result;
}

any_image image_resize_area(const any_image& image, uint64_t width, uint64_t height)
{
    return dispatchResize(image, [&](const auto& typed) -> any_image { return image_resize_area(typed, width, height); });
}

any_image image_resize_bilinear(const any_image& image, uint64_t width, uint64_t height)
{
    return dispatchResize(image,
                          [&](const auto& typed) -> any_image { return image_resize_bilinear(typed, width, height); });
}

any_image image_resize_bilinear_unit(const any_image& image, uint64_t width, uint64_t height)
{
    return dispatchResize(
        image, [&](const auto& typed) -> any_image { return image_resize_bilinear_unit(typed, width, height); });
}

any_image image_resize_nearest(const any_image& image, uint64_t width, uint64_t height)
{
    return dispatchResize(image,
                          [&](const auto& typed) -> any_image { return image_resize_nearest(typed, width, height); });
}

#define OMB_INSTANTIATE_RESIZE(T)                                                                                      \
    template typed_image<T> image_resize_area<T>(const typed_image<T>&, uint64_t, uint64_t);                         \
    template typed_image<T> image_resize_bilinear_clamped<T>(const typed_image<T>&, uint64_t, uint64_t, T, T);        \
    template typed_image<T> image_resize_bilinear<T>(const typed_image<T>&, uint64_t, uint64_t);                     \
    template typed_image<T> image_resize_bilinear_unit<T>(const typed_image<T>&, uint64_t, uint64_t);                \
    template typed_image<T> image_resize_nearest<T>(const typed_image<T>&, uint64_t, uint64_t);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_RESIZE)
#undef OMB_INSTANTIATE_RESIZE

} // namespace omb
