#include "image/arithmetic.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <typeinfo>

#include "base/parallelism.h"
#include "image/detail/dispatch.h"
#include "image/typed_image.h"

using namespace omb;
namespace sat = omb::saturating;

namespace {

any_image pixel(DataType type, double v)
{
    any_image img(1, 1, 1, type);
    dispatchPixelType(type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        if constexpr (std::is_same_v<T, uint64_t> || std::is_same_v<T, int64_t>)
            typed_image<T>(img).at(0, 0) = static_cast<T>(v);
        else
            typed_image<T>(img).at(0, 0) = T(v);
    });
    return img;
}

double value(const any_image& img)
{
    return dispatchPixelType(img.dataType(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        return toDouble(typed_image<T>(img).at(0, 0));
    });
}

enum Op { Add, Sub, Mul, Div, AddS, SubS, MulS, DivS };

any_image run(Op op, const any_image& a, const any_image& b, double s)
{
    switch (op) {
    case Add: return sat::image_add(a, b);
    case Sub: return sat::image_subtract(a, b);
    case Mul: return sat::image_multiply(a, b);
    case Div: return sat::image_divide(a, b);
    case AddS: return sat::image_add_scalar(a, s);
    case SubS: return sat::image_subtract_scalar(a, s);
    case MulS: return sat::image_multiply_scalar(a, s);
    case DivS: return sat::image_divide_scalar(a, s);
    }
    return {};
}

} // namespace

TEST(SaturatingArithmetic, SampleRulesByType)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        DataType type;
        Op op;
        double a, b; // b is the scalar of the scalar forms
        double expected;
    };
    const Case cases[] = {
        {DataType8i, Add, 127, 1, 127},          {DataType8i, Add, -128, -1, -128},
        {DataType8u, Add, 254, 1, 255},          {DataType8i, Div, 7, 2, 3},
        {DataType8i, Div, -7, 2, -3},            {DataType8i, Div, 5, 0, 127},
        {DataType8i, Div, -5, 0, -128},          {DataType8i, Div, 0, 0, 0},
        {DataType8i, Div, -128, -1, 127},        {DataType8u, Div, 5, 0, 255},
        {DataType8i, AddS, -100, 0.7, -99},      {DataType8u, AddS, 254, 0.5, 254},
        {DataType8u, AddS, 10, -10.5, 0},        {DataType8u, MulS, 255, 0.5, 127},
        {DataType8i, DivS, 5, -0.0, -128},       {DataType8u, DivS, 5, -0.0, 0},
        {DataType8i, SubS, 3, nan, 0},           {DataType8u, Sub, 3, 5, 0},
        {DataType16i, Mul, -32768, -32768, 32767}, {DataType16u, Mul, 300, 300, 65535},
        {DataType16u, AddS, 0, 0.999, 0},        {DataType16i, MulS, -3, 0.5, -1},
        {DataType32i, Div, 0, 0, -2147483648.0}, {DataType32i, Div, -2147483648.0, -1, 2147483647},
        {DataType32i, AddS, 2147483646, 0.9999999999, 2147483647},
        {DataType32u, Add, 2147483648.0, 2147483647, 4294967295.0}, {DataType32u, Sub, 0, 1, 0},
        {DataType32i, MulS, 0, inf, -2147483648.0}, {DataType32u, DivS, 7, -0.0, 0},
        {DataType32f, Add, 3.4028234663852886e38, 3.4028234663852886e38, 3.4028234663852886e38},
        {DataType32f, Div, 1, -0.0, -3.4028234663852886e38}, {DataType32f, AddS, 0, 1e39, 3.4028234663852886e38},
        {DataType32f, MulS, 9, 0.1, double(float(0.9))},     {DataType64f, MulS, 1.7976931348623157e308, 2, 1.7976931348623157e308},
        {DataType64f, AddS, -inf, 0, -1.7976931348623157e308},
        {DataType16f, Add, 65504, 65504, 65504}, {DataType16f, Sub, -65504, 1, -65504},
        {DataType16f, MulS, 3, 0.1, 0.300048828125}, {DataType16f, AddS, 1, std::ldexp(1.0, -11) + std::ldexp(1.0, -30), 1},
        {DataType64i, AddS, 0, nan, -9223372036854775808.0}, {DataType64u, AddS, 0, nan, 9223372036854775808.0},
        {DataType64u, AddS, 0, 1e30, 18446744073709551615.0}, {DataType64i, MulS, 1, -1e30, -9223372036854775808.0},
        {DataType64u, Sub, 3, 5, 0},
    };
    for (const Case& c : cases) {
        any_image r = run(c.op, pixel(c.type, c.a), pixel(c.type, c.b), c.b);
        ASSERT_EQ(r.dataType(), c.type);
        EXPECT_EQ(value(r), c.expected) << DataTypeInfo(c.type).name << " op " << c.op << " " << c.a << ", " << c.b;
    }
    // NaN passes the floating store rules.
    EXPECT_TRUE(std::isnan(value(sat::image_divide(pixel(DataType32f, 0), pixel(DataType32f, 0)))));
    EXPECT_TRUE(std::isnan(value(sat::image_add_scalar(pixel(DataType16f, nan), 0))));
    // Signed zeros follow IEEE arithmetic.
    EXPECT_TRUE(std::signbit(value(sat::image_add(pixel(DataType64f, -0.0), pixel(DataType64f, -0.0)))));
}

