#include "image/convert.h"

#include <gtest/gtest.h>

#include "image/testing/support.h"
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/errors.h"
#include "image/conversions/sample_conversion.h"
#include "image/detail/dispatch.h"

using namespace omb;

namespace {

using imagetest::layout;

std::vector<int32_t> mapOf(const ChannelLayout& s, const ChannelLayout& t) { return ChannelMapping(s, t).map(); }

const ChannelLayout kRGB = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
const ChannelLayout kRGBA = ChannelLayout::fromPreset(ChannelLayout::PresetRGBA);
const ChannelLayout kBGR = ChannelLayout::fromPreset(ChannelLayout::PresetBGR);
const ChannelLayout kGrey = ChannelLayout::fromPreset(ChannelLayout::PresetGrey);

} // namespace

TEST(ChannelMapping, MapsByRole)
{
    using V = std::vector<int32_t>;
    EXPECT_EQ(mapOf(kRGB, kRGBA), (V{0, 1, 2, -2}));
    EXPECT_EQ(mapOf(kBGR, kRGBA), (V{2, 1, 0, -2}));
    EXPECT_FALSE(ChannelMapping(kBGR, kRGBA).isIdentity());
    EXPECT_EQ(mapOf(kRGB, kGrey), (V{-3}));
    EXPECT_EQ(mapOf(kRGB, ChannelLayout(1)), (V{-3})); // a channel without role is an implicit grey
    EXPECT_EQ(mapOf(kGrey, kRGB), (V{0, 0, 0}));
    EXPECT_EQ(mapOf(ChannelLayout(1), kRGB), (V{0, 0, 0}));
    EXPECT_EQ(mapOf(kGrey, kRGBA), (V{0, 0, 0, -2}));
    EXPECT_EQ(mapOf(kRGBA, kRGB), (V{0, 1, 2}));
    EXPECT_FALSE(ChannelMapping(kRGBA, kRGB).isIdentity());
    EXPECT_EQ(mapOf(kRGBA, layout(4, {{ChannelRed, 0}, {ChannelGreen, 1}, {ChannelBlue, 2}})), (V{0, 1, 2, 3}));
    EXPECT_EQ(mapOf(layout(5, {{ChannelRed, 0}, {ChannelGreen, 1}, {ChannelBlue, 2}}), ChannelLayout(5)),
              (V{-3, 3, 4, -1, -1}));
    EXPECT_EQ(mapOf(ChannelLayout(2), ChannelLayout(2)), (V{0, 1}));
    EXPECT_EQ(mapOf(ChannelLayout(1), ChannelLayout(2)), (V{0, -1}));
    EXPECT_EQ(mapOf(kRGB, ChannelLayout::fromPreset(ChannelLayout::PresetRGBNir)), (V{0, 1, 2, -1}));
    // A source with colours and a grey channel: grey is computed, not copied.
    EXPECT_EQ(mapOf(layout(4, {{ChannelRed, 0}, {ChannelGreen, 1}, {ChannelBlue, 2}, {ChannelGrey, 3}}), kGrey),
              (V{-3}));

    ChannelLayout colourSource = kRGB;
    colourSource.sourceOverrides[ChannelGrey] = 1;
    EXPECT_EQ(mapOf(kRGB, colourSource), (V{1, 1, 1}));
    colourSource.sourceOverrides[ChannelGrey] = 3; // not below the source count: ignored
    EXPECT_EQ(mapOf(kRGB, colourSource), (V{0, 1, 2}));
    ChannelLayout greyAlpha = ChannelLayout::fromPreset(ChannelLayout::PresetGreyAlpha);
    ChannelLayout twoChannels(2);
    EXPECT_EQ(mapOf(kGrey, greyAlpha), (V{0, -2}));
    greyAlpha.sourceOverrides[ChannelAlpha] = 1;
    EXPECT_EQ(mapOf(twoChannels, greyAlpha), (V{0, 1}));

    EXPECT_TRUE(ChannelMapping(kRGB, kRGB).isIdentity());
    EXPECT_TRUE(ChannelMapping(ChannelLayout(), ChannelLayout()).isIdentity());
}

