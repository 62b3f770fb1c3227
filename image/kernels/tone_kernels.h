#pragma once
// Per-pixel value transforms on typed images: brightness and contrast (every
// type), signed to unsigned integers, and floating images to 8 bits through a
// gamma curve. New results carry the source's channel roles.

#include "image/typed_image.h"

namespace omb {

// Colour samples v become (1 - contrast) * pivot * R + v * brightness *
// contrast in double, limited to [0, M] and truncated (R: the type's maximum,
// 1 for floating types; M: the type's maximum, the largest finite value for
// floating types); the alpha channel is copied. With brightness and contrast
// both exactly 1, or an empty source, the result SHARES the source's pixels.
template <class T>
typed_image<T> image_brightness_contrast(const typed_image<T>& image, double brightness, double contrast,
                                         double pivot);

// Flips the top bit of every sample: int8 -128 becomes uint8 0, 127 becomes 255.
template <class T>
typed_image<std::make_unsigned_t<T>> image_to_unsigned(const typed_image<T>& image);

// Colour samples through v * 0.5 / mid clamped to [0, 1] and a 512-entry table
// of (int)(powf(i / 512, 1 / gamma) * 255); alpha samples as (int)(v * 255)
// after clamping to [0, 1]. NaN gives 0. float16, float32 and float64.
template <class T>
typed_image<uint8_t> image_gamma_to_uint8(const typed_image<T>& image, double gamma, double mid);

#define OMB_EXTERN_BRIGHTNESS(T)                                                                                       \
    extern template typed_image<T> image_brightness_contrast<T>(const typed_image<T>&, double, double, double);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_BRIGHTNESS)
#undef OMB_EXTERN_BRIGHTNESS
extern template typed_image<uint8_t> image_to_unsigned<int8_t>(const typed_image<int8_t>&);
extern template typed_image<uint16_t> image_to_unsigned<int16_t>(const typed_image<int16_t>&);
extern template typed_image<uint32_t> image_to_unsigned<int32_t>(const typed_image<int32_t>&);
extern template typed_image<uint64_t> image_to_unsigned<int64_t>(const typed_image<int64_t>&);
extern template typed_image<uint8_t> image_gamma_to_uint8<half>(const typed_image<half>&, double, double);
extern template typed_image<uint8_t> image_gamma_to_uint8<float>(const typed_image<float>&, double, double);
extern template typed_image<uint8_t> image_gamma_to_uint8<double>(const typed_image<double>&, double, double);

} // namespace omb
