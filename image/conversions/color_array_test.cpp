#include "image/conversions/color_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "base/values/variant.h"
#include "image/conversions/sample_uint8.h"

using namespace omb;

namespace {

ColorArray floatRgb(const std::vector<float>& samples)
{
    ColorArray a;
    a.create(samples.size() / 3, ChannelLayout::fromPreset(ChannelLayout::PresetRGB), DataType32f);
    std::memcpy(a.bytes.data(), samples.data(), samples.size() * sizeof(float));
    return a;
}

} // namespace

TEST(SampleUInt8, IntegerShiftsRoundHalfUpAndSaturate)
{
    EXPECT_EQ(sampleToUInt8<int16_t>(-1), 0);
    EXPECT_EQ(sampleToUInt8<int16_t>(63), 0);
    EXPECT_EQ(sampleToUInt8<int16_t>(64), 1);
    EXPECT_EQ(sampleToUInt8<int16_t>(32702), 255);
    EXPECT_EQ(sampleToUInt8<int16_t>(32767), 255);
    EXPECT_EQ(sampleToUInt8<uint16_t>(127), 0);
    EXPECT_EQ(sampleToUInt8<uint16_t>(128), 1);
    EXPECT_EQ(sampleToUInt8<uint16_t>(65535), 255);
    EXPECT_EQ(sampleToUInt8<int8_t>(-1), 0);
    EXPECT_EQ(sampleToUInt8<int8_t>(127), 254);
    EXPECT_EQ(sampleFromUInt8<int8_t>(253), 127);
    EXPECT_EQ(sampleFromUInt8<int8_t>(254), 127);
    EXPECT_EQ(sampleFromUInt8<int8_t>(2), 1);
    EXPECT_EQ(sampleFromUInt8<int8_t>(3), 2);
    EXPECT_EQ(sampleToUInt8<uint64_t>(UINT64_MAX), 255);
    EXPECT_EQ(sampleToUInt8<int64_t>(INT64_MAX), 255);
}

TEST(SampleUInt8, EveryByteSurvivesTheWiderIntegerTypes)
{
    for (int b = 0; b < 256; ++b) {
        const uint8_t v = static_cast<uint8_t>(b);
        EXPECT_EQ(sampleToUInt8(sampleFromUInt8<int16_t>(v)), v);
        EXPECT_EQ(sampleToUInt8(sampleFromUInt8<uint16_t>(v)), v);
        EXPECT_EQ(sampleToUInt8(sampleFromUInt8<int32_t>(v)), v);
        EXPECT_EQ(sampleToUInt8(sampleFromUInt8<uint32_t>(v)), v);
        EXPECT_EQ(sampleToUInt8(sampleFromUInt8<int64_t>(v)), v);
        EXPECT_EQ(sampleToUInt8(sampleFromUInt8<uint64_t>(v)), v);
    }
}

TEST(SampleUInt8, FloatTypesScaleBy255)
{
    EXPECT_EQ(sampleToUInt8(0.5f), 128);
    EXPECT_EQ(sampleToUInt8(1.0f), 255);
    EXPECT_EQ(sampleToUInt8(-0.2f), 0);
    EXPECT_EQ(sampleToUInt8(2.0f), 255);
    EXPECT_EQ(sampleFromUInt8<half>(0).bits(), 0x0000);
    EXPECT_EQ(sampleFromUInt8<half>(1).bits(), 0x1C04);
    EXPECT_EQ(sampleFromUInt8<half>(128).bits(), 0x3804);
    EXPECT_EQ(sampleFromUInt8<half>(255).bits(), 0x3C00);
}

TEST(ColorArray, DefaultIsEmptyUInt8Rgb)
{
    ColorArray a;
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.dataType, DataType8u);
    EXPECT_EQ(a.channels, 3u);
    EXPECT_TRUE(a.image().empty());
    EXPECT_TRUE(a.toRgb8().empty());
}

TEST(ColorArray, ResizeZeroFillsNewBytesAndKeepsOld)
{
    ColorArray a = floatRgb({1, 2, 3, 4, 5, 6});
    a.resize(5);
    ASSERT_EQ(a.bytes.size(), 60u);
    EXPECT_EQ(a.valueAsDouble(1, 2), 6.0);
    for (size_t i = 24; i < 60; ++i) EXPECT_EQ(a.bytes[i], 0) << i;
    a.resize(1);
    EXPECT_EQ(a.bytes.size(), 12u);
    EXPECT_EQ(a.valueAsDouble(0, 0), 1.0);
}

