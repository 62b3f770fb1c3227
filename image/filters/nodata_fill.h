#pragma once
// Filling the holes of single-channel float images by a pull-push pyramid:
// every pixel equal to the no-data value receives a value interpolated from
// valid pixels at any distance; valid pixels never change.

#include "image/typed_image.h"

namespace omb {

// Levels of half size hold the means of their valid 2x2 samples down to one
// pixel; on the way back up every no-data pixel takes the bilinear value of
// the filled coarser level when its four neighbours there are valid. Images
// of width and height at most 1, and images without valid pixels, are left
// unchanged; NaN as no-data value fills nothing. Throws std::runtime_error
// "Unsupported channel count" for images of more than one channel. All levels
// are allocated before the image is written, so an allocation failure leaves
// it unchanged.
void image_fill_nodata_pyramid(typed_image<float>& image, float noData);

} // namespace omb
