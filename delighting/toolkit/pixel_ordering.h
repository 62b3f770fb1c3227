#pragma once
// The ordering by which image matting sorts its sample positions: the
// channel sum of the image at a position, added up in double from the raw
// samples (float16 through float), channel 0 first.

#include <cstdint>
#include <vector>

#include "image/typed_image.h"

namespace omb {

// A sample position: column, then row.
struct SamplePosition {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const SamplePosition&, const SamplePosition&) = default;
};

// The channel sum at the position (0 for an image without channels). The
// position must lie inside the image.
template <class T>
double pixelChannelSum(const typed_image<T>& image, const SamplePosition& p);

// a before b when the channel sum of a is below that of b (IEEE comparison:
// NaN sums order nothing).
template <class T>
struct PixelSumLess {
    const typed_image<T>& image;
    bool operator()(const SamplePosition& a, const SamplePosition& b) const
    {
        return pixelChannelSum(image, a) < pixelChannelSum(image, b);
    }
};

// Reorders the positions so that their sums do not decrease (equal sums in
// no particular order). With NaN sums the order is open but every position
// comes back once. In place, O(n log n), throws nothing.
template <class T>
void sortByChannelSum(std::vector<SamplePosition>& positions, const typed_image<T>& image);

#define OMB_EXTERN_PIXEL_ORDERING(T)                                                                                   \
    extern template double pixelChannelSum<T>(const typed_image<T>&, const SamplePosition&);                          \
    extern template void sortByChannelSum<T>(std::vector<SamplePosition>&, const typed_image<T>&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_PIXEL_ORDERING)
#undef OMB_EXTERN_PIXEL_ORDERING

} // namespace omb
