#pragma once
// Turning a computed value into a sample without undefined behaviour: integer
// types truncate toward zero and saturate at their range (NaN gives 0); the
// floating types round to nearest (float16 through float).

#include <cmath>
#include <limits>

#include "image/pixel_types.h"

namespace omb::detail {

template <class T>
inline T truncateToSample(double v)
{
    if constexpr (isIntegerPixel<T>) {
        // For 64-bit types the upper limit rounds up to 2^63 or 2^64, so any
        // value below it converts safely.
        constexpr double lo = static_cast<double>(std::numeric_limits<T>::lowest());
        constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
        if (std::isnan(v)) return T(0);
        if (v <= lo) return std::numeric_limits<T>::lowest();
        if (v >= hi) return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    } else if constexpr (std::is_same_v<T, half>) {
        return half(static_cast<float>(v));
    } else {
        return static_cast<T>(v);
    }
}

template <class T>
inline T truncateToSample(float v)
{
    if constexpr (isIntegerPixel<T>)
        return truncateToSample<T>(static_cast<double>(v));
    else if constexpr (std::is_same_v<T, half>)
        return half(v);
    else
        return static_cast<T>(v);
}

// A sample as float (float16 exactly, wider types rounded).
template <class T>
inline float toFloat(T v)
{
    return static_cast<float>(v);
}

} // namespace omb::detail
