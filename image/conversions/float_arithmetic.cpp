#include "image/conversions/float_arithmetic.h"

#include <cfloat>
#include <stdexcept>
#include <string>

#include "image/detail/team.h"

namespace omb {
namespace {

bool sameSize(const any_image& a, const any_image& b)
{
    return a.width() == b.width() && a.height() == b.height() && a.channels() == b.channels();
}

void requireSameSize(const any_image& a, const any_image& b, const char* operation)
{
    if (!sameSize(a, b)) throw std::runtime_error(std::string(operation) + ": Different image sizes");
}

// Calls f(row index) for every row of an image of the given shape, rows
// shared among threads; every sample is independent of the others.
template <class F>
void forRows(const any_image& shape, F&& f)
{
    const auto rows = static_cast<int64_t>(shape.height());
    const bool team = detail::useTeam(shape.width() * shape.height() * shape.channels(), shape.height());
#pragma omp parallel for schedule(static) if (team)
    for (int64_t y = 0; y < rows; ++y) f(static_cast<uint64_t>(y));
}

template <class Op>
void unaryInPlace(typed_image<float>& image, Op op)
{
    const uint64_t n = image.width() * image.channels();
    forRows(image, [&](uint64_t y) {
        float* p = image.row(y);
        for (uint64_t i = 0; i < n; ++i) p[i] = op(p[i]);
    });
}

// a = op(a, b) sample by sample; images of other sizes throw "<name>: Different image sizes".
template <class Op>
void binaryInPlace(typed_image<float>& a, const typed_image<float>& b, const char* name, Op op)
{
    requireSameSize(a, b, name);
    const uint64_t n = a.width() * a.channels();
    forRows(a, [&](uint64_t y) {
        float* pa = a.row(y);
        const float* pb = b.row(y);
        for (uint64_t i = 0; i < n; ++i) pa[i] = op(pa[i], pb[i]);
    });
}

// The result of the in-place form applied to a copy of a.
template <class InPlace>
typed_image<float> onCopy(const typed_image<float>& a, InPlace&& inPlace)
{
    typed_image<float> r(a.clone());
    inPlace(r);
    return r;
}

template <class S, class Op>
typed_image<uint8_t> mask(const typed_image<S>& a, Op op)
{
    typed_image<uint8_t> result(a.width(), a.height(), a.channels());
    const uint64_t n = a.width() * a.channels();
    forRows(a, [&](uint64_t y) {
        const S* pa = a.row(y);
        uint8_t* pr = result.row(y);
        for (uint64_t i = 0; i < n; ++i) pr[i] = op(pa[i]) ? 255 : 0;
    });
    return result;
}

template <class Op>
typed_image<uint8_t> mask2(const typed_image<uint8_t>& a, const typed_image<uint8_t>& b, const char* name, Op op)
{
    requireSameSize(a, b, name);
    typed_image<uint8_t> result(a.width(), a.height(), a.channels());
    const uint64_t n = a.width() * a.channels();
    forRows(a, [&](uint64_t y) {
        const uint8_t* pa = a.row(y);
        const uint8_t* pb = b.row(y);
        uint8_t* pr = result.row(y);
        for (uint64_t i = 0; i < n; ++i) pr[i] = op(pa[i] != 0, pb[i] != 0) ? 255 : 0;
    });
    return result;
}

} // namespace

void image_add_value_explicit(typed_image<float>& image, float v)
{
    unaryInPlace(image, [v](float s) { return s + v; });
}

typed_image<float> image_add_value(const typed_image<float>& a, float v)
{
    return onCopy(a, [&](typed_image<float>& r) { image_add_value_explicit(r, v); });
}

void image_multiply_value_explicit(typed_image<float>& image, float v)
{
    unaryInPlace(image, [v](float s) { return s * v; });
}

typed_image<float> image_multiply_value(const typed_image<float>& a, float v)
{
    return onCopy(a, [&](typed_image<float>& r) { image_multiply_value_explicit(r, v); });
}

template <class T>
void image_subtract_explicit(typed_image<T>& a, const typed_image<T>& b)
{
    binaryInPlace(a, b, "image_subtract_explicit", [](float x, float y) { return x - y; });
}

typed_image<float> image_subtract(const typed_image<float>& a, const typed_image<float>& b)
{
    return onCopy(a, [&](typed_image<float>& r) { image_subtract_explicit(r, b); });
}

void image_multiply_explicit(typed_image<float>& a, const typed_image<float>& b)
{
    binaryInPlace(a, b, "image_multiply_explicit", [](float x, float y) { return y * x; });
}

typed_image<float> image_multiply(const typed_image<float>& a, const typed_image<float>& b)
{
    return onCopy(a, [&](typed_image<float>& r) { image_multiply_explicit(r, b); });
}

void image_divide_explicit(typed_image<float>& a, const typed_image<float>& b)
{
    binaryInPlace(a, b, "image_divide_explicit", [](float x, float y) { return x / y; });
}

typed_image<float> image_divide(const typed_image<float>& a, const typed_image<float>& b)
{
    return onCopy(a, [&](typed_image<float>& r) { image_divide_explicit(r, b); });
}

void image_clamp(typed_image<float>& image, float low, float high)
{
    unaryInPlace(image, [low, high](float s) {
        if (s > high) return high;
        return low > s ? low : s;
    });
}

typed_image<uint8_t> image_threshold(const typed_image<float>& a, float t)
{
    return mask(a, [t](float s) { return s > t; });
}

typed_image<uint8_t> image_equal_value(const typed_image<float>& a, float v)
{
    return mask(a, [v](float s) { return s == v; });
}

typed_image<uint8_t> image_equal_value(const typed_image<uint8_t>& a, uint8_t v)
{
    return mask(a, [v](uint8_t s) { return s == v; });
}

typed_image<uint8_t> image_and(const typed_image<uint8_t>& a, const typed_image<uint8_t>& b)
{
    return mask2(a, b, "image_and", [](bool x, bool y) { return x && y; });
}

typed_image<uint8_t> image_or(const typed_image<uint8_t>& a, const typed_image<uint8_t>& b)
{
    return mask2(a, b, "image_or", [](bool x, bool y) { return x || y; });
}

template <class T>
void image_fill_value(typed_image<T>& image, const typed_image<uint8_t>& mask, T value)
{
    requireSameSize(image, mask, "image_fill_value");
    const uint64_t n = image.width() * image.channels();
    forRows(image, [&](uint64_t y) {
        T* p = image.row(y);
        const uint8_t* m = mask.row(y);
        for (uint64_t i = 0; i < n; ++i)
            if (m[i] != 0) p[i] = value;
    });
}

typed_image<float> image_channel_min(const typed_image<float>& a)
{
    typed_image<float> result(a.width(), a.height(), 1);
    result.fill(FLT_MAX);
    const uint64_t w = a.width(), c = a.channels();
    forRows(a, [&](uint64_t y) {
        const float* p = a.row(y);
        float* r = result.row(y);
        for (uint64_t x = 0; x < w; ++x, p += c)
            for (uint64_t k = 0; k < c; ++k)
                if (r[x] > p[k]) r[x] = p[k];
    });
    return result;
}

template void image_subtract_explicit<float>(typed_image<float>&, const typed_image<float>&);
template void image_fill_value<float>(typed_image<float>&, const typed_image<uint8_t>&, float);
template void image_fill_value<uint8_t>(typed_image<uint8_t>&, const typed_image<uint8_t>&, uint8_t);
template void image_fill_value<half>(typed_image<half>&, const typed_image<uint8_t>&, half);
template void image_fill_value<int32_t>(typed_image<int32_t>&, const typed_image<uint8_t>&, int32_t);

} // namespace omb
