#include "delighting/toolkit/pixel_ordering.h"

#include <algorithm>
#include <cmath>

namespace omb {

template <class T>
double pixelChannelSum(const typed_image<T>& image, const SamplePosition& p)
{
    const uint64_t channels = image.channels();
    double sum = 0.0;
    if (channels < 1) return sum;
    const T* s = &image.at(static_cast<uint64_t>(p.x), static_cast<uint64_t>(p.y));
    for (uint64_t c = 0; c < channels; ++c) sum += toDouble(s[c]);
    return sum;
}

template <class T>
void sortByChannelSum(std::vector<SamplePosition>& positions, const typed_image<T>& image)
{
    // NaN sums count as above every number, so that the comparison stays a
    // strict weak ordering and the sort stays within the list.
    auto key = [&](const SamplePosition& p) {
        const double k = pixelChannelSum(image, p);
        return std::isnan(k) ? INFINITY : k;
    };
    std::sort(positions.begin(), positions.end(),
              [&](const SamplePosition& a, const SamplePosition& b) { return key(a) < key(b); });
}

#define OMB_INSTANTIATE_PIXEL_ORDERING(T)                                                                              \
    template double pixelChannelSum<T>(const typed_image<T>&, const SamplePosition&);                                 \
    template void sortByChannelSum<T>(std::vector<SamplePosition>&, const typed_image<T>&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_PIXEL_ORDERING)
#undef OMB_INSTANTIATE_PIXEL_ORDERING

} // namespace omb
