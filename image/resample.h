#pragma once
// Bringing images to a new width and height: area averaging (the form for
// reductions), bilinear interpolation clamped to a range, and nearest
// neighbour (masks and labels: no new values appear).
//
// Results are new images with their own contiguous pixels, the source's
// channel roles (slots not below the channel count cleared), origin (0, 0).
// The source is never changed. Rows are computed in parallel while the
// calling thread's parallelism switch is on; the result does not depend on
// the number of threads.

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

// --- Kernels over raw interleaved sample rows (strides in samples) ---

// Area resize of a Ws x Hs source to Wd x Hd. Whole-number factors average
// blocks (sums in double); growing interpolates linearly with coefficients
// that repeat a source pixel wherever a result pixel lies inside it;
// fractional shrinking weights partly covered pixels by their covered
// fraction (single precision). Integer results truncate toward zero. Returns
// at once when Wd or Hd is 0; the source must hold at least one pixel.
// parallel allows an OpenMP team (it is still subject to the thread's switch).
template <class T>
void resample_area(const T* src, uint64_t srcStride, uint64_t srcWidth, uint64_t srcHeight, T* dst,
                   uint64_t dstStride, uint64_t dstWidth, uint64_t dstHeight, uint64_t channels, bool parallel);

// Bilinear value of the source at the centre-aligned position
// ((x + 0.5) * W / W' - 0.5, (y + 0.5) * H / H' - 0.5) in double, the
// position truncated toward zero (so the first rows and columns of an
// enlargement extrapolate), neighbours limited to the image; stored as upper
// when above it, lower when below it, else converted (integers truncate).
// NaN stays NaN in the floating types.
template <class T>
void resample_bilinear(const T* src, uint64_t srcStride, uint64_t srcWidth, uint64_t srcHeight, T* dst,
                       uint64_t dstStride, uint64_t dstWidth, uint64_t dstHeight, uint64_t channels, T upper,
                       T lower);

// Nearest neighbour: column x takes source column (2 W x + min(W', W) - 1) /
// (2 W') (lowered to W - 1 when beyond), rows likewise; samples are copied bit
// for bit. Throws memory_failure when its column table cannot be allocated.
template <class T>
void resample_nearest(const T* src, uint64_t srcStride, uint64_t srcWidth, uint64_t srcHeight, T* dst,
                      uint64_t dstStride, uint64_t dstWidth, uint64_t dstHeight, uint64_t channels);

// --- Typed images ---

// An empty source, or a zero width or height, gives an empty image of T.
template <class T>
typed_image<T> image_resize_area(const typed_image<T>& image, uint64_t width, uint64_t height);
// An empty source gives an empty image of T; a zero width or height gives an
// image of that size without samples.
template <class T>
typed_image<T> image_resize_bilinear_clamped(const typed_image<T>& image, uint64_t width, uint64_t height, T upper,
                                             T lower);
// Bounds: the whole range of T (floating types: the largest finite values).
template <class T>
typed_image<T> image_resize_bilinear(const typed_image<T>& image, uint64_t width, uint64_t height);
// Bounds: 0 to the maximum for integer types, 0 to 1 for floating types.
template <class T>
typed_image<T> image_resize_bilinear_unit(const typed_image<T>& image, uint64_t width, uint64_t height);
template <class T>
typed_image<T> image_resize_nearest(const typed_image<T>& image, uint64_t width, uint64_t height);

// Bicubic (Catmull-Rom) resize of an 8-bit image; an empty source gives an
// empty image. The source's data-type code is not checked.
typed_image<uint8_t> image_resize_bicubic(const typed_image<uint8_t>& image, uint64_t width, uint64_t height);

// --- Any image: dispatch on the data-type code; an empty source gives the
// default image (code 0); codes outside 1 to 11 throw "Unsupported data type: ".

any_image image_resize_area(const any_image& image, uint64_t width, uint64_t height);
any_image image_resize_bilinear(const any_image& image, uint64_t width, uint64_t height);
any_image image_resize_bilinear_unit(const any_image& image, uint64_t width, uint64_t height);
any_image image_resize_nearest(const any_image& image, uint64_t width, uint64_t height);

#define OMB_EXTERN_RESAMPLE(T)                                                                                         \
    extern template void resample_area<T>(const T*, uint64_t, uint64_t, uint64_t, T*, uint64_t, uint64_t, uint64_t,   \
                                          uint64_t, bool);                                                             \
    extern template void resample_bilinear<T>(const T*, uint64_t, uint64_t, uint64_t, T*, uint64_t, uint64_t,        \
                                              uint64_t, uint64_t, T, T);                                               \
    extern template void resample_nearest<T>(const T*, uint64_t, uint64_t, uint64_t, T*, uint64_t, uint64_t,         \
                                             uint64_t, uint64_t);                                                      \
    extern template typed_image<T> image_resize_area<T>(const typed_image<T>&, uint64_t, uint64_t);                  \
    extern template typed_image<T> image_resize_bilinear_clamped<T>(const typed_image<T>&, uint64_t, uint64_t, T, T); \
    extern template typed_image<T> image_resize_bilinear<T>(const typed_image<T>&, uint64_t, uint64_t);              \
    extern template typed_image<T> image_resize_bilinear_unit<T>(const typed_image<T>&, uint64_t, uint64_t);         \
    extern template typed_image<T> image_resize_nearest<T>(const typed_image<T>&, uint64_t, uint64_t);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_RESAMPLE)
#undef OMB_EXTERN_RESAMPLE

} // namespace omb