TEST(SampleConversion, RulesOfThePairs)
{
    // Rescaled integers: shifts, not linear maps.
    EXPECT_EQ((convertSample<uint8_t, uint16_t>(255, true)), 65280);
    EXPECT_EQ((convertSample<uint8_t, uint16_t>(255, false)), 255);
    EXPECT_EQ((convertSample<uint16_t, uint8_t>(127, true)), 0);
    EXPECT_EQ((convertSample<uint16_t, uint8_t>(128, true)), 1);
    EXPECT_EQ((convertSample<uint16_t, uint8_t>(383, true)), 1);
    EXPECT_EQ((convertSample<uint16_t, uint8_t>(384, true)), 2);
    EXPECT_EQ((convertSample<uint16_t, uint8_t>(65535, true)), 255);
    EXPECT_EQ((convertSample<uint16_t, uint8_t>(300, false)), 255);
    for (auto [v, e] : {std::pair{0, 0}, {1, 1}, {2, 1}, {252, 126}, {253, 127}, {255, 127}})
        EXPECT_EQ((convertSample<uint8_t, int8_t>(uint8_t(v), true)), e) << v;
    EXPECT_EQ((convertSample<int8_t, uint8_t>(-5, true)), 0);
    EXPECT_EQ((convertSample<int8_t, uint8_t>(127, true)), 254);
    EXPECT_EQ((convertSample<int8_t, uint8_t>(127, false)), 127);
    for (auto [v, e] : {std::pair{-32768, -127}, {-640, -2}, {-384, -1}, {-383, 0}, {-129, 0}, {127, 0}, {128, 1},
                        {32767, 127}})
        EXPECT_EQ((convertSample<int16_t, int8_t>(int16_t(v), true)), e) << v;
    EXPECT_EQ((convertSample<int16_t, int8_t>(-300, false)), -128);
    EXPECT_EQ((convertSample<int8_t, int16_t>(-128, true)), -32768);
    EXPECT_EQ((convertSample<uint8_t, int16_t>(255, true)), 32640);
    EXPECT_EQ((convertSample<int32_t, uint16_t>(-7, true)), 0);
    EXPECT_EQ((convertSample<int32_t, uint16_t>(2147483647, true)), 65535);
    EXPECT_EQ((convertSample<uint32_t, uint16_t>(32767, true)), 0);
    EXPECT_EQ((convertSample<uint32_t, uint16_t>(32768, true)), 1);
    EXPECT_EQ((convertSample<uint32_t, int32_t>(4294967295u, false)), 2147483647);
    EXPECT_EQ((convertSample<int64_t, int8_t>(std::numeric_limits<int64_t>::min(), true)), -127);
    EXPECT_EQ((convertSample<int64_t, uint32_t>(-1, true)), 0u);
    EXPECT_EQ((convertSample<uint64_t, int8_t>(UINT64_MAX, true)), 127);
    EXPECT_EQ((convertSample<uint64_t, int64_t>(UINT64_MAX, true)), INT64_MAX);

    // Integers to floats.
    EXPECT_EQ((convertSample<uint8_t, float>(255, true)), 1.0f);
    EXPECT_EQ((convertSample<uint8_t, float>(51, true)), float(51.0 / 255.0));
    EXPECT_EQ((convertSample<uint8_t, float>(255, false)), 255.0f);
    EXPECT_EQ((convertSample<int8_t, double>(-128, true)), -128.0 / 127.0);
    EXPECT_EQ((convertSample<int8_t, float>(-128, true)), float(-128.0 / 127.0));
    EXPECT_EQ((convertSample<uint16_t, half>(65535, false)).bits(), 0x7C00);
    EXPECT_EQ((convertSample<uint16_t, half>(2049, false)).bits(), half(2048.0f).bits());
    EXPECT_EQ((convertSample<uint16_t, half>(65535, true)).bits(), 0x3C00);
    EXPECT_EQ((convertSample<int8_t, half>(127, true)).bits(), 0x3C00);

    // Floats to integers.
    EXPECT_EQ((convertSample<float, uint8_t>(1.0f, true)), 255);
    EXPECT_EQ((convertSample<float, uint8_t>(2.0f, true)), 255);
    EXPECT_EQ((convertSample<float, uint8_t>(0.5f, true)), 128);
    EXPECT_EQ((convertSample<float, uint8_t>(0.498f, true)), 127);
    EXPECT_EQ((convertSample<float, uint8_t>(0.998f, true)), 254);
    EXPECT_EQ((convertSample<float, uint8_t>(-0.2f, true)), 0);
    EXPECT_EQ((convertSample<float, int8_t>(1.0f, true)), 127);
    EXPECT_EQ((convertSample<float, int8_t>(0.5f, true)), 64);
    EXPECT_EQ((convertSample<float, int8_t>(-0.5f, true)), -63);
    EXPECT_EQ((convertSample<float, int8_t>(-1.0f, true)), -126);
    EXPECT_EQ((convertSample<float, int8_t>(-2.0f, true)), -127);
    EXPECT_EQ((convertSample<float, int8_t>(1.7f, false)), 2);
    EXPECT_EQ((convertSample<float, int8_t>(-1.7f, false)), -1);
    EXPECT_EQ((convertSample<float, int8_t>(-128.0f, false)), -127);
    EXPECT_EQ((convertSample<float, int8_t>(-200.0f, false)), -128);
    EXPECT_EQ((convertSample<float, int8_t>(-2.5f, false)), -2);
    EXPECT_EQ((convertSample<float, int16_t>(-1.0f, true)), -32766);
    EXPECT_EQ((convertSample<float, int16_t>(1.0f, true)), 32767);
    EXPECT_EQ((convertSample<float, int32_t>(1.0f, true)), 2147483647);
    EXPECT_EQ((convertSample<float, int32_t>(-1.0f, true)), std::numeric_limits<int32_t>::min());
    EXPECT_EQ((convertSample<float, int32_t>(3.0e9f, false)), 2147483647);
    EXPECT_EQ((convertSample<float, uint32_t>(1.0f, true)), 4294967295u);
    EXPECT_EQ((convertSample<float, uint64_t>(1.0f, true)), UINT64_MAX);
    EXPECT_EQ((convertSample<float, int64_t>(1.0f, true)), INT64_MAX);
    EXPECT_EQ((convertSample<double, int64_t>(1.0, true)), INT64_MAX);
    EXPECT_EQ((convertSample<double, uint32_t>(1.0, true)), 4294967295u);
    EXPECT_EQ((convertSample<double, int8_t>(-1.0, true)), -126);
    EXPECT_EQ((convertSample<double, int8_t>(-3.7, false)), -3);
    EXPECT_EQ((convertSample<float, uint16_t>(70000.0f, false)), 65535);
    EXPECT_EQ((convertSample<float, uint16_t>(-3.7f, false)), 0);
    EXPECT_EQ((convertSample<float, uint16_t>(2.5f, false)), 3);
    EXPECT_EQ((convertSample<float, uint8_t>(300.0f, false)), 255);
    EXPECT_EQ((convertSample<float, int8_t>(-0.6f, false)), 0);
    EXPECT_EQ((convertSample<half, uint8_t>(half(1.0f), true)), 255);

    // NaN and infinities, without undefined behaviour.
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ((convertSample<float, int8_t>(nan, true)), 0);
    EXPECT_EQ((convertSample<float, int8_t>(nan, false)), 0);
    EXPECT_EQ((convertSample<float, int8_t>(inf, true)), 127);
    EXPECT_EQ((convertSample<float, int8_t>(-inf, true)), -127);
    EXPECT_EQ((convertSample<float, int8_t>(-inf, false)), -128);
    EXPECT_EQ((convertSample<double, uint64_t>(std::nan(""), true)), 0u);
    EXPECT_EQ((convertSample<double, int64_t>(-1e300, false)), INT64_MIN);
    EXPECT_EQ((convertSample<half, int32_t>(half::posInf(), false)), INT32_MAX);

    // Floats to floats are the same in both modes.
    EXPECT_EQ((convertSample<double, float>(0.1, true)), 0.1f);
    EXPECT_EQ((convertSample<float, half>(65519.0f, false)).bits(), 0x7BFF);

    // Luminance, truncated in the source type.
    EXPECT_EQ(luminance<uint8_t>(4, 4, 4), 3);
    EXPECT_EQ(luminance<uint8_t>(255, 255, 255), 255);
    EXPECT_EQ(luminance<uint8_t>(10, 20, 30), 18);
    EXPECT_EQ(luminance<uint8_t>(1, 1, 1), 0);
    EXPECT_EQ(luminance<uint16_t>(65535, 65535, 65535), 65534);
    EXPECT_EQ(luminance<int8_t>(127, 127, 127), 126);
    EXPECT_EQ(luminance<int8_t>(-128, -128, -128), -127);
}