TEST(ColorArray, SetValueTruncatesAndKeepsTheLowBits)
{
    ColorArray a;
    a.resize(1);
    a.setValue(0, 0, 300.7);
    a.setValue(0, 1, -1.5);
    EXPECT_EQ(a.bytes[0], 44);
    EXPECT_EQ(a.bytes[1], 255);
    ColorArray b;
    b.create(1, ChannelLayout(1), DataType16u);
    b.setValue(0, 0, 70000.0);
    EXPECT_EQ(b.valueAsDouble(0, 0), 4464.0);
    ColorArray c;
    c.create(1, ChannelLayout(1), DataType64u);
    *c.data<uint64_t>(0) = UINT64_MAX;
    EXPECT_EQ(c.valueAsDouble(0, 0), 18446744073709551616.0);
    c.setValue(0, 0, 1e19);
    EXPECT_EQ(*c.data<uint64_t>(0), 10000000000000000000ull);
}

TEST(ColorArray, AppendTakesFormatOrConverts)
{
    ColorArray empty;
    const ColorArray f = floatRgb({0.5f, 1.2f, -0.1f});
    empty.append(f);
    EXPECT_EQ(empty.dataType, DataType32f);
    EXPECT_EQ(empty.valueAsDouble(0, 1), double(1.2f));

    ColorArray bytes;
    bytes.assignRgb8({{10, 20, 30}});
    ColorArray bgr;
    bgr.assignRgb8({{1, 2, 3}});
    bgr.roles[0] = 2;
    bgr.roles[2] = 0;
    bytes.append(bgr); // same type and count: copied sample for sample
    EXPECT_EQ(bytes.size(), 2u);
    EXPECT_EQ(bytes.bytes[3], 1);

    bytes.append(floatRgb({1.0f, 0.0f, 0.5f})); // converted by rescaling
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_EQ(bytes.rgb8(2), (vector3<uint8_t>{255, 0, 128}));
}

TEST(ColorArray, AppendRangeOfNothingFromElementsIsAnEmptyImage)
{
    ColorArray a;
    ColorArray b = floatRgb({1, 2, 3});
    EXPECT_THROW(a.appendRange(b, 0, 0), empty_image);
    ColorArray none;
    EXPECT_NO_THROW(a.appendRange(none, 0, 0));
    ColorArray c;
    c.assignRgb8({{1, 1, 1}});
    c.appendMasked(b, {0});
    EXPECT_EQ(c.size(), 1u);
}

TEST(ColorArray, Rgb8NeedsAllThreeRoles)
{
    ColorArray grey;
    grey.create(1, ChannelLayout::fromPreset(ChannelLayout::PresetGrey), DataType8u);
    grey.bytes[0] = 77;
    EXPECT_EQ(grey.rgb8(0), (vector3<uint8_t>{0, 0, 0}));
    grey.setRgb8(0, {1, 2, 3});
    EXPECT_EQ(grey.bytes[0], 77);
    const ColorArray f = floatRgb({0.5f, 1.2f, -0.1f});
    EXPECT_EQ(f.rgb8(0), (vector3<uint8_t>{128, 255, 0}));
}

TEST(ColorArray, AssignFromEmptyImageKeepsFormat)
{
    ColorArray a = floatRgb({1, 2, 3});
    a.assignFromImage(any_image());
    EXPECT_TRUE(a.bytes.empty());
    EXPECT_EQ(a.dataType, DataType32f);
    EXPECT_EQ(a.channels, 3u);
}

TEST(ColorArray, FilterKeepsOrder)
{
    ColorArray a;
    a.assignRgb8({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
    a.filter({1, 0, 1, 0}, false);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a.bytes[0], 2);
    EXPECT_EQ(a.bytes[3], 4);
}

TEST(ColorArray, LayoutCountMustMatch)
{
    ColorArray a;
    EXPECT_THROW(
        {
            try {
                a.setChannelLayout(ChannelLayout::fromPreset(ChannelLayout::PresetRGBA));
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Unexpected channel count");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(a.roles[0], 0);
}

TEST(ColorArray, ElementValuesRoundTrip)
{
    ColorArray a = floatRgb({1, 2, 3});
    const Variant v = a.elementValue(0);
    EXPECT_EQ(v.typeCode(), Variant::FloatArray);
    EXPECT_EQ(v.count(), 3u);
    ColorArray b;
    b.resize(1);
    b.setElementValue(0, Variant(std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(b.bytes[2], 9);
    EXPECT_THROW(b.setElementValue(0, Variant(std::vector<int32_t>{7, 8})), std::runtime_error);
    EXPECT_THROW(b.setElement(0, nullptr), std::runtime_error);
}
