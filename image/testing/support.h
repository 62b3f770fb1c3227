#pragma once
// Small helpers shared by the image tests. Included only by tests.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/io/io_test_support.h"
#include "image/typed_image.h"

namespace omb::imagetest {

// The eleven sample types, for typed test suites.
using AllPixelTypes = ::testing::Types<int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, float, double, half,
                                       int64_t, uint64_t>;

// The text of the exception f throws, or "<no exception>".
using omb::test::messageOf;

// A layout of count channels with the roles at the given channel indices.
inline ChannelLayout layout(uint64_t count, std::initializer_list<std::pair<ChannelRole, int64_t>> roles)
{
    ChannelLayout l(count);
    for (auto [r, i] : roles) l.roles[r] = i;
    return l;
}

// Every sample of the image as a double, row by row.
template <class T>
std::vector<double> samples(const typed_image<T>& img)
{
    std::vector<double> out;
    for (uint64_t y = 0; y < img.height(); ++y)
        for (uint64_t i = 0; i < img.width() * img.channels(); ++i) out.push_back(toDouble(img.row(y)[i]));
    return out;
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
