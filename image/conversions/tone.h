#pragma once
// Tone adjustments and range conversions of whole images, through the
// data-type code: brightness and contrast, tone mapping of floating images to
// 8 bits, 8-bit images to linear float, signed to unsigned integers, and
// compositing over a background colour.

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

// image_brightness_contrast<T> of the image's type. An empty image, or
// brightness and contrast both exactly 1, returns the image itself (sharing).
any_image image_brightness_contrast(const any_image& image, double brightness, double contrast, double pivot);

// float16, float32 and float64 images to uint8 through image_gamma_to_uint8;
// an empty image gives an empty uint8 image; other types throw "Unsupported
// data type: <name>".
typed_image<uint8_t> image_tone_map(const any_image& image, double gamma, double midLevel);

// uint8 to float32 linear light: colour bytes b become powf(b / 255, 2.2),
// alpha bytes b / 255. An empty source gives an empty float32 image.
any_image image_to_linear_float(const typed_image<uint8_t>& image);

// int8, int16, int32 and int64 images to the unsigned type of their width
// (v + 2^(n-1)); an image of any other type is returned itself (sharing).
any_image image_signed_to_unsigned(const any_image& image);

// In place: when red, green, blue and alpha roles exist, every pixel whose
// alpha a is not 255 becomes (colour * a + background * (255 - a)) / 255 in
// integers; alpha is kept.
void image_blend_background(typed_image<uint8_t>& image, const uint8_t* background);

} // namespace omb
