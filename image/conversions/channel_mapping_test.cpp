#include "image/conversions/channel_mapping.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/io/io_test_support.h"

using namespace omb;

TEST(ChannelMapping, ConvertsRunsByDataTypeCode)
{
    const ChannelLayout grey = ChannelLayout::fromPreset(ChannelLayout::PresetGrey);
    const ChannelLayout rgb = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    const ChannelLayout rgba = ChannelLayout::fromPreset(ChannelLayout::PresetRGBA);

    // One grey sample through the run converter, chosen by data-type codes as
    // the image readers and writers call it.
    auto one = [&](auto v, DataType s, auto out, DataType t) {
        ChannelMapping(grey, grey).convert(&v, s, &out, t, 1, true);
        return out;
    };
    EXPECT_EQ(one(uint8_t(255), DataType8u, uint16_t(0), DataType16u), 65280);
    EXPECT_EQ(one(uint8_t(255), DataType8u, int16_t(0), DataType16i), 32640);
    EXPECT_EQ(one(uint16_t(65407), DataType16u, uint8_t(0), DataType8u), 255);
    EXPECT_EQ(one(uint16_t(384), DataType16u, uint8_t(0), DataType8u), 2);
    EXPECT_EQ(one(int8_t(100), DataType8i, uint8_t(0), DataType8u), 200);
    EXPECT_EQ(one(int8_t(-5), DataType8i, uint8_t(0), DataType8u), 0);
    EXPECT_EQ(one(uint8_t(255), DataType8u, 0.0f, DataType32f), 1.0f);
    EXPECT_EQ(one(0.5f, DataType32f, uint8_t(0), DataType8u), 128);
    EXPECT_EQ(one(2.0f, DataType32f, uint16_t(0), DataType16u), 65535);
    EXPECT_EQ(one(-2.0f, DataType32f, int16_t(0), DataType16i), -32767);
    EXPECT_EQ(one(std::numeric_limits<float>::quiet_NaN(), DataType32f, uint8_t(7), DataType8u), 0);

    const uint8_t pixel[3] = {10, 20, 30};
    uint8_t out[4] = {};
    ChannelMapping(rgb, ChannelLayout::fromPreset(ChannelLayout::PresetBGRA))
        .convert(pixel, DataType8u, out, DataType8u, 1, true);
    EXPECT_EQ(out[0], 30);
    EXPECT_EQ(out[1], 20);
    EXPECT_EQ(out[2], 10);
    EXPECT_EQ(out[3], 255);
    ChannelMapping(rgb, grey).convert(pixel, DataType8u, out, DataType8u, 1, true);
    EXPECT_EQ(out[0], 18); // 0.299*10 + 0.587*20 + 0.114*30 = 18.15
    ChannelMapping(ChannelLayout(2), rgb).convert(pixel, DataType8u, out, DataType8u, 1, true);
    EXPECT_EQ(out[0], 10); // the first channel without a role is grey
    EXPECT_EQ(out[2], 10);
    EXPECT_EQ(test::messageOf([&] {
                  ChannelMapping(rgb, rgba).convert(pixel, DataTypeUndefined, out, DataType8u, 1, true);
              }),
              "Unsupported data type: undefined");
}