TEST(SaturatingArithmetic, BitwiseOnRawBits)
{
    auto bits = [](const any_image& img) {
        uint64_t b = 0;
        std::memcpy(&b, img.bytes(), img.sampleSize());
        return b;
    };
    EXPECT_EQ(value(sat::image_bitwise_and(pixel(DataType8u, 12), pixel(DataType8u, 10))), 8);
    EXPECT_EQ(value(sat::image_bitwise_or(pixel(DataType8i, -128), pixel(DataType8i, 1))), -127);
    EXPECT_EQ(value(sat::image_bitwise_xor(pixel(DataType16u, 12), pixel(DataType16u, 10))), 6);
    EXPECT_EQ(bits(sat::image_bitwise_or(pixel(DataType32f, 1), pixel(DataType32f, 2))), 0x7f800000u);
    EXPECT_EQ(bits(sat::image_bitwise_or(pixel(DataType16f, 1), pixel(DataType16f, 2))), 0x7C00u);
    EXPECT_EQ(bits(sat::image_bitwise_xor(pixel(DataType64f, 5), pixel(DataType64f, 5))), 0u);
}

TEST(SaturatingArithmetic, EmptyAndMismatchedInputs)
{
    any_image a(3, 2, 1, DataType8i), b(3, 2, 1, DataType8i);
    EXPECT_EQ(sat::image_add(any_image(), b).dataType(), DataTypeUndefined);
    EXPECT_EQ(sat::image_add(a, any_image(3, 2, 1, DataType8u)).dataType(), DataTypeUndefined);
    any_image wide = sat::image_add(a, any_image(4, 2, 1, DataType8i));
    EXPECT_EQ(wide.dataType(), DataType8i);
    EXPECT_EQ(wide.width(), 0u);

    typed_image<uint8_t> typed(3, 2, 1);
    EXPECT_THROW(sat::image_add(typed, a, b), std::bad_cast);
    EXPECT_EQ(typed.width(), 3u);
    typed_image<uint8_t> typedEmpty(2, 2, 1);
    sat::image_add(typedEmpty, any_image(), b);
    EXPECT_EQ(typedEmpty.dataType(), DataType8u);
    EXPECT_TRUE(typedEmpty.empty());
}

TEST(SaturatingArithmetic, DestinationsAndWords)
{
    typed_image<uint8_t> a(4, 3, 2), b(4, 3, 2);
    a.fill(100);
    b.fill(20);
    a.originX = 1;
    a.originY = 2;
    b.originX = 3;
    b.originY = 4;
    a.setChannelLayout(ChannelLayout::fromPreset(ChannelLayout::PresetGreyAlpha));
    any_image r = sat::image_subtract(a, b);
    EXPECT_EQ(r.originX, 1);
    EXPECT_EQ(r.originY, 4);
    EXPECT_EQ(r.role(ChannelAlpha), 1);
    EXPECT_EQ(sat::image_add_scalar(a, 1).originY, 2);

    // In place: the destination is the first input, and sharers see it.
    any_image dest = a;
    any_image sharer = a;
    sat::image_add(dest, dest, b);
    EXPECT_EQ(dest.bytes(), sharer.bytes());
    EXPECT_EQ(typed_image<uint8_t>(sharer).at(3, 2, 1), 120);
    sat::image_subtract(b, a, b); // a - b lands in b's buffer
    EXPECT_EQ(b.at(0, 0, 0), 100);

    // A view destination keeps its row length and the samples beside it.
    typed_image<uint8_t> big(6, 3, 2);
    big.fill(7);
    any_image view = big.view(1, 0, 4, 3);
    sat::image_add(view, a, a);
    EXPECT_EQ(view.rowLength(), 12u);
    EXPECT_EQ(big.at(1, 0, 0), 240);
    EXPECT_EQ(big.at(0, 0, 0), 7);
    EXPECT_EQ(big.at(5, 2, 1), 7);

    // A destination of another shape gets a new buffer; the old sharer keeps its values.
    any_image other(2, 2, 1, DataType8u);
    any_image keep = other;
    typed_image<uint8_t>(keep).fill(9);
    sat::image_add(other, a, a);
    EXPECT_NE(other.bytes(), keep.bytes());
    EXPECT_EQ(typed_image<uint8_t>(keep).at(1, 1), 9);
}

TEST(SaturatingArithmetic, SameResultForAnyThreadCount)
{
    typed_image<float> a(257, 301, 3), b(257, 301, 3);
    for (uint64_t y = 0; y < 301; ++y)
        for (uint64_t i = 0; i < 257 * 3; ++i) {
            a.row(y)[i] = float(std::sin(double(y * 1000 + i)));
            b.row(y)[i] = float(std::cos(double(y * 7 + i)));
        }
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    any_image one = sat::image_divide(a, b);
    omp_set_num_threads(15);
    any_image many = sat::image_divide(a, b);
    omp_set_num_threads(saved);
    EXPECT_EQ(std::memcmp(one.bytes(), many.bytes(), one.buffer().size()), 0);
}
