#pragma once
// Template bodies of the saturating image arithmetic: the store rules, the
// sample operations and the per-type steps. Included by the per-type-family
// sources that instantiate arithmeticTyped.

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "image/detail/arithmetic_typed.h"
#include "image/detail/team.h"
#include "image/typed_image.h"

namespace omb::saturating::detail {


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

inline bool sameShape(const any_image& a, const any_image& b)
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
    const bool team = omb::detail::useTeam(n * a.height(), a.height());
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

template <class T>
void arithmeticTyped(ArithmeticOp op, any_image& result, const any_image& a, const any_image& b, double s)
{
    const typed_image<T> ta(a);
    switch (op) {
    case ArithmeticOp::Add: return binaryTyped(result, ta, typed_image<T>(b), Add{});
    case ArithmeticOp::Subtract: return binaryTyped(result, ta, typed_image<T>(b), Subtract{});
    case ArithmeticOp::Multiply: return binaryTyped(result, ta, typed_image<T>(b), Multiply{});
    case ArithmeticOp::Divide: return binaryTyped(result, ta, typed_image<T>(b), Divide{});
    case ArithmeticOp::And: return binaryTyped(result, ta, typed_image<T>(b), And{});
    case ArithmeticOp::Or: return binaryTyped(result, ta, typed_image<T>(b), Or{});
    case ArithmeticOp::Xor: return binaryTyped(result, ta, typed_image<T>(b), Xor{});
    case ArithmeticOp::AddScalar: return scalarTyped(result, ta, s, AddScalar{});
    case ArithmeticOp::SubtractScalar: return scalarTyped(result, ta, s, SubtractScalar{});
    case ArithmeticOp::MultiplyScalar: return scalarTyped(result, ta, s, MultiplyScalar{});
    case ArithmeticOp::DivideScalar: return scalarTyped(result, ta, s, DivideScalar{});
    }
}

} // namespace omb::saturating::detail

#define OMB_INSTANTIATE_ARITHMETIC(T)                                                                                  \
    template void omb::saturating::detail::arithmeticTyped<T>(ArithmeticOp, any_image&, const any_image&,             \
                                                              const any_image&, double);
