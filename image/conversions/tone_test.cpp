#include "image/conversions/tone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "image/kernels/tone_kernels.h"

using namespace omb;

TEST(Tone, BrightnessContrast)
{
    typed_image<uint8_t> rgba(2, 1, ChannelLayout::fromPreset(ChannelLayout::PresetRGBA));
    for (int i = 0; i < 8; ++i) rgba.data()[i] = uint8_t(200 - i);
    EXPECT_EQ(image_brightness_contrast(rgba, 1, 1, 0.3).bytes(), rgba.bytes());
    typed_image<uint8_t> flat = image_brightness_contrast(rgba, 1, 0, 0.5);
    EXPECT_EQ(flat.at(0, 0, 0), 127);
    EXPECT_EQ(flat.at(1, 0, 2), 127);
    EXPECT_EQ(flat.at(1, 0, 3), 193); // alpha copied
    EXPECT_EQ(flat.role(ChannelAlpha), 3);
    EXPECT_EQ(typed_image<uint8_t>(image_brightness_contrast(any_image(rgba), 2, 1, 0.5)).at(0, 0, 0), 255);

    typed_image<int8_t> s(2, 1, 1);
    s.at(0, 0) = -50;
    s.at(1, 0) = 10;
    typed_image<int8_t> r = image_brightness_contrast(s, 2, 1, 0.5);
    EXPECT_EQ(r.at(0, 0), 0);
    EXPECT_EQ(r.at(1, 0), 20);
    typed_image<float> f(1, 1, 1);
    f.at(0, 0) = 1e38f;
    EXPECT_EQ(image_brightness_contrast(f, 1e3, 1, 0.5).at(0, 0), std::numeric_limits<float>::max());
}

TEST(Tone, ToneMapLinearAndUnsigned)
{
    typed_image<float> f(6, 1, 1);
    const float in[6] = {0.0f, 0.5f, 1.0f, 3.0f, -1.0f, std::nanf("")};
    std::copy(in, in + 6, f.data());
    typed_image<uint8_t> t = image_tone_map(f, 2.2, 0.5);
    EXPECT_EQ(t.at(0, 0), 0);
    EXPECT_EQ(t.at(1, 0), 186);
    EXPECT_EQ(t.at(2, 0), 254);
    EXPECT_EQ(t.at(3, 0), 254);
    EXPECT_EQ(t.at(4, 0), 0);
    EXPECT_EQ(t.at(5, 0), 0);
    typed_image<half> h(2, 1, ChannelLayout::fromPreset(ChannelLayout::PresetGreyAlpha));
    h.at(0, 0, 0) = half(0.5f);
    h.at(0, 0, 1) = half(0.5f);
    h.at(1, 0, 1) = half(1.0f);
    h.at(1, 0, 0) = half(0.0f);
    typed_image<uint8_t> ht = image_tone_map(h, 2.2, 0.5);
    EXPECT_EQ(ht.at(0, 0, 0), 186);
    EXPECT_EQ(ht.at(0, 0, 1), 127);
    EXPECT_EQ(ht.at(1, 0, 1), 255);
    EXPECT_THROW(image_tone_map(typed_image<uint8_t>(1, 1, 1), 2.2, 0.5), std::runtime_error);
    EXPECT_TRUE(image_tone_map(any_image(), 2.2, 0.5).empty());

    typed_image<uint8_t> bytes(3, 1, 1);
    bytes.at(0, 0) = 255;
    bytes.at(1, 0) = 0;
    bytes.at(2, 0) = 128;
    typed_image<float> lin(image_to_linear_float(bytes));
    EXPECT_EQ(lin.at(0, 0), 1.0f);
    EXPECT_EQ(lin.at(1, 0), 0.0f);
    EXPECT_EQ(lin.at(2, 0), std::pow(128.0f / 255.0f, 2.2f));
    bytes.setRole(ChannelAlpha, 0);
    EXPECT_EQ(typed_image<float>(image_to_linear_float(bytes)).at(2, 0), 128.0f / 255.0f);

    typed_image<int16_t> s(3, 1, 1);
    s.at(0, 0) = -32768;
    s.at(1, 0) = 0;
    s.at(2, 0) = 32767;
    typed_image<uint16_t> u(image_signed_to_unsigned(s));
    EXPECT_EQ(u.at(0, 0), 0);
    EXPECT_EQ(u.at(1, 0), 32768);
    EXPECT_EQ(u.at(2, 0), 65535);
    typed_image<float> same(2, 2, 1);
    EXPECT_EQ(image_signed_to_unsigned(same).bytes(), same.bytes());
}

TEST(Tone, BlendBackground)
{
    typed_image<uint8_t> img(2, 1, ChannelLayout::fromPreset(ChannelLayout::PresetRGBA));
    const uint8_t px[8] = {10, 20, 30, 0, 10, 20, 30, 255};
    std::copy(px, px + 8, img.data());
    const uint8_t bg[3] = {100, 150, 200};
    image_blend_background(img, bg);
    EXPECT_EQ(img.at(0, 0, 0), 100);
    EXPECT_EQ(img.at(0, 0, 2), 200);
    EXPECT_EQ(img.at(0, 0, 3), 0);
    EXPECT_EQ(img.at(1, 0, 1), 20);
}
