#include "image/kernels/pyramid_fill.h"

#include <algorithm>

#include "base/errors.h"
#include "base/parallelism.h"
#include "image/detail/dispatch.h"
#include "image/detail/sample_cast.h"

namespace omb {
namespace {

// weight x sample as it enters the double sums of the reduction.
template <class T>
double weighted(double weight, T sample)
{
    if constexpr (std::is_same_v<T, half> || std::is_same_v<T, float>)
        return static_cast<double>(static_cast<float>(weight) * static_cast<float>(sample));
    else
        return weight * static_cast<double>(sample);
}

template <class T>
T store(double v)
{
    return detail::truncateToSample<T>(v);
}

// Fills one level; `mask` is null in the alpha form (weights in the last channel).
template <class T>
void fillLevel(const typed_image<T>& f, const typed_image<uint8_t>* mask)
{
    const uint64_t w = f.width(), h = f.height(), c = f.channels();
    if (f.empty() || (w <= 1 && h <= 1)) return;
    const uint64_t colours = mask ? c : c - 1;
    const uint64_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    typed_image<T> g(cw, ch, c);
    typed_image<uint8_t> coarseMask;
    if (mask) coarseMask = typed_image<uint8_t>(cw, ch, 1);

    auto weight = [&](uint64_t x, uint64_t y) -> double {
        return mask ? static_cast<double>(mask->row(y)[x]) : toDouble(f.row(y)[x * c + c - 1]);
    };
    const bool team = threadParallelism() && w * h * c >= (1u << 15);

    const auto coarseRows = static_cast<int64_t>(ch);
#pragma omp parallel for schedule(static) if (team)
    for (int64_t yy = 0; yy < coarseRows; ++yy) {
        const auto yc = static_cast<uint64_t>(yy);
        T* out = g.row(yc);
        for (uint64_t xc = 0; xc < cw; ++xc, out += c) {
            uint64_t px[4], py[4];
            int n = 0;
            for (uint64_t dx = 0; dx < 2; ++dx)
                for (uint64_t dy = 0; dy < 2; ++dy) {
                    const uint64_t x = 2 * xc + dx, y = 2 * yc + dy;
                    if (x < w && y < h) px[n] = x, py[n] = y, ++n;
                }
            double s = 0.0;
            double wt[4];
            for (int i = 0; i < n; ++i) s += (wt[i] = weight(px[i], py[i]));
            const double r = s != 0.0 ? 1.0 / s : 0.0;
            for (uint64_t k = 0; k < colours; ++k) {
                double acc = 0.0;
                for (int i = 0; i < n; ++i) acc += weighted(wt[i], f.row(py[i])[px[i] * c + k]);
                out[k] = store<T>(acc * r);
            }
            const bool present = r != 0.0;
            if (mask)
                coarseMask.row(yc)[xc] = present ? 1 : 0;
            else
                out[c - 1] = present ? T(1.0f) : T(0.0f);
        }
    }

    fillLevel(g, mask ? &coarseMask : nullptr);

    const auto rows = static_cast<int64_t>(h);
#pragma omp parallel for schedule(static) if (team)
    for (int64_t yy = 0; yy < rows; ++yy) {
        const auto y = static_cast<uint64_t>(yy);
        const double v = std::max(0.0, (static_cast<double>(y) + 0.5) * 0.5 - 0.5);
        const auto y0 = static_cast<uint64_t>(v);
        const double fy = v - static_cast<double>(y0);
        T* row = f.row(y);
        for (uint64_t x = 0; x < w; ++x) {
            if (weight(x, y) != 0.0) continue;
            const double u = std::max(0.0, (static_cast<double>(x) + 0.5) * 0.5 - 0.5);
            const auto x0 = static_cast<uint64_t>(u);
            const double fx = u - static_cast<double>(x0);
            const bool hasB = y0 + 1 < ch, hasC = x0 + 1 < cw, hasD = hasB && hasC;
            const double wa = (1 - fx) * (1 - fy), wb = (1 - fx) * fy, wc = fx * (1 - fy), wd = fx * fy;
            double s = wa;
            if (hasB) s += wb;
            if (hasC) s += wc;
            if (hasD) s += wd;
            const double r = 1.0 / s;
            const T* a = g.row(y0) + x0 * c;
            const T* b = hasB ? g.row(y0 + 1) + x0 * c : nullptr;
            const T* cc = hasC ? g.row(y0) + (x0 + 1) * c : nullptr;
            const T* d = hasD ? g.row(y0 + 1) + (x0 + 1) * c : nullptr;
            T* out = row + x * c;
            for (uint64_t k = 0; k < colours; ++k) {
                double acc = wa * toDouble(a[k]);
                if (hasB) acc += wb * toDouble(b[k]);
                if (hasC) acc += wc * toDouble(cc[k]);
                if (hasD) acc += wd * toDouble(d[k]);
                out[k] = store<T>(acc * r);
            }
        }
    }
}

} // namespace

template <class T>
void image_fill_alpha_pyramid(typed_image<T>& image)
{
    fillLevel<T>(image, nullptr);
}

template <class T>
void image_fill_mask_pyramid(typed_image<T>& image, const typed_image<uint8_t>& mask)
{
    if (image.empty()) return;
    if (mask.width() != image.width() || mask.height() != image.height() || mask.channels() != 1)
        throw image_size_mismatch("image_fill_mask_pyramid: the mask differs from the image in size");
    fillLevel<T>(image, &mask);
}

void image_fill_alpha_pyramid(any_image& image)
{
    withTypedView(image, [&](auto& view) { image_fill_alpha_pyramid(view); });
}

void image_fill_mask_pyramid(any_image& image, const typed_image<uint8_t>& mask)
{
    withTypedView(image, [&](auto& view) { image_fill_mask_pyramid(view, mask); });
}

#define OMB_INSTANTIATE_PYRAMID_FILL(T)                                                                                \
    template void image_fill_alpha_pyramid<T>(typed_image<T>&);                                                       \
    template void image_fill_mask_pyramid<T>(typed_image<T>&, const typed_image<uint8_t>&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_PYRAMID_FILL)
#undef OMB_INSTANTIATE_PYRAMID_FILL

} // namespace omb
