#pragma once
// Small operations the de-lighting flows share: one colour between RGB and
// HSV, filling the texels no face covered, and the Gaussian blur of every
// page of a page map. None reports progress.

#include <cstdint>

#include "base/geom/vector.h"
#include "delighting/engine/delighting_context.h"

namespace omb {

// RGB to HSV and back as Imath's colour algorithms define them, in double
// precision: value = largest component, saturation = (largest - smallest) /
// largest (0 for black), hue a fraction of a turn in [0, 1) (0 for grey).
// Back, a hue of exactly 1 counts as 0 and a sector outside 0..5 gives black.
vector3<float> rgbToHsv(const vector3<float>& rgb);
vector3<float> hsvToRgb(const vector3<float>& hsv);

// Every texel of a float32 image that equals the unset colour (channel by
// channel: channel c is no-data where it equals unset[c]) is filled from its
// surroundings by the pyramid hole filler; other texels keep their values.
// A page without one valid texel stays as it is. Works on any channel count
// up to three (channel c compared with component c).
void fillUnsetImage(typed_image<float>& image, const vector3<float>& unset);
// A new page map with fillUnsetImage applied to a copy of every page.
PageImages fillUnsetTexels(const PageImages& pages, const vector3<float>& unset);
// The same on the pages themselves.
void fillUnsetTexelsInPlace(PageImages& pages, const vector3<float>& unset);

class gaussian_kernel;

// Rows per band of the Gaussian blur of large pages.
inline constexpr uint64_t kBlurBandRows = 512;

// blurred becomes image filtered with the kernel along rows, then columns
// (edges repeated), float32 with image's channel roles. Tall images are
// filtered in bands of kBlurBandRows rows with the kernel's reach of context
// on each side, which gives the same samples as filtering the whole image at
// once with a fraction of its scratch memory.
void gaussianBlurImage(const typed_image<float>& image, typed_image<float>& blurred, const gaussian_kernel& kernel);

// A new page map with every page blurred by a Gaussian of standard deviation
// sigma texels over all its channels (rows, then columns, edges repeated);
// the kernel takes its automatic odd length. A page without pixels is passed
// on empty. Throws std::runtime_error "Invalid kernel sigma" unless sigma is
// finite and positive.
PageImages gaussianBlurPages(const PageImages& pages, float sigma);

} // namespace omb
