#include "base/numeric/image_resampling.h"

#include <algorithm>
#include <vector>

namespace omb {
namespace {

struct CubicTaps {
    int64_t index[4];
    double weight[4];
};

CubicTaps cubicTaps(uint64_t i, uint64_t srcSize, uint64_t dstSize)
{
    const double p = (static_cast<double>(i) + 0.5) * static_cast<double>(srcSize) / static_cast<double>(dstSize) - 0.5;
    const auto s = static_cast<int64_t>(p);
    const double t = p - static_cast<double>(s);
    auto inner = [](double x) { return (1.5 * x - 2.5) * x * x + 1.0; };
    auto outer = [](double x) { return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0; };
    CubicTaps taps;
    taps.weight[0] = outer(t + 1.0);
    taps.weight[1] = inner(t);
    taps.weight[2] = inner(1.0 - t);
    taps.weight[3] = ((1.0 - taps.weight[0]) - taps.weight[1]) - taps.weight[2];
    const auto last = static_cast<int64_t>(srcSize) - 1;
    for (int k = 0; k < 4; ++k) taps.index[k] = std::clamp<int64_t>(s - 1 + k, 0, last);
    return taps;
}

} // namespace

void resizeBicubicU8(const uint8_t* src, uint64_t srcStride, uint64_t srcWidth, uint64_t srcHeight, uint8_t* dst,
                     uint64_t dstStride, uint64_t dstWidth, uint64_t dstHeight, uint64_t channels)
{
    if (srcWidth == 0 || srcHeight == 0 || channels == 0 || dstHeight == 0) return;
    std::vector<CubicTaps> columns(dstWidth);
    for (uint64_t x = 0; x < dstWidth; ++x) columns[x] = cubicTaps(x, srcWidth, dstWidth);
    for (uint64_t y = 0; y < dstHeight; ++y) {
        const CubicTaps r = cubicTaps(y, srcHeight, dstHeight);
        uint8_t* out = dst + y * dstStride;
        for (uint64_t x = 0; x < dstWidth; ++x) {
            const CubicTaps& c = columns[x];
            for (uint64_t k = 0; k < channels; ++k) {
                double total = 0.0;
                for (int j = 0; j < 4; ++j) {
                    const uint8_t* row = src + static_cast<uint64_t>(r.index[j]) * srcStride + k;
                    double sum = 0.0;
                    for (int i = 0; i < 4; ++i)
                        sum += c.weight[i] * static_cast<double>(row[static_cast<uint64_t>(c.index[i]) * channels]);
                    total += r.weight[j] * sum;
                }
                const auto v = static_cast<int64_t>(total);
                out[x * channels + k] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
            }
        }
    }
}

} // namespace omb