TEST(SampleConversion, IntegersRoundTripThroughFloat32)
{
    for (uint32_t v = 0; v < 256; ++v)
        ASSERT_EQ((convertSample<float, uint8_t>(convertSample<uint8_t, float>(uint8_t(v), true), true)), v);
    for (uint32_t v = 0; v < 65536; ++v) {
        ASSERT_EQ((convertSample<float, uint16_t>(convertSample<uint16_t, float>(uint16_t(v), true), true)), v);
        ASSERT_EQ((convertSample<float, uint16_t>(convertSample<uint16_t, float>(uint16_t(v), false), false)), v);
    }
    // The same through whole images.
    typed_image<uint16_t> all(256, 256, 1);
    for (uint32_t v = 0; v < 65536; ++v) all.data()[v] = uint16_t(v);
    any_image back = image_convert(image_convert(all, all.channelLayout(), DataType32f), all.channelLayout(),
                                   DataType16u);
    EXPECT_EQ(std::memcmp(back.bytes(), all.bytes(), 65536 * 2), 0);
}

TEST(ImageConvert, EveryPairOfTypes)
{
    for (int s = 1; s <= 11; ++s)
        for (int t = 1; t <= 11; ++t) {
            any_image src(3, 2, kRGB, DataType(s));
            dispatchPixelType(DataType(s), [&](auto tag) {
                using S = typename decltype(tag)::type;
                typed_image<S>(src).fill(S(42.0f));
                typed_image<S>(src).at(2, 1, 2) = S(0.0f);
            });
            any_image plain = image_convert_plain(src, kRGBA, DataType(t));
            any_image scaled = image_convert(src, kRGBA, DataType(t));
            ASSERT_EQ(plain.dataType(), DataType(t));
            ASSERT_EQ(plain.channels(), 4u);
            dispatchPixelType(DataType(t), [&](auto tag) {
                using T = typename decltype(tag)::type;
                typed_image<T> p(plain), r(scaled);
                EXPECT_EQ(toDouble(p.at(0, 0, 1)), 42.0) << s << "->" << t;
                EXPECT_EQ(toDouble(p.at(1, 1, 3)), toDouble(fullValue<T>())) << s << "->" << t;
                EXPECT_EQ(toDouble(r.at(2, 1, 2)), 0.0) << s << "->" << t;
                EXPECT_EQ(toDouble(r.at(2, 1, 3)), toDouble(fullValue<T>())) << s << "->" << t;
            });
        }
}

