#pragma once
// One sample of any of the eleven sample types to and from an 8-bit value, as
// colours are shown, painted and written to 8-bit files. Integer types shift
// (rounding half up, saturating at 255); float types scale by 255. A byte
// taken to a wider integer type and back gives the byte again (int8 apart).

#include <cstdint>
#include <limits>
#include <type_traits>

#include "image/pixel_types.h"

namespace omb {

namespace detail {
// Shift between a type's value range and 8 bits.
template <class T>
inline constexpr int uint8Shift = PixelTraits<T>::valueBits - 8;
} // namespace detail

template <class T>
inline uint8_t sampleToUInt8(T v)
{
    if constexpr (std::is_same_v<T, uint8_t>) {
        return v;
    } else if constexpr (std::is_same_v<T, int8_t>) {
        return v < 0 ? uint8_t(0) : static_cast<uint8_t>(2 * v);
    } else if constexpr (isIntegerPixel<T>) {
        constexpr int k = detail::uint8Shift<T>;
        constexpr T half = T(T(1) << (k - 1));
        if constexpr (PixelTraits<T>::isSigned) {
            if (v < 0) return 0;
        }
        if (v >= std::numeric_limits<T>::max() - half) return 255;
        return static_cast<uint8_t>((v + half) >> k);
    } else {
        using P = std::conditional_t<std::is_same_v<T, double>, double, float>;
        const P x = static_cast<P>(v) * P(255) + P(0.5);
        if (x < P(0)) return 0;
        if (x > P(255)) return 255;
        return static_cast<uint8_t>(x);
    }
}

template <class T>
inline T sampleFromUInt8(uint8_t v)
{
    if constexpr (std::is_same_v<T, uint8_t>) {
        return v;
    } else if constexpr (std::is_same_v<T, int8_t>) {
        return v >= 254 ? int8_t(127) : static_cast<int8_t>((v + 1) >> 1);
    } else if constexpr (isIntegerPixel<T>) {
        using U = std::make_unsigned_t<T>;
        return static_cast<T>(static_cast<U>(v) << detail::uint8Shift<T>);
    } else {
        const double q = static_cast<double>(v) / 255.0;
        if constexpr (std::is_same_v<T, double>)
            return q;
        else
            return T(static_cast<float>(q));
    }
}

} // namespace omb
