#pragma once
// The eleven sample types of images and what the image code needs to know of
// each: its data-type code, integer and sign flags, value bits and full value.

#include <cstdint>
#include <limits>
#include <type_traits>

#include <Imath/half.h>

#include "base/values/data_type.h"

namespace omb {

// float16 samples: IEEE 754 binary16. Widening to float is exact; narrowing
// from float rounds to nearest, ties to even (a double goes through float).
using half = Imath::half;

template <class T>
struct PixelTraits;

#define OMB_PIXEL_TRAITS(T, CODE, INTEGER, SIGNED, BITS)                                                               \
    template <>                                                                                                        \
    struct PixelTraits<T> {                                                                                            \
        static constexpr DataType type = CODE;                                                                         \
        static constexpr bool isInteger = INTEGER;                                                                     \
        static constexpr bool isSigned = SIGNED;                                                                       \
        /* bits that carry a non-negative value: width less the sign bit */                                           \
        static constexpr int valueBits = BITS;                                                                         \
    };
OMB_PIXEL_TRAITS(int8_t, DataType8i, true, true, 7)
OMB_PIXEL_TRAITS(uint8_t, DataType8u, true, false, 8)
OMB_PIXEL_TRAITS(int16_t, DataType16i, true, true, 15)
OMB_PIXEL_TRAITS(uint16_t, DataType16u, true, false, 16)
OMB_PIXEL_TRAITS(half, DataType16f, false, true, 0)
OMB_PIXEL_TRAITS(int32_t, DataType32i, true, true, 31)
OMB_PIXEL_TRAITS(uint32_t, DataType32u, true, false, 32)
OMB_PIXEL_TRAITS(float, DataType32f, false, true, 0)
OMB_PIXEL_TRAITS(int64_t, DataType64i, true, true, 63)
OMB_PIXEL_TRAITS(uint64_t, DataType64u, true, false, 64)
OMB_PIXEL_TRAITS(double, DataType64f, false, true, 0)
#undef OMB_PIXEL_TRAITS

// Applies X to every sample type, in the order the per-type families are built.
#define OMB_FOR_EACH_PIXEL_TYPE(X) X(int8_t) X(uint8_t) X(int16_t) X(uint16_t) X(int32_t) X(uint32_t) X(float) X(double) X(half) X(int64_t) X(uint64_t)

template <class T>
inline constexpr bool isIntegerPixel = PixelTraits<T>::isInteger;
template <class T>
inline constexpr bool isFloatPixel = !PixelTraits<T>::isInteger;

// The full value of a type: its maximum for the integer types, 1.0 for the
// floating types (an opaque alpha, full coverage).
template <class T>
inline T fullValue()
{
    if constexpr (PixelTraits<T>::isInteger)
        return std::numeric_limits<T>::max();
    else
        return T(1.0f);
}

// A sample widened to double: exact for every type but 64-bit integers beyond
// 2^53, which round to nearest.
template <class T>
inline double toDouble(T v)
{
    if constexpr (std::is_same_v<T, half>)
        return static_cast<double>(static_cast<float>(v));
    else
        return static_cast<double>(v);
}

// Throws std::runtime_error "Unsupported data type: <name>" ("undefined" for
// 0); for a code outside 0 to 11 the descriptor's own error comes first.
[[noreturn]] void throwUnsupportedDataType(DataType code);

} // namespace omb
