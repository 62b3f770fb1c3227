#include "image/conversions/tone.h"

#include <cmath>

#include "base/parallelism.h"
#include "image/detail/dispatch.h"
#include "image/kernels/tone_kernels.h"

namespace omb {

any_image image_brightness_contrast(const any_image& image, double brightness, double contrast, double pivot)
{
    if (image.empty() || (brightness == 1.0 && contrast == 1.0)) return image;
    return dispatchPixelType(image.dataType(), [&](auto tag) -> any_image {
        using T = typename decltype(tag)::type;
        return image_brightness_contrast(typed_image<T>(image), brightness, contrast, pivot);
    });
}

typed_image<uint8_t> image_tone_map(const any_image& image, double gamma, double midLevel)
{
    if (image.empty()) return typed_image<uint8_t>();
    switch (image.dataType()) {
    case DataType16f: return image_gamma_to_uint8(typed_image<half>(image), gamma, midLevel);
    case DataType32f: return image_gamma_to_uint8(typed_image<float>(image), gamma, midLevel);
    case DataType64f: return image_gamma_to_uint8(typed_image<double>(image), gamma, midLevel);
    default: throwUnsupportedDataType(image.dataType());
    }
}

any_image image_to_linear_float(const typed_image<uint8_t>& image)
{
    if (image.empty()) return typed_image<float>();
    float table[256];
    for (int i = 0; i < 256; ++i) table[i] = std::pow(static_cast<float>(i) / 255.0f, 2.2f);
    const uint64_t w = image.width(), h = image.height(), c = image.channels();
    typed_image<float> result(w, h, c);
    const int64_t alpha = image.role(ChannelAlpha);
    const auto rows = static_cast<int64_t>(h);
#pragma omp parallel for schedule(static) if (threadParallelism() && rows > 1)
    for (int64_t i = 0; i < rows; ++i) {
        const uint8_t* s = image.row(static_cast<uint64_t>(i));
        float* d = result.row(static_cast<uint64_t>(i));
        for (uint64_t x = 0; x < w; ++x)
            for (uint64_t ch = 0; ch < c; ++ch, ++s, ++d)
                *d = static_cast<int64_t>(ch) == alpha ? static_cast<float>(*s) / 255.0f : table[*s];
    }
    result.setChannelLayout(image.channelLayout());
    return result;
}

any_image image_signed_to_unsigned(const any_image& image)
{
    if (image.empty()) return any_image();
    switch (image.dataType()) {
    case DataType8i: return image_to_unsigned(typed_image<int8_t>(image));
    case DataType16i: return image_to_unsigned(typed_image<int16_t>(image));
    case DataType32i: return image_to_unsigned(typed_image<int32_t>(image));
    case DataType64i: return image_to_unsigned(typed_image<int64_t>(image));
    default: return image;
    }
}

void image_blend_background(typed_image<uint8_t>& image, const uint8_t* background)
{
    if (!image.hasRole(ChannelRed) || !image.hasRole(ChannelGreen) || !image.hasRole(ChannelBlue)) return;
    if (!image.hasRole(ChannelAlpha)) return;
    const uint64_t c = image.channels();
    const uint64_t channel[3] = {static_cast<uint64_t>(image.role(ChannelRed)),
                                 static_cast<uint64_t>(image.role(ChannelGreen)),
                                 static_cast<uint64_t>(image.role(ChannelBlue))};
    const auto alpha = static_cast<uint64_t>(image.role(ChannelAlpha));
    for (uint64_t y = 0; y < image.height(); ++y) {
        uint8_t* p = image.row(y);
        for (uint64_t x = 0; x < image.width(); ++x, p += c) {
            const unsigned a = p[alpha];
            if (a == 255) continue;
            for (int k = 0; k < 3; ++k)
                p[channel[k]] = static_cast<uint8_t>((p[channel[k]] * a + background[k] * (255 - a)) / 255);
        }
    }
}

} // namespace omb
