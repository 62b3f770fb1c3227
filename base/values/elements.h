#pragma once
// Conversion of single Variant elements between the native element types,
// and parsing of one element from text. Every conversion is defined for every
// value: narrowing integers wrap, floating values truncate toward zero, and
// NaN or out-of-range floating values take fixed results (never undefined
// behaviour). Nothing saturates.

#include <Imath/half.h>

#include <cstdint>
#include <string>
#include <type_traits>

namespace omb {

namespace detail {

// Truncation toward zero to a signed 32-bit integer; NaN, infinities and
// values outside [-2^31, 2^31) give -2^31.
inline int32_t truncToInt32(double v)
{
    if (v >= -2147483648.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    return INT32_MIN;
}

// As truncToInt32 over [-2^63, 2^63), else -2^63.
inline int64_t truncToInt64(double v)
{
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0) return static_cast<int64_t>(v);
    return INT64_MIN;
}

// Below 2^63 (NaN included) the pattern of truncToInt64; [2^63, 2^64)
// truncated exactly; 2^64 and above give 2^63.
inline uint64_t truncToUInt64(double v)
{
    if (v >= 9223372036854775808.0) {
        if (v < 18446744073709551616.0) return static_cast<uint64_t>(v);
        return uint64_t(1) << 63;
    }
    return static_cast<uint64_t>(truncToInt64(v));
}

} // namespace detail

// One element of S as D. S and D are bool, the integer types, half, float or
// double. Integers convert with wrap-around in two's complement; anything into
// bool is a non-zero test (NaN is not zero); floating into 8-, 16- and signed
// 32-bit integers goes through truncToInt32, into unsigned 32-bit and signed
// 64-bit through truncToInt64, into unsigned 64-bit through truncToUInt64;
// into half always through float first (nearest, ties to even).
template <class D, class S>
inline D elementCast(S value)
{
    if constexpr (std::is_same_v<S, half>) {
        if constexpr (std::is_same_v<D, half>) return value;
        else return elementCast<D>(static_cast<float>(value));
    } else if constexpr (std::is_same_v<D, bool>) {
        return value != S(0);
    } else if constexpr (std::is_same_v<D, half>) {
        return half(elementCast<float>(value));
    } else if constexpr (std::is_floating_point_v<D> || std::is_integral_v<S>) {
        return static_cast<D>(value);
    } else if constexpr (sizeof(D) < 4 || (sizeof(D) == 4 && std::is_signed_v<D>)) {
        return static_cast<D>(detail::truncToInt32(value));
    } else if constexpr (sizeof(D) == 4 || std::is_signed_v<D>) {
        return static_cast<D>(detail::truncToInt64(value));
    } else {
        return detail::truncToUInt64(value);
    }
}

// One element from text, as Variant text conversion reads it: bool is true
// only for "yes", "true" or "1"; int is the leading decimal integer (atoi,
// wrapped to 32 bits); unsigned int, the 64-bit types and long read the
// leading integer of the text by formatted stream extraction (0 when there is
// none); half, float and double read the leading floating number (strtod
// grammar, correctly rounded to the type). All in the "C" numeric locale;
// nothing is trimmed but leading white space, and no text is an error.
// Instances: bool, int, unsigned int, long, unsigned long, long long,
// unsigned long long, half, float, double.
template <class T>
T parseElement(const std::string& text);

extern template bool parseElement<bool>(const std::string&);
extern template int parseElement<int>(const std::string&);
extern template unsigned int parseElement<unsigned int>(const std::string&);
extern template long parseElement<long>(const std::string&);
extern template unsigned long parseElement<unsigned long>(const std::string&);
extern template long long parseElement<long long>(const std::string&);
extern template unsigned long long parseElement<unsigned long long>(const std::string&);
extern template half parseElement<half>(const std::string&);
extern template float parseElement<float>(const std::string&);
extern template double parseElement<double>(const std::string&);

} // namespace omb
