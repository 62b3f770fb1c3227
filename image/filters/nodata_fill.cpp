#include "image/filters/nodata_fill.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "image/detail/team.h"

namespace omb {
namespace {

using detail::useTeam;

// The next coarser level: means of the valid samples of each 2x2 block.
typed_image<float> reduceNoData(const typed_image<float>& image, float noData)
{
    const uint64_t w = image.width(), h = image.height();
    const uint64_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    typed_image<float> coarse(cw, ch, 1);
    const auto rows = static_cast<int64_t>(ch);
#pragma omp parallel for schedule(static) if (useTeam(cw * ch, ch))
    for (int64_t j = 0; j < rows; ++j) {
        float* out = coarse.row(static_cast<uint64_t>(j));
        for (uint64_t i = 0; i < cw; ++i) {
            float sum = 0.0f;
            int count = 0;
            for (uint64_t dy = 0; dy < 2; ++dy)
                for (uint64_t dx = 0; dx < 2; ++dx) {
                    const uint64_t x = 2 * i + dx, y = 2 * static_cast<uint64_t>(j) + dy;
                    if (x >= w || y >= h) continue;
                    const float v = image.row(y)[x];
                    if (v == noData) continue;
                    sum += v;
                    ++count;
                }
            out[i] = count ? sum / static_cast<float>(count) : noData;
        }
    }
    return coarse;
}

void fillFromCoarse(typed_image<float>& image, const typed_image<float>& coarse, float noData)
{
    const uint64_t w = image.width(), cw = coarse.width(), ch = coarse.height();
    const auto rows = static_cast<int64_t>(image.height());
#pragma omp parallel for schedule(static) if (useTeam(w * image.height(), image.height()))
    for (int64_t yy = 0; yy < rows; ++yy) {
        const auto y = static_cast<uint64_t>(yy);
        float* p = image.row(y);
        const double cy = std::max(0.0, (double(y) + double(image.originY) + 0.5) * 0.5 - (double(coarse.originY) + 0.5));
        const auto y0 = static_cast<uint64_t>(std::floor(cy));
        const double fy = cy - double(y0);
        const uint64_t r0 = std::min(y0, ch - 1), r1 = std::min(y0 + 1, ch - 1);
        for (uint64_t x = 0; x < w; ++x) {
            if (p[x] != noData) continue;
            const double cx = std::max(0.0, (double(x) + double(image.originX) + 0.5) * 0.5 - (double(coarse.originX) + 0.5));
            const auto x0 = static_cast<uint64_t>(std::floor(cx));
            const double fx = cx - double(x0);
            const uint64_t c0 = std::min(x0, cw - 1), c1 = std::min(x0 + 1, cw - 1);
            const float a = coarse.row(r0)[c0], b = coarse.row(r0)[c1], c = coarse.row(r1)[c0], d = coarse.row(r1)[c1];
            if (a == noData || b == noData || c == noData || d == noData) continue;
            p[x] = static_cast<float>(b * fx * (1 - fy) + a * (1 - fx) * (1 - fy) + c * (1 - fx) * fy + d * fx * fy);
        }
    }
}

} // namespace

void image_fill_nodata_pyramid(typed_image<float>& image, float noData)
{
    if (image.width() <= 1 && image.height() <= 1) return;
    if (image.channels() > 1) throw std::runtime_error("Unsupported channel count");
    if (image.empty()) return;
    typed_image<float> coarse = reduceNoData(image, noData);
    if (coarse.empty()) return;
    image_fill_nodata_pyramid(coarse, noData);
    fillFromCoarse(image, coarse, noData);
}

} // namespace omb
