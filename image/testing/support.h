#pragma once
// Small helpers shared by the image tests. Included only by tests.

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <string>

#include "image/typed_image.h"

namespace omb::imagetest {

// The eleven sample types, for typed test suites.
using AllPixelTypes = ::testing::Types<int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, float, double, half,
                                       int64_t, uint64_t>;

// The text of the exception f throws, or "<no exception>".
template <class F>
std::string messageOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

// Equal shapes and the same bytes in every row (NaN patterns included).
template <class T>
bool sameBits(const typed_image<T>& a, const typed_image<T>& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.channels() != b.channels()) return false;
    for (uint64_t y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), a.width() * a.channels() * sizeof(T)) != 0) return false;
    return true;
}

} // namespace omb::imagetest
