#include "image/conversions/float_arithmetic.h"

#include <gtest/gtest.h>

#include "image/testing/support.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "base/errors.h"
#include "image/conversions/channel_split.h"

using namespace omb;

namespace {

typed_image<float> floats(std::initializer_list<float> values, uint64_t channels = 1)
{
    typed_image<float> img(values.size() / channels, 1, channels);
    std::copy(values.begin(), values.end(), img.data());
    return img;
}

using imagetest::samples;

} // namespace

TEST(FloatArithmetic, ValuesAndMasks)
{
    const float nan = std::nanf("");
    EXPECT_EQ(samples(image_threshold(floats({0.5f, 0.50001f, nan}), 0.5f)), (std::vector<double>{0, 255, 0}));
    typed_image<float> c = floats({nan, -2, 7, 0.5f});
    image_clamp(c, 0, 1);
    EXPECT_TRUE(std::isnan(c.at(0, 0)));
    EXPECT_EQ(c.at(1, 0), 0);
    EXPECT_EQ(c.at(2, 0), 1);
    // low above high: the upper bound is tested first.
    typed_image<float> inverted = floats({0.5f, 7, -1});
    image_clamp(inverted, 1, 0);
    EXPECT_EQ(samples(inverted), (std::vector<double>{0, 0, 1}));

    typed_image<float> q = image_divide(floats({1, 0}), floats({0, 0}));
    EXPECT_TRUE(std::isinf(q.at(0, 0)));
    EXPECT_TRUE(std::isnan(q.at(1, 0)));
    EXPECT_EQ(samples(image_subtract(floats({5, 1}), floats({2, 3}))), (std::vector<double>{3, -2}));
    EXPECT_EQ(samples(image_multiply(floats({5, 1}), floats({2, 3}))), (std::vector<double>{10, 3}));
    EXPECT_EQ(samples(image_add_value(floats({5, 1}), 0.5f)), (std::vector<double>{5.5, 1.5}));
    EXPECT_EQ(samples(image_multiply_value(floats({5, 1}), 2)), (std::vector<double>{10, 2}));

    EXPECT_EQ(samples(image_channel_min(floats({nan, 3, 2, nan, nan, nan}, 3))), (std::vector<double>{2, FLT_MAX}));
    EXPECT_EQ(samples(image_equal_value(floats({0.0f, -0.0f, nan}), 0.0f)), (std::vector<double>{255, 255, 0}));

    typed_image<uint8_t> a(3, 1, 1), b(3, 1, 1);
    a.at(0, 0) = 1, a.at(1, 0) = 0, a.at(2, 0) = 255;
    b.at(0, 0) = 7, b.at(1, 0) = 255, b.at(2, 0) = 0;
    EXPECT_EQ(samples(image_and(a, b)), (std::vector<double>{255, 0, 0}));
    EXPECT_EQ(samples(image_or(a, b)), (std::vector<double>{255, 255, 255}));
    EXPECT_EQ(samples(image_equal_value(a, uint8_t(0))), (std::vector<double>{0, 255, 0}));

    typed_image<float> filled = floats({1, 2, 3});
    image_fill_value(filled, a, 9.0f);
    EXPECT_EQ(samples(filled), (std::vector<double>{9, 2, 9}));
    image_fill_value(a, b); // byte form, value 0 by default
    EXPECT_EQ(samples(a), (std::vector<double>{0, 0, 255}));

    typed_image<float> none = image_add_value(typed_image<float>(), 1);
    EXPECT_EQ(none.width() + none.height() + none.channels(), 0u);
}

TEST(FloatArithmetic, SizeMismatchesLeaveImagesAlone)
{
    typed_image<float> a = floats({1, 2}), b = floats({1, 2, 3});
    EXPECT_EQ(imagetest::messageOf([&] { image_subtract_explicit(a, b); }), "image_subtract_explicit: Different image sizes");
    EXPECT_EQ(imagetest::messageOf([&] { image_subtract(a, b); }), "image_subtract_explicit: Different image sizes");
    EXPECT_EQ(imagetest::messageOf([&] { image_multiply(a, b); }), "image_multiply_explicit: Different image sizes");
    EXPECT_EQ(imagetest::messageOf([&] { image_divide_explicit(a, b); }), "image_divide_explicit: Different image sizes");
    typed_image<uint8_t> m(3, 1, 1), m2(2, 1, 1);
    EXPECT_EQ(imagetest::messageOf([&] { image_and(m, m2); }), "image_and: Different image sizes");
    EXPECT_EQ(imagetest::messageOf([&] { image_or(m, m2); }), "image_or: Different image sizes");
    EXPECT_EQ(imagetest::messageOf([&] { image_fill_value(a, m, 5.0f); }), "image_fill_value: Different image sizes");
    EXPECT_EQ(samples(a), (std::vector<double>{1, 2}));

    // An operand paired with itself.
    image_multiply_explicit(a, a);
    EXPECT_EQ(samples(a), (std::vector<double>{1, 4}));
}

TEST(ChannelSplit, SplitJoinRepeat)
{
    typed_image<uint8_t> rgb(2, 1, 3);
    for (int i = 0; i < 6; ++i) rgb.data()[i] = uint8_t(i + 1);
    auto list = image_split_channels(rgb);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(samples(list[0]), (std::vector<double>{1, 4}));
    EXPECT_EQ(samples(list[2]), (std::vector<double>{3, 6}));
    EXPECT_EQ(samples(image_join_channels(list)), samples(rgb));

    typed_image<float> one = floats({1, 2});
    typed_image<float> three = image_repeat_channels(one, 3);
    EXPECT_EQ(three.channels(), 3u);
    EXPECT_EQ(samples(three), (std::vector<double>{1, 1, 1, 2, 2, 2}));
    EXPECT_TRUE(image_repeat_channels(one, 0).empty());
    EXPECT_TRUE(image_join_channels(std::vector<typed_image<float>>{}).empty());
    EXPECT_EQ(image_split_channels(typed_image<float>(4, 0, 2)).size(), 2u);

    // Images that do not fit each other are refused.
    list[1] = typed_image<uint8_t>(3, 1, 1);
    EXPECT_THROW(image_join_channels(list), image_size_mismatch);
    list[1] = typed_image<uint8_t>(2, 1, 2);
    EXPECT_THROW(image_join_channels(list), image_size_mismatch);
}
