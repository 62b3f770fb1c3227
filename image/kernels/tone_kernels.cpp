#include "image/kernels/tone_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/parallelism.h"
#include "image/detail/sample_cast.h"
#include "image/detail/team.h"

namespace omb {
namespace {

template <class T>
double rangeOf()
{
    if constexpr (isIntegerPixel<T>)
        return static_cast<double>(std::numeric_limits<T>::max());
    else
        return 1.0;
}

// The upper limit of an adjusted sample: the largest (finite) value of T.
template <class T>
double upperOf()
{
    return toDouble(std::numeric_limits<T>::max());
}

} // namespace

template <class T>
typed_image<T> image_brightness_contrast(const typed_image<T>& image, double brightness, double contrast, double pivot)
{
    if (image.empty() || (brightness == 1.0 && contrast == 1.0)) return image;
    const uint64_t w = image.width(), h = image.height(), c = image.channels();
    typed_image<T> result(w, h, c);
    const int64_t alpha = image.role(ChannelAlpha);
    const double k = (1.0 - contrast) * (pivot * rangeOf<T>());
    const double upper = upperOf<T>();
    const auto rows = static_cast<int64_t>(h);
#pragma omp parallel for schedule(static) if (detail::useTeam(w * h * c, h))
    for (int64_t i = 0; i < rows; ++i) {
        const T* s = image.row(static_cast<uint64_t>(i));
        T* d = result.row(static_cast<uint64_t>(i));
        for (uint64_t x = 0; x < w; ++x)
            for (uint64_t ch = 0; ch < c; ++ch, ++s, ++d) {
                if (static_cast<int64_t>(ch) == alpha) {
                    *d = *s;
                    continue;
                }
                double v = k + (toDouble(*s) * brightness) * contrast;
                if (v < 0.0) v = 0.0;
                if (v > upper) v = upper;
                *d = detail::truncateToSample<T>(v);
            }
    }
    result.setChannelLayout(image.channelLayout());
    return result;
}

template <class T>
typed_image<std::make_unsigned_t<T>> image_to_unsigned(const typed_image<T>& image)
{
    using U = std::make_unsigned_t<T>;
    typed_image<U> result(image.width(), image.height(), image.channelLayout());
    const uint64_t n = image.width() * image.channels();
    constexpr U top = U(U(1) << (sizeof(U) * 8 - 1));
    for (uint64_t y = 0; y < image.height(); ++y) {
        const T* s = image.row(y);
        U* d = result.row(y);
        for (uint64_t i = 0; i < n; ++i) d[i] = static_cast<U>(static_cast<U>(s[i]) ^ top);
    }
    return result;
}

template <class T>
typed_image<uint8_t> image_gamma_to_uint8(const typed_image<T>& image, double gamma, double mid)
{
    uint8_t table[512];
    const float exponent = 1.0f / static_cast<float>(gamma);
    for (int i = 0; i < 512; ++i) {
        const float v = std::pow(static_cast<float>(i) * 0.001953125f, exponent) * 255.0f;
        const int e = std::isnan(v) ? 0 : static_cast<int>(std::fmin(std::fmax(v, 0.0f), 255.0f));
        table[i] = static_cast<uint8_t>(e);
    }
    if (image.empty()) return typed_image<uint8_t>();
    const float scale = static_cast<float>(0.5 / mid);
    using P = std::conditional_t<std::is_same_v<T, double>, double, float>;
    const uint64_t w = image.width(), h = image.height(), c = image.channels();
    typed_image<uint8_t> result(w, h, c);
    const int64_t alpha = image.role(ChannelAlpha);
    auto unit = [](P v) -> P { return v < P(0) ? P(0) : v > P(1) ? P(1) : v; };
    const auto rows = static_cast<int64_t>(h);
#pragma omp parallel for schedule(static) if (threadParallelism() && rows > 1)
    for (int64_t i = 0; i < rows; ++i) {
        const T* s = image.row(static_cast<uint64_t>(i));
        uint8_t* d = result.row(static_cast<uint64_t>(i));
        for (uint64_t x = 0; x < w; ++x)
            for (uint64_t ch = 0; ch < c; ++ch, ++s, ++d) {
                const P x0 = static_cast<P>(*s);
                if (std::isnan(x0)) {
                    *d = 0;
                    continue;
                }
                if (static_cast<int64_t>(ch) == alpha) {
                    *d = static_cast<uint8_t>(std::min(255, static_cast<int>(unit(x0) * P(255))));
                    continue;
                }
                P v = x0 * static_cast<P>(scale);
                if constexpr (std::is_same_v<T, half>) v = static_cast<float>(half(v));
                v = unit(v);
                const int index = std::min(511, static_cast<int>(v * P(512)));
                *d = table[index];
            }
    }
    result.setChannelLayout(image.channelLayout());
    return result;
}

#define OMB_INSTANTIATE_BRIGHTNESS(T)                                                                                  \
    template typed_image<T> image_brightness_contrast<T>(const typed_image<T>&, double, double, double);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_BRIGHTNESS)
#undef OMB_INSTANTIATE_BRIGHTNESS
template typed_image<uint8_t> image_to_unsigned<int8_t>(const typed_image<int8_t>&);
template typed_image<uint16_t> image_to_unsigned<int16_t>(const typed_image<int16_t>&);
template typed_image<uint32_t> image_to_unsigned<int32_t>(const typed_image<int32_t>&);
template typed_image<uint64_t> image_to_unsigned<int64_t>(const typed_image<int64_t>&);
template typed_image<uint8_t> image_gamma_to_uint8<half>(const typed_image<half>&, double, double);
template typed_image<uint8_t> image_gamma_to_uint8<float>(const typed_image<float>&, double, double);
template typed_image<uint8_t> image_gamma_to_uint8<double>(const typed_image<double>&, double, double);

} // namespace omb
