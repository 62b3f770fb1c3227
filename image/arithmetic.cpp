#include "image/arithmetic.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/parallelism.h"
#include "image/detail/dispatch.h"
#include "image/typed_image.h"

namespace omb::saturating {
namespace {

// The store rule of each type for a value computed in double.
template <class T>
T store(double v)
{
    if constexpr (std::is_same_v<T, float>) {
        if (v <= -double(FLT_MAX)) return -FLT_MAX;
        if (v >= double(FLT_MAX)) return FLT_MAX;
        return static_cast<float>(v);
    } else if constexpr (std::is_same_v<T, double>) {
        if (v <= -DBL_MAX) return -DBL_MAX;
        return v >= DBL_MAX ? DBL_MAX : v;
    } else if constexpr (std::is_same_v<T, half>) {
        if (v <= -65504.0) return half(half::FromBits, 0xFBFF);
        if (v >= 65504.0) return half(half::FromBits, 0x7BFF);
        return half(static_cast<float>(v));
    } else {
        if (std::isnan(v)) {
            if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>)
                return std::numeric_limits<T>::min();
            else if constexpr (std::is_same_v<T, uint64_t>)
                return uint64_t(1) << 63;
            else
                return T(0);
        }
        // For the 64-bit types the upper limit rounds up to 2^63 or 2^64, so a
        // value below it converts safely.
        constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
        constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
        if (v <= lo) return std::numeric_limits<T>::min();
        if (v >= hi) return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    }
}

template <class T>
using Bits = std::conditional_t<sizeof(T) == 1, uint8_t,
                                std::conditional_t<sizeof(T) == 2, uint16_t,
                                                   std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

template <class T>
Bits<T> bitsOf(T v)
{
    if constexpr (std::is_same_v<T, half>) {
        return v.bits();
    } else {
        Bits<T> b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
}

template <class T>
T fromBits(Bits<T> b)
{
    if constexpr (std::is_same_v<T, half>) {
        return half(half::FromBits, b);
    } else {
        T v;
        std::memcpy(&v, &b, sizeof v);
        return v;
    }
}

struct Add {
    template <class T>
    T operator()(T a, T b) const { return store<T>(toDouble(a) + toDouble(b)); }
};
struct Subtract {
    template <class T>
    T operator()(T a, T b) const { return store<T>(toDouble(a) - toDouble(b)); }
};
struct Multiply {
    template <class T>
    T operator()(T a, T b) const { return store<T>(toDouble(a) * toDouble(b)); }
};
struct Divide {
    template <class T>
    T operator()(T a, T b) const { return store<T>(toDouble(a) / toDouble(b)); }
};
struct And {
    template <class T>
    T operator()(T a, T b) const { return fromBits<T>(Bits<T>(bitsOf(a) & bitsOf(b))); }
};
struct Or {
    template <class T>
    T operator()(T a, T b) const { return fromBits<T>(Bits<T>(bitsOf(a) | bitsOf(b))); }
};
struct Xor {
    template <class T>
    T operator()(T a, T b) const { return fromBits<T>(Bits<T>(bitsOf(a) ^ bitsOf(b))); }
};

struct AddScalar {
    template <class T>
    T operator()(T a, double s) const { return store<T>(toDouble(a) + s); }
};
struct SubtractScalar {
    template <class T>
    T operator()(T a, double s) const { return store<T>(toDouble(a) - s); }
};
struct MultiplyScalar {
    template <class T>
    T operator()(T a, double s) const { return store<T>(toDouble(a) * s); }
};
struct DivideScalar {
    template <class T>
    T operator()(T a, double s) const { return store<T>(toDouble(a) / s); }
};

bool sameShape(const any_image& a, const any_image& b)
{
    return a.width() == b.width() && a.height() == b.height() && a.channels() == b.channels();
}

// Prepares R for a result of a's shape, reusing R's buffer when it fits.
template <class T>
void prepare(typed_image<T>& r, const any_image& a)
{
    r.create(a.width(), a.height(), a.channels(), PixelTraits<T>::type);
    r.setChannelLayout(a.channelLayout());
}

// Row loop: each result sample depends only on the samples at its position,
// so a result that is an input is computed in place.
template <class T, class Op, class Second>
void rows(typed_image<T>& r, const typed_image<T>& a, const Second& second, Op op)
{
    const uint64_t n = a.width() * a.channels();
    const int64_t h = static_cast<int64_t>(a.height());
    const bool team = threadParallelism() && h > 1 && n * a.height() >= (1u << 15);
#pragma omp parallel for schedule(static) if (team)
    for (int64_t i = 0; i < h; ++i) {
        const auto y = static_cast<uint64_t>(i);
        const T* pa = a.row(y);
        T* pr = r.row(y);
        if constexpr (std::is_same_v<Second, double>) {
            for (uint64_t k = 0; k < n; ++k) pr[k] = op(pa[k], second);
        } else {
            const T* pb = second.row(y);
            for (uint64_t k = 0; k < n; ++k) pr[k] = op(pa[k], pb[k]);
        }
    }
}

template <class T, class Op>
void binaryTyped(any_image& result, const typed_image<T>& a, const typed_image<T>& b, Op op)
{
    typed_image<T> r;
    if (result.dataType() == PixelTraits<T>::type) r.assign(result);
    if (!sameShape(a, b)) {
        r.assign(typed_image<T>());
    } else {
        prepare(r, a);
        r.originX = a.originX;
        r.originY = b.originY;
        rows(r, a, b, op);
    }
    result.assign(r);
}

template <class T, class Op>
void scalarTyped(any_image& result, const typed_image<T>& a, double s, Op op)
{
    typed_image<T> r;
    if (result.dataType() == PixelTraits<T>::type) r.assign(result);
    prepare(r, a);
    r.originX = a.originX;
    r.originY = a.originY;
    rows(r, a, s, op);
    result.assign(r);
}

template <class Op>
void binary(any_image& result, const any_image& a, const any_image& b, Op op)
{
    if (a.empty() || b.empty() || a.dataType() != b.dataType()) {
        result.assign(any_image());
        return;
    }
    dispatchPixelType(a.dataType(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        binaryTyped(result, typed_image<T>(a), typed_image<T>(b), op);
    });
}

template <class Op>
void scalar(any_image& result, const any_image& a, double s, Op op)
{
    if (a.empty()) {
        result.assign(any_image());
        return;
    }
    dispatchPixelType(a.dataType(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        scalarTyped(result, typed_image<T>(a), s, op);
    });
}

} // namespace

#define OMB_BINARY(NAME, OP)                                                                                           \
    void NAME(any_image& result, const any_image& a, const any_image& b) { binary(result, a, b, OP{}); }              \
    any_image NAME(const any_image& a, const any_image& b)                                                             \
    {                                                                                                                  \
        any_image result;                                                                                              \
        NAME(result, a, b);                                                                                            \
        return result;                                                                                                 \
    }
#define OMB_SCALAR(NAME, OP)                                                                                           \
    void NAME(any_image& result, const any_image& a, double s) { scalar(result, a, s, OP{}); }                        \
    any_image NAME(const any_image& a, double s)                                                                       \
    {                                                                                                                  \
        any_image result;                                                                                              \
        NAME(result, a, s);                                                                                            \
        return result;                                                                                                 \
    }

OMB_BINARY(image_add, Add)
OMB_BINARY(image_subtract, Subtract)
OMB_BINARY(image_multiply, Multiply)
OMB_BINARY(image_divide, Divide)
OMB_BINARY(image_bitwise_and, And)
OMB_BINARY(image_bitwise_or, Or)
OMB_BINARY(image_bitwise_xor, Xor)
OMB_SCALAR(image_add_scalar, AddScalar)
OMB_SCALAR(image_subtract_scalar, SubtractScalar)
OMB_SCALAR(image_multiply_scalar, MultiplyScalar)
OMB_SCALAR(image_divide_scalar, DivideScalar)

#undef OMB_BINARY
#undef OMB_SCALAR

} // namespace omb::saturating
