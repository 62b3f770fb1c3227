#include "delighting/toolkit/half_arithmetic.h"

#include <stdexcept>
#include <string>

#include "delighting/atlas/atlas_parallel.h"

namespace omb {

namespace {

void requireSameSize(const any_image& a, const any_image& b, const char* operation)
{
    if (a.width() != b.width() || a.height() != b.height() || a.channels() != b.channels())
        throw std::runtime_error(std::string(operation) + ": Different image sizes");
}

template <class F>
void forRows(const any_image& shape, F&& f)
{
    const auto rows = static_cast<int64_t>(shape.height());
    const bool team = useTeamFor(shape);
#pragma omp parallel for schedule(static) if (team)
    for (int64_t y = 0; y < rows; ++y) f(static_cast<uint64_t>(y));
}

template <class Op>
void binaryInPlace(typed_image<half>& a, const typed_image<half>& b, const char* name, Op op)
{
    requireSameSize(a, b, name);
    const uint64_t n = a.width() * a.channels();
    forRows(a, [&](uint64_t y) {
        half* pa = a.row(y);
        const half* pb = b.row(y);
        for (uint64_t i = 0; i < n; ++i) pa[i] = half(op(float(pa[i]), float(pb[i])));
    });
}

template <class InPlace>
typed_image<half> onCopy(const typed_image<half>& a, InPlace&& inPlace)
{
    typed_image<half> r(a.clone());
    inPlace(r);
    return r;
}

} // namespace

void image_add_explicit(typed_image<half>& dst, const typed_image<half>& src)
{
    binaryInPlace(dst, src, "image_add_explicit", [](float d, float s) { return s + d; });
}

template <>
void image_subtract_explicit<half>(typed_image<half>& dst, const typed_image<half>& src)
{
    binaryInPlace(dst, src, "image_subtract_explicit", [](float d, float s) { return d - s; });
}

void image_multiply_explicit(typed_image<half>& dst, const typed_image<half>& src)
{
    binaryInPlace(dst, src, "image_multiply_explicit", [](float d, float s) { return s * d; });
}

void image_divide_explicit(typed_image<half>& dst, const typed_image<half>& src)
{
    binaryInPlace(dst, src, "image_divide_explicit", [](float d, float s) { return d / s; });
}

void image_add_scalar_explicit(typed_image<half>& dst, half value)
{
    const float v = value;
    const uint64_t n = dst.width() * dst.channels();
    forRows(dst, [&](uint64_t y) {
        half* p = dst.row(y);
        for (uint64_t i = 0; i < n; ++i) p[i] = half(float(p[i]) + v);
    });
}

typed_image<half> image_add(const typed_image<half>& a, const typed_image<half>& b)
{
    return onCopy(a, [&](typed_image<half>& r) { image_add_explicit(r, b); });
}

typed_image<half> image_subtract(const typed_image<half>& a, const typed_image<half>& b)
{
    return onCopy(a, [&](typed_image<half>& r) { image_subtract_explicit<half>(r, b); });
}

typed_image<half> image_multiply(const typed_image<half>& a, const typed_image<half>& b)
{
    return onCopy(a, [&](typed_image<half>& r) { image_multiply_explicit(r, b); });
}

typed_image<half> image_divide(const typed_image<half>& a, const typed_image<half>& b)
{
    return onCopy(a, [&](typed_image<half>& r) { image_divide_explicit(r, b); });
}

typed_image<half> image_add_scalar(const typed_image<half>& a, half value)
{
    return onCopy(a, [&](typed_image<half>& r) { image_add_scalar_explicit(r, value); });
}

typed_image<uint8_t> image_equal_mask(const typed_image<half>& image, half value)
{
    typed_image<uint8_t> result(image.width(), image.height(), image.channels());
    const float v = value;
    const uint64_t n = image.width() * image.channels();
    forRows(image, [&](uint64_t y) {
        const half* p = image.row(y);
        uint8_t* r = result.row(y);
        for (uint64_t i = 0; i < n; ++i) r[i] = float(p[i]) == v ? 255 : 0;
    });
    return result;
}

typed_image<half> image_mean_channels(const std::vector<typed_image<half>>& channels)
{
    if (channels.empty()) return typed_image<half>();
    const uint64_t w = channels.front().width(), h = channels.front().height();
    typed_image<half> result(w, h, 1);
    result.setZero();
    const half count = half(static_cast<float>(channels.size()));
    for (uint64_t y = 0; y < h; ++y) {
        half* r = result.row(y);
        for (uint64_t x = 0; x < w; ++x) {
            half sum = r[x];
            for (const auto& c : channels) sum = half(float(sum) + float(c.row(y)[x]));
            r[x] = half(float(sum) / float(count));
        }
    }
    return result;
}

} // namespace omb