TEST(ImageConvert, SharingShapesAndErrors)
{
    typed_image<uint8_t> src(4, 3, kRGB);
    src.fill(255);
    src.originX = 40;
    src.originY = 60;

    // Own type and layout: a copy with the origin and roles, never the source's pixels.
    any_image same = image_convert(src, kRGB, DataType8u);
    EXPECT_NE(same.bytes(), src.bytes());
    EXPECT_EQ(same.originX, 40);
    EXPECT_FALSE(same.isTyped());
    typed_image<uint8_t>(same).at(0, 0, 0) = 1;
    EXPECT_EQ(src.at(0, 0, 0), 255);

    ChannelLayout withOverride = kRGB;
    withOverride.sourceOverrides[ChannelAlpha] = 0;
    any_image copy = image_convert(src, withOverride, DataType8u);
    EXPECT_NE(copy.bytes(), src.bytes());
    EXPECT_EQ(copy.originY, 60);

    any_image f = image_convert(src, kRGB, DataType32f);
    EXPECT_EQ(f.originX, 0);
    EXPECT_EQ(typed_image<float>(f).at(3, 2, 2), 1.0f);
    EXPECT_EQ(typed_image<float>(image_convert_plain(src, kRGB, DataType32f)).at(1, 1, 1), 255.0f);

    ChannelLayout odd(3);
    odd.roles[ChannelRed] = 5;
    EXPECT_EQ(image_convert(src, odd, DataType8u).role(ChannelRed), -1);

    EXPECT_EQ(image_convert(typed_image<uint8_t>(0, 10, 3), kRGB, DataType(99)).dataType(), DataTypeUndefined);
    EXPECT_EQ(imagetest::messageOf([&] { image_convert(src, kRGB, DataTypeUndefined); }), "Unsupported data type: undefined");
    EXPECT_EQ(imagetest::messageOf([&] { image_convert(src, kRGB, DataType(12)); }), "Incorrect data type (12)");
    EXPECT_EQ(imagetest::messageOf([&] { image_convert(src, kRGB, DataType(-1)); }), "Incorrect data type (-1)");

    // Luminance into a grey image, opaque alpha into RGBA.
    typed_image<uint8_t> rgb(1, 1, kRGB);
    rgb.at(0, 0, 0) = 10;
    rgb.at(0, 0, 1) = 20;
    rgb.at(0, 0, 2) = 30;
    EXPECT_EQ(typed_image<uint8_t>(image_convert(rgb, kGrey, DataType8u)).at(0, 0), 18);
    any_image bgra = image_convert(rgb, ChannelLayout::fromPreset(ChannelLayout::PresetBGRA), DataType32f);
    EXPECT_EQ(typed_image<float>(bgra).at(0, 0, 0), float(30.0 / 255.0));
    EXPECT_EQ(typed_image<float>(bgra).at(0, 0, 3), 1.0f);
}

