#include "image/kernels/coverage.h"

#include <algorithm>

#include "image/detail/dispatch.h"

namespace omb {
namespace {

// Floating samples compare as floating point: NaN is covered, -0.0 is not.
template <class T>
bool covered(T v)
{
    if constexpr (isIntegerPixel<T>)
        return v != T(0);
    else
        return !(toDouble(v) == 0.0);
}

// The four sweeps shared by both kernels. `take(from, to)` moves what grows
// from pixel `from` into the uncovered pixel `to`.
template <class T, class Take>
void grow(typed_image<T>& image, Take take)
{
    const auto w = static_cast<int64_t>(image.width());
    const uint64_t h = image.height(), c = image.channels();
    const uint64_t a = c - 1;
    auto pixel = [&](uint64_t y, int64_t x) { return image.row(y) + static_cast<uint64_t>(x) * c; };

    for (uint64_t y = 0; y < h; ++y) {
        // `last` only ever names a pixel that was covered before this sweep.
        int64_t last = covered(pixel(y, 0)[a]) ? 0 : -2;
        for (int64_t x = 0; x < w; ++x) {
            if (x + 1 < w && covered(pixel(y, x + 1)[a])) last = x + 1;
            if (last >= x - 1) take(pixel(y, last), pixel(y, x), !covered(pixel(y, x)[a]));
        }
    }
    if (h > 1) {
        for (uint64_t y = 0; y + 1 < h; ++y)
            for (int64_t x = 0; x < w; ++x)
                if (covered(pixel(y + 1, x)[a])) take(pixel(y + 1, x), pixel(y, x), !covered(pixel(y, x)[a]));
        for (uint64_t y = h - 1; y >= 1; --y)
            for (int64_t x = 0; x < w; ++x)
                if (covered(pixel(y - 1, x)[a])) take(pixel(y - 1, x), pixel(y, x), !covered(pixel(y, x)[a]));
    }
    const T full = fullValue<T>();
    for (uint64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            if (covered(pixel(y, x)[a])) pixel(y, x)[a] = full;
}

} // namespace

template <class T>
void image_dilate_opaque(typed_image<T>& image)
{
    if (image.empty()) return;
    const uint64_t c = image.channels();
    grow(image, [c](const T* from, T* to, bool uncovered) {
        if (uncovered && from != to) std::copy_n(from, c, to);
    });
}

template <class T>
void image_dilate_alpha(typed_image<T>& image)
{
    if (image.empty()) return;
    const uint64_t a = image.channels() - 1;
    const T full = fullValue<T>();
    // The row sweep raises every pixel with a covered neighbour, covered or not.
    grow(image, [a, full](const T*, T* to, bool) { to[a] = full; });
}

void image_dilate_opaque(any_image& image)
{
    withTypedView(image, [&](auto& view) { image_dilate_opaque(view); });
}

void image_dilate_alpha(any_image& image)
{
    withTypedView(image, [&](auto& view) { image_dilate_alpha(view); });
}

#define OMB_INSTANTIATE_COVERAGE(T)                                                                                    \
    template void image_dilate_opaque<T>(typed_image<T>&);                                                            \
    template void image_dilate_alpha<T>(typed_image<T>&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_COVERAGE)
#undef OMB_INSTANTIATE_COVERAGE

} // namespace omb
