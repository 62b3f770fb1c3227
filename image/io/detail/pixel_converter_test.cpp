#include "image/io/detail/pixel_converter.h"

#include <gtest/gtest.h>

#include <Imath/half.h>

namespace omb::detail {
namespace {

template <class S, class D>
D one(S v, DataType s, DataType d) {
    ChannelLayout grey = ChannelLayout::fromPreset(ChannelLayout::PresetGrey);
    PixelConverter c(grey, grey);
    D out{};
    c.convert(&v, s, &out, d, 1);
    return out;
}

TEST(PixelConverter, RescalesBetweenFullScales) {
    EXPECT_EQ((one<uint8_t, uint16_t>(255, DataType8u, DataType16u)), 65280);
    EXPECT_EQ((one<uint8_t, int16_t>(255, DataType8u, DataType16i)), 32640);
    EXPECT_EQ((one<uint16_t, uint8_t>(65407, DataType16u, DataType8u)), 255);
    EXPECT_EQ((one<uint16_t, uint8_t>(384, DataType16u, DataType8u)), 2);
    EXPECT_EQ((one<int8_t, uint8_t>(100, DataType8i, DataType8u)), 200);
    EXPECT_EQ((one<int8_t, uint8_t>(-5, DataType8i, DataType8u)), 0);
    EXPECT_FLOAT_EQ((one<uint8_t, float>(255, DataType8u, DataType32f)), 1.0f);
    EXPECT_EQ((one<float, uint8_t>(0.5f, DataType32f, DataType8u)), 128);
    EXPECT_EQ((one<float, uint16_t>(2.0f, DataType32f, DataType16u)), 65535);
    EXPECT_EQ((one<float, int16_t>(-2.0f, DataType32f, DataType16i)), -32767);
    EXPECT_EQ((one<float, uint8_t>(std::numeric_limits<float>::quiet_NaN(), DataType32f, DataType8u)), 0);
}

TEST(PixelConverter, RolesDecideTheMapping) {
    const ChannelLayout rgb = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    const ChannelLayout bgra = ChannelLayout::fromPreset(ChannelLayout::PresetBGRA);
    const ChannelLayout grey = ChannelLayout::fromPreset(ChannelLayout::PresetGrey);
    const uint8_t pixel[3] = {10, 20, 30};
    uint8_t out[4] = {};
    PixelConverter(rgb, bgra).convert(pixel, DataType8u, out, DataType8u, 1);
    EXPECT_EQ(out[0], 30);
    EXPECT_EQ(out[2], 10);
    EXPECT_EQ(out[3], 255);
    PixelConverter(rgb, grey).convert(pixel, DataType8u, out, DataType8u, 1);
    EXPECT_EQ(out[0], 18);  // 0.299*10 + 0.587*20 + 0.114*30 = 18.15
    EXPECT_TRUE(PixelConverter(rgb, rgb).isIdentity());
    EXPECT_FALSE(PixelConverter(rgb, bgra).isIdentity());
    ChannelLayout plain(2);
    PixelConverter(plain, rgb).convert(pixel, DataType8u, out, DataType8u, 1);
    EXPECT_EQ(out[0], 10);  // the first unnamed channel is grey
    EXPECT_EQ(out[2], 10);
    EXPECT_THROW(PixelConverter(rgb, bgra).convert(pixel, DataTypeUndefined, out, DataType8u, 1), std::runtime_error);
}

} // namespace
} // namespace omb::detail
