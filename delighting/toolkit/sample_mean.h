#pragma once
// Storing a mean computed in double back into a sample type: clamped to the
// type's finite range, integers truncated toward zero, NaN kept by the
// floating types.

#include <cstdint>
#include <limits>
#include <type_traits>

#include "image/pixel_types.h"

namespace omb {

template <class T>
inline T meanToSample(double m)
{
    if constexpr (std::is_same_v<T, half>) {
        if (m > 65504.0) m = 65504.0;
        else if (m < -65504.0) m = -65504.0;
        return half(static_cast<float>(m));
    } else if constexpr (std::is_same_v<T, float>) {
        constexpr double hi = std::numeric_limits<float>::max();
        if (m > hi) m = hi;
        else if (m < -hi) m = -hi;
        return static_cast<float>(m);
    } else if constexpr (std::is_same_v<T, double>) {
        constexpr double hi = std::numeric_limits<double>::max();
        if (m > hi) return hi;
        if (m < -hi) return -hi;
        return m;
    } else if constexpr (std::is_same_v<T, int64_t>) {
        if (!(m < 9223372036854775808.0)) return std::numeric_limits<int64_t>::max();
        if (m < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(m);
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        if (!(m < 18446744073709551616.0)) return std::numeric_limits<uint64_t>::max();
        if (m < 0.0) return 0;
        return static_cast<uint64_t>(m);
    } else {
        constexpr double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
        if (!(m < hi)) return std::numeric_limits<T>::max();
        if (m < lo) return std::numeric_limits<T>::min();
        return static_cast<T>(m);
    }
}

} // namespace omb