TEST(ImageConvert, IntoExistingImages)
{
    typed_image<uint8_t> src(50, 40, kRGB);
    src.fill(51);
    any_image dst(100, 100, kRGB, DataType32f);
    image_convert_into(src, dst);
    EXPECT_EQ(dst.width(), 50u);
    EXPECT_EQ(dst.dataType(), DataType32f);
    EXPECT_EQ(typed_image<float>(dst).at(49, 39, 2), float(51.0 / 255.0));

    typed_image<float> typed(2, 2, 1);
    image_convert_into(any_image(), typed);
    EXPECT_EQ(typed.dataType(), DataType32f);
    EXPECT_TRUE(typed.empty());
    any_image untyped(2, 2, 1, DataType32f);
    image_convert_into(any_image(), untyped);
    EXPECT_EQ(untyped.dataType(), DataTypeUndefined);

    any_image none;
    EXPECT_EQ(imagetest::messageOf([&] { image_convert_into(src, none); }), "Invalid data type");

    // Same type and layout: the destination gets its own copy of the pixels.
    src.originX = 3;
    any_image same(50, 40, kRGB, DataType8u);
    any_image sharer = same;
    image_convert_into(src, same);
    EXPECT_NE(same.bytes(), src.bytes());
    EXPECT_NE(same.bytes(), sharer.bytes());
    EXPECT_EQ(same.originX, 3);
    EXPECT_EQ(typed_image<uint8_t>(same).at(7, 7, 1), 51);

    typed_image<float> narrow(49, 40, kRGB);
    try {
        image_convert_typed(src, narrow, true);
        FAIL();
    } catch (const assertion_error& e) {
        EXPECT_STREQ(e.what(), "Assertion \"27865788\" failed at line 20");
    }
    typed_image<float> shorter(50, 39, kRGB);
    EXPECT_EQ(imagetest::messageOf([&] { image_convert_typed(src, shorter, true); }), "Assertion \"27865789\" failed at line 21");
}

