#include "delighting/engine/page_maps.h"

#include <Imath/ImathColorAlgo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "base/failure.h"
#include "base/parallelism.h"
#include "delighting/engine/texel_passes.h"
#include "image/filters/convolution_kernel.h"
#include "image/filters/nodata_fill.h"
#include "image/filters/separable_filter.h"

namespace omb {

vector3<float> rgbToHsv(const vector3<float>& rgb)
{
    const Imath::V3d hsv = Imath::rgb2hsv_d(Imath::V3d(rgb.x, rgb.y, rgb.z));
    return {static_cast<float>(hsv.x), static_cast<float>(hsv.y), static_cast<float>(hsv.z)};
}

vector3<float> hsvToRgb(const vector3<float>& hsv)
{
    const Imath::V3d rgb = Imath::hsv2rgb_d(Imath::V3d(hsv.x, hsv.y, hsv.z));
    return {static_cast<float>(rgb.x), static_cast<float>(rgb.y), static_cast<float>(rgb.z)};
}

namespace {

bool parallelRows(const any_image& image)
{
    return threadParallelism() && image.height() > 1 && detail::worthTeam(image.width() * image.height());
}

// True when some sample of channel c equals value.
bool hasValue(const typed_image<float>& image, uint64_t c, float value)
{
    std::atomic<bool> found{false};
    const auto rows = static_cast<int64_t>(image.height());
    const uint64_t w = image.width(), n = image.channels();
#pragma omp parallel for schedule(static) if (parallelRows(image))
    for (int64_t y = 0; y < rows; ++y) {
        if (found.load(std::memory_order_relaxed)) continue;
        const float* p = image.row(static_cast<uint64_t>(y)) + c;
        for (uint64_t x = 0; x < w; ++x)
            if (p[x * n] == value) {
                found.store(true, std::memory_order_relaxed);
                break;
            }
    }
    return found.load();
}

} // namespace

void fillUnsetImage(typed_image<float>& image, const vector3<float>& unset)
{
    const uint64_t channels = image.channels();
    if (image.empty() || channels > 3) {
        OMB_CHECK(channels <= 3, "fillUnsetImage: more than three channels");
        return;
    }
    const uint64_t w = image.width();
    const auto rows = static_cast<int64_t>(image.height());
    typed_image<float> plane;
    for (uint64_t c = 0; c < channels; ++c) {
        const float value = unset[c];
        if (!hasValue(image, c, value)) continue;
        if (channels == 1) {
            image_fill_nodata_pyramid(image, value);
            continue;
        }
        if (plane.empty()) plane = typed_image<float>(w, image.height(), 1);
#pragma omp parallel for schedule(static) if (parallelRows(image))
        for (int64_t y = 0; y < rows; ++y) {
            const float* src = image.row(static_cast<uint64_t>(y)) + c;
            float* dst = plane.row(static_cast<uint64_t>(y));
            for (uint64_t x = 0; x < w; ++x) dst[x] = src[x * channels];
        }
        image_fill_nodata_pyramid(plane, value);
#pragma omp parallel for schedule(static) if (parallelRows(image))
        for (int64_t y = 0; y < rows; ++y) {
            float* dst = image.row(static_cast<uint64_t>(y)) + c;
            const float* src = plane.row(static_cast<uint64_t>(y));
            for (uint64_t x = 0; x < w; ++x) dst[x * channels] = src[x];
        }
    }
}

PageImages fillUnsetTexels(const PageImages& pages, const vector3<float>& unset)
{
    PageImages out;
    for (const auto& [page, image] : pages) {
        typed_image<float> copy(image.clone());
        fillUnsetImage(copy, unset);
        out.emplace(page, copy);
    }
    return out;
}

void fillUnsetTexelsInPlace(PageImages& pages, const vector3<float>& unset)
{
    for (auto& entry : pages) fillUnsetImage(entry.second, unset);
}

void gaussianBlurImage(const typed_image<float>& image, typed_image<float>& blurred, const gaussian_kernel& kernel)
{
    const uint64_t width = image.width(), height = image.height(), channels = image.channels();
    blurred = typed_image<float>(width, height, channels);
    blurred.setChannelLayout(image.channelLayout());
    const uint64_t reach = kernel.size() / 2;
    if (height <= kBlurBandRows + 2 * reach) {
        filter_separable_parallel(image.data(), image.rowLength(), blurred.data(), blurred.rowLength(), width, height,
                                  channels, kernel.data(), kernel.size(), kernel.data(), kernel.size(), true);
        return;
    }
    // Band by band, each filtered with `reach` rows of context on both
    // sides: the rows kept see exactly the rows the whole image would give
    // them, and the filter's scratch stays the size of a band.
    const uint64_t bandRows = kBlurBandRows + 2 * reach;
    typed_image<float> band(width, bandRows, channels);
    const uint64_t scratchBytes = filter_separable_scratch_size(width, bandRows, channels, kernel.size());
    std::unique_ptr<void, decltype(&std::free)> scratch(std::aligned_alloc(16, (scratchBytes + 15) / 16 * 16),
                                                        &std::free);
    if (!scratch) throw std::bad_alloc();
    for (uint64_t y0 = 0; y0 < height; y0 += kBlurBandRows) {
        const uint64_t y1 = std::min(height, y0 + kBlurBandRows);
        const uint64_t a = y0 >= reach ? y0 - reach : 0, b = std::min(height, y1 + reach);
        filter_separable_parallel_with_scratch(image.row(a), image.rowLength(), band.data(), band.rowLength(), width,
                                               b - a, channels, kernel.data(), kernel.size(), kernel.data(),
                                               kernel.size(), true, scratch.get(), scratchBytes);
        const auto rows = static_cast<int64_t>(y1 - y0);
#pragma omp parallel for schedule(static) if (parallelRows(image))
        for (int64_t i = 0; i < rows; ++i) {
            const uint64_t y = y0 + static_cast<uint64_t>(i);
            std::copy_n(band.row(y - a), width * channels, blurred.row(y));
        }
    }
}

PageImages gaussianBlurPages(const PageImages& pages, float sigma)
{
    const gaussian_kernel kernel(sigma);
    PageImages out;
    for (const auto& [page, image] : pages) {
        typed_image<float> blurred;
        if (!image.empty()) gaussianBlurImage(image, blurred, kernel);
        out.emplace(page, blurred);
    }
    return out;
}

} // namespace omb
