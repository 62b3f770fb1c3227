// Point-sampling resamplers: clamped bilinear interpolation and nearest
// neighbour. Positions and weights are computed once per call into column
// tables; rows are independent and shared among threads.

#include <algorithm>
#include <new>
#include <vector>

#include "base/errors.h"
#include "image/detail/sample_cast.h"
#include "image/detail/team.h"
#include "image/resample.h"

namespace omb {
namespace {

struct LinearTap {
    uint64_t i0, i1;
    double w1; // weight of i1; i0 takes 1 - w1
};

// Centre-aligned position of destination index i, truncated toward zero.
LinearTap linearTap(uint64_t i, uint64_t srcSize, uint64_t dstSize)
{
    const double p = ((static_cast<double>(i) + 0.5) * static_cast<double>(srcSize)) / static_cast<double>(dstSize) - 0.5;
    const auto ip = static_cast<int64_t>(p); // toward zero, also for -0.5 < p < 0
    const double w = p - static_cast<double>(ip);
    const auto last = static_cast<int64_t>(srcSize) - 1;
    const int64_t a = std::clamp<int64_t>(ip, 0, last);
    const int64_t b = std::clamp<int64_t>(ip + 1, 0, last);
    return {static_cast<uint64_t>(a), static_cast<uint64_t>(b), w};
}

uint64_t nearestIndex(uint64_t i, uint64_t srcSize, uint64_t dstSize)
{
    uint64_t s = (2 * srcSize * i + std::min(dstSize, srcSize) - 1) / (2 * dstSize);
    if (s >= srcSize) --s;
    return s;
}

bool useTeam(uint64_t dstWidth, uint64_t dstHeight, uint64_t channels)
{
    return detail::useTeam(dstWidth * dstHeight * channels, dstHeight);
}

} // namespace

template <class T>
void resample_bilinear(const T* src, uint64_t srcStride, uint64_t srcWidth, uint64_t srcHeight, T* dst,
                       uint64_t dstStride, uint64_t dstWidth, uint64_t dstHeight, uint64_t channels, T upper, T lower)
{
    if (srcWidth == 0 || srcHeight == 0 || channels == 0 || dstWidth == 0 || dstHeight == 0) return;
    const double hi = toDouble(upper);
    const double lo = toDouble(lower);
    std::vector<LinearTap> columns(dstWidth);
    for (uint64_t x = 0; x < dstWidth; ++x) {
        columns[x] = linearTap(x, srcWidth, dstWidth);
        columns[x].i0 *= channels;
        columns[x].i1 *= channels;
    }
    const int64_t rows = static_cast<int64_t>(dstHeight);
#pragma omp parallel for schedule(static) if (useTeam(dstWidth, dstHeight, channels))
    for (int64_t y = 0; y < rows; ++y) {
        const LinearTap r = linearTap(static_cast<uint64_t>(y), srcHeight, dstHeight);
        const T* s0 = src + r.i0 * srcStride;
        const T* s1 = src + r.i1 * srcStride;
        const double wy1 = r.w1, wy0 = 1.0 - r.w1;
        T* out = dst + static_cast<uint64_t>(y) * dstStride;
        for (uint64_t x = 0; x < dstWidth; ++x, out += channels) {
            const LinearTap& c = columns[x];
            const double wx1 = c.w1, wx0 = 1.0 - c.w1;
            for (uint64_t k = 0; k < channels; ++k) {
                const double v = (toDouble(s0[c.i0 + k]) * wx0 + toDouble(s0[c.i1 + k]) * wx1) * wy0 +
                                 (toDouble(s1[c.i0 + k]) * wx0 + toDouble(s1[c.i1 + k]) * wx1) * wy1;
                out[k] = v > hi ? upper : v < lo ? lower : detail::truncateToSample<T>(v);
            }
        }
    }
}

template <class T>
void resample_nearest(const T* src, uint64_t srcStride, uint64_t srcWidth, uint64_t srcHeight, T* dst,
                      uint64_t dstStride, uint64_t dstWidth, uint64_t dstHeight, uint64_t channels)
{
    if (srcWidth == 0 || srcHeight == 0 || dstWidth == 0 || dstHeight == 0 || channels == 0) return;
    const uint64_t n = dstWidth * channels;
    std::vector<uint64_t> table;
    try {
        table.resize(n);
    } catch (const std::bad_alloc&) {
        // Unwritten pixels would look like a result: fail instead.
        throw memory_failure("Not enough memory");
    } catch (const std::length_error&) {
        throw memory_failure("Not enough memory");
    }
    for (uint64_t x = 0; x < dstWidth; ++x) {
        const uint64_t sx = nearestIndex(x, srcWidth, dstWidth);
        for (uint64_t k = 0; k < channels; ++k) table[x * channels + k] = sx * channels + k;
    }
    const int64_t rows = static_cast<int64_t>(dstHeight);
#pragma omp parallel for schedule(static) if (useTeam(dstWidth, dstHeight, channels))
    for (int64_t y = 0; y < rows; ++y) {
        const T* s = src + nearestIndex(static_cast<uint64_t>(y), srcHeight, dstHeight) * srcStride;
        T* out = dst + static_cast<uint64_t>(y) * dstStride;
        for (uint64_t i = 0; i < n; ++i) out[i] = s[table[i]];
    }
}

#define OMB_INSTANTIATE_POINT(T)                                                                                       \
    template void resample_bilinear<T>(const T*, uint64_t, uint64_t, uint64_t, T*, uint64_t, uint64_t, uint64_t,      \
                                       uint64_t, T, T);                                                                \
    template void resample_nearest<T>(const T*, uint64_t, uint64_t, uint64_t, T*, uint64_t, uint64_t, uint64_t,       \
                                      uint64_t);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_POINT)
#undef OMB_INSTANTIATE_POINT

} // namespace omb