TEST(ImageConvert, AlphaAddAndRemove)
{
    typed_image<uint8_t> rgb(3, 2, kRGB);
    rgb.fill(9);
    any_image rgba = image_add_alpha(rgb);
    EXPECT_EQ(rgba.channelLayout(), kRGBA);
    EXPECT_EQ(typed_image<uint8_t>(rgba).at(2, 1, 3), 255);
    EXPECT_EQ(typed_image<uint8_t>(rgba).at(2, 1, 0), 9);
    EXPECT_EQ(typed_image<float>(image_add_alpha(image_convert(rgb, kRGB, DataType32f))).at(0, 0, 3), 1.0f);

    any_image again = image_add_alpha(rgba);
    EXPECT_NE(again.bytes(), rgba.bytes());

    typed_image<uint8_t> argb(2, 2, layout(4, {{ChannelAlpha, 0}, {ChannelRed, 1}, {ChannelGreen, 2}, {ChannelBlue, 3}}));
    argb.setZero();
    argb.at(1, 1, 1) = 7;
    any_image stripped = image_remove_alpha(argb);
    EXPECT_EQ(stripped.channelLayout(), kRGB);
    EXPECT_EQ(typed_image<uint8_t>(stripped).at(1, 1, 0), 7);
    any_image greyAlpha(2, 2, ChannelLayout::fromPreset(ChannelLayout::PresetGreyAlpha), DataType8u);
    greyAlpha.setZero();
    EXPECT_EQ(image_remove_alpha(greyAlpha).channelLayout(), kGrey);
    EXPECT_NE(image_remove_alpha(rgb).bytes(), rgb.bytes());
}

TEST(ImageConvert, SameResultForAnyThreadCount)
{
    typed_image<float> src(333, 257, kRGB);
    for (uint64_t y = 0; y < 257; ++y)
        for (uint64_t i = 0; i < 333 * 3; ++i) src.row(y)[i] = float(std::sin(double(y * 999 + i))) * 1.2f;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    any_image one = image_convert(src, kBGR, DataType8u);
    any_image oneGrey = image_convert(src, kGrey, DataType16f);
    omp_set_num_threads(15);
    any_image many = image_convert(src, kBGR, DataType8u);
    any_image manyGrey = image_convert(src, kGrey, DataType16f);
    omp_set_num_threads(saved);
    EXPECT_EQ(std::memcmp(one.bytes(), many.bytes(), one.buffer().size()), 0);
    EXPECT_EQ(std::memcmp(oneGrey.bytes(), manyGrey.bytes(), oneGrey.buffer().size()), 0);
}

TEST(ImageConvert, FloatToHalfRowsMatchSampleRule)
{
    // Whole rows may take the processor's conversion; every value must agree
    // with the one-sample rule (NaN stays NaN).
    typed_image<float> src(4096, 64, 1);
    uint32_t bits = 0x0badcafe;
    for (uint64_t i = 0; i < 4096 * 64; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float v;
        std::memcpy(&v, &bits, 4);
        src.data()[i] = i % 7 == 0 ? float(i) * 0.37f : v;
    }
    const float specials[] = {65519.0f, 65520.0f, -65520.0f, 5.960464477539063e-08f, 2.98e-08f, -0.0f,
                              std::numeric_limits<float>::infinity(), 1.0f + 1.0f / 2048.0f};
    std::copy(std::begin(specials), std::end(specials), src.data());
    typed_image<half> h(image_convert(src, src.channelLayout(), DataType16f));
    for (uint64_t i = 0; i < 4096 * 64; ++i) {
        const half expected = half(src.data()[i]);
        if (expected.isNan())
            ASSERT_TRUE(h.data()[i].isNan()) << i;
        else
            ASSERT_EQ(h.data()[i].bits(), expected.bits()) << i << " " << src.data()[i];
    }
}
