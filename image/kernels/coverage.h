#pragma once
// Growing the covered area of texture images by one pixel, in place. The last
// channel of each pixel is its coverage (a one-channel image is pure
// coverage); a pixel is covered when that sample is not zero (NaN counts as
// covered, -0.0 as uncovered). The full coverage value is the type's maximum,
// 1.0 for the floating types.

#include "image/typed_image.h"

namespace omb {

// Every uncovered pixel with a covered neighbour among its eight takes that
// neighbour's samples (the right one, else the left one, else the one below,
// else the one above, diagonals reached through their row) and full coverage;
// covered pixels get full coverage and keep their colour.
template <class T>
void image_dilate_opaque(typed_image<T>& image);
// Only the coverage grows: full wherever the 3x3 neighbourhood held a covered
// pixel, 0 elsewhere; the other channels are untouched.
template <class T>
void image_dilate_alpha(typed_image<T>& image);

// Through the data-type code; an empty image is left alone; codes outside 1
// to 11 throw "Unsupported data type: <name>".
void image_dilate_opaque(any_image& image);
void image_dilate_alpha(any_image& image);

#define OMB_EXTERN_COVERAGE(T)                                                                                         \
    extern template void image_dilate_opaque<T>(typed_image<T>&);                                                     \
    extern template void image_dilate_alpha<T>(typed_image<T>&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_COVERAGE)
#undef OMB_EXTERN_COVERAGE

} // namespace omb
