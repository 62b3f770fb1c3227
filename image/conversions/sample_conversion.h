#pragma once
// One sample from type S to type T, plainly (the value itself, saturated) or
// rescaled (the value range of S mapped onto that of T).
//
// Rescaled:
// - integer to integer: a shift by the difference of value bits (uint8 255 is
//   uint16 65280, not 65535); narrowing adds half a step first, saturating at
//   the maximum of S, and divides toward zero; signed to unsigned clears
//   negative values first.
// - integer to float: v / max(S) in double (2^63 and 2^64 for the 64-bit
//   types), then rounded into T (float16 through float).
// - float to integer: v * max(T) + 0.5, each step rounded in the source's
//   precision (float for float16 and float32), limited to [-max, max] (signed)
//   or [0, max], truncated toward zero; at or above the maximum gives the
//   maximum. A NaN gives 0.
// Plain: integers saturate into T; integers to floats round to nearest;
// floats to integers add 0.5, saturate into T's whole range and truncate
// (NaN gives 0); floats to floats convert (float16 through float).
// Same type: the value unchanged. Float to float is the same in both modes.

#include <cmath>
#include <limits>

#include "image/pixel_types.h"

namespace omb {

template <class S, class T, bool Rescale>
inline T convertSample(S v)
{
    if constexpr (std::is_same_v<S, T>) {
        return v;
    } else if constexpr (isIntegerPixel<S> && isIntegerPixel<T>) {
        constexpr bool sSigned = PixelTraits<S>::isSigned;
        constexpr bool tSigned = PixelTraits<T>::isSigned;
        if constexpr (!Rescale) {
            const __int128 x = v;
            if (x < static_cast<__int128>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
            if (x > static_cast<__int128>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
            return static_cast<T>(v);
        } else {
            constexpr int k = PixelTraits<T>::valueBits - PixelTraits<S>::valueBits;
            if constexpr (sSigned && !tSigned) {
                if (v < 0) return T(0);
            }
            if constexpr (k > 0) {
                if constexpr (!tSigned)
                    return static_cast<T>(static_cast<uint64_t>(v) << k);
                else
                    return static_cast<T>(static_cast<int64_t>(v) * (int64_t(1) << k));
            } else {
                constexpr int t = -k;
                using W = std::conditional_t<sSigned, int64_t, uint64_t>;
                constexpr W maxS = static_cast<W>(std::numeric_limits<S>::max());
                constexpr W h = W(1) << (t - 1);
                const W w = static_cast<W>(v);
                const W sum = w >= maxS - h ? maxS : w + h;
                return static_cast<T>(sum / (W(1) << t)); // C++ division truncates toward zero
            }
        }
    } else if constexpr (isIntegerPixel<S>) { // to a floating type
        if constexpr (Rescale) {
            const double q = static_cast<double>(v) / static_cast<double>(std::numeric_limits<S>::max());
            if constexpr (std::is_same_v<T, double>)
                return q;
            else
                return T(static_cast<float>(q));
        } else {
            if constexpr (std::is_same_v<T, double>)
                return static_cast<double>(v);
            else
                return T(static_cast<float>(v));
        }
    } else if constexpr (isIntegerPixel<T>) { // from a floating type
        using P = std::conditional_t<std::is_same_v<S, double>, double, float>;
        const P x0 = static_cast<P>(v);
        constexpr P maxT = static_cast<P>(std::numeric_limits<T>::max());
        P x;
        P low;
        if constexpr (Rescale) {
            x = x0 * maxT;
            x = x + P(0.5);
            low = PixelTraits<T>::isSigned ? -maxT : P(0);
        } else {
            x = x0 + P(0.5);
            low = static_cast<P>(std::numeric_limits<T>::min());
        }
        if (std::isnan(x)) return T(0);
        if (x >= maxT) return std::numeric_limits<T>::max();
        if (x <= low) return static_cast<T>(low);
        return static_cast<T>(x);
    } else { // floating to floating
        if constexpr (std::is_same_v<T, double>)
            return toDouble(v);
        else if constexpr (std::is_same_v<T, float>)
            return static_cast<float>(v);
        else
            return half(static_cast<float>(v));
    }
}

template <class S, class T>
inline T convertSample(S v, bool rescale)
{
    return rescale ? convertSample<S, T, true>(v) : convertSample<S, T, false>(v);
}

// The luminance (0.587 G + 0.299 R) + 0.114 B in double, taken back into S
// (integers truncate toward zero, float16 through float).
template <class S>
inline S luminance(S r, S g, S b)
{
    // One product per statement: clang would otherwise fuse a product and a
    // sum (and fold constants that way), which changes the truncated result.
    const double wg = 0.587 * toDouble(g);
    const double wr = 0.299 * toDouble(r);
    const double wb = 0.114 * toDouble(b);
    const double l = (wg + wr) + wb;
    if constexpr (isIntegerPixel<S>) {
        constexpr double lo = static_cast<double>(std::numeric_limits<S>::lowest());
        constexpr double hi = static_cast<double>(std::numeric_limits<S>::max());
        if (l <= lo) return std::numeric_limits<S>::lowest();
        if (l >= hi) return std::numeric_limits<S>::max();
        return static_cast<S>(l);
    } else if constexpr (std::is_same_v<S, double>) {
        return l;
    } else {
        return S(static_cast<float>(l));
    }
}

} // namespace omb
