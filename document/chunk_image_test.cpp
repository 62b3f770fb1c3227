#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/chunk.h"
#include "document/image_settings.h"
#include "image/typed_image.h"

namespace omb {
namespace {

// A one-row image of the given pixels (channels interleaved) and layout.
template <class T>
typed_image<T> pixels(const std::vector<T>& samples, int preset)
{
    const ChannelLayout layout = ChannelLayout::fromPreset(preset);
    const uint64_t width = samples.size() / layout.count;
    typed_image<T> image(width, 1, layout);
    for (size_t i = 0; i < samples.size(); ++i) image.row(0)[i] = samples[i];
    return image;
}

std::vector<int> samplesOf(const typed_image<uint8_t>& image)
{
    std::vector<int> out;
    for (uint64_t y = 0; y < image.height(); ++y)
        for (uint64_t i = 0; i < image.width() * image.channels(); ++i) out.push_back(image.row(y)[i]);
    return out;
}

TEST(ChunkImage, BrightnessAndContrastOnBytes)
{
    struct Case {
        double brightness, contrast;
        std::vector<uint8_t> in;
        std::vector<int> out;
    };
    const Case cases[] = {
        {1, 1, {10, 20, 30, 100, 200, 255}, {10, 20, 30, 100, 200, 255}},
        {2, 1, {100, 200, 0}, {200, 255, 0}},
        {1, 2, {100, 0, 255}, {72, 0, 255}},
    };
    for (const Case& c : cases) {
        auto chunk = makeChunk();
        chunk->setImageBrightness(c.brightness);
        chunk->setImageContrast(c.contrast);
        auto in = pixels<uint8_t>(c.in, ChannelLayout::PresetRGB);
        auto out = chunk->adjustImage(in);
        EXPECT_EQ(samplesOf(out), c.out);
        EXPECT_EQ(out.channels(), 3u);
        EXPECT_EQ(in.row(0)[0], c.in[0]); // the input is never changed
    }
}

TEST(ChunkImage, OtherSampleTypes)
{
    auto chunk = makeChunk();
    // uint16 full scale becomes 255.
    EXPECT_EQ(samplesOf(chunk->adjustImage(pixels<uint16_t>({65535, 0, 32768}, ChannelLayout::PresetRGB))),
              (std::vector<int>{255, 0, 128}));
    // float32 through the gamma table: 0.5 gives entry 256 (186), 1 and more 254.
    EXPECT_EQ(samplesOf(chunk->adjustImage(pixels<float>({0.5f, 1.0f, 7.0f}, ChannelLayout::PresetRGB))),
              (std::vector<int>{186, 254, 254}));
    EXPECT_EQ(samplesOf(chunk->adjustImage(pixels<double>({0.5, 0, 1}, ChannelLayout::PresetRGB))),
              (std::vector<int>{186, 0, 254}));
    // float16 takes the float32 road.
    typed_image<half> h(1, 1, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    h.row(0)[0] = half(0.5f);
    h.row(0)[1] = half(1.0f);
    h.row(0)[2] = half(0.0f);
    EXPECT_EQ(samplesOf(chunk->adjustImage(h)), (std::vector<int>{186, 254, 0}));
    // Grey repeats into the three colour channels.
    EXPECT_EQ(samplesOf(chunk->adjustImage(pixels<uint8_t>({7}, ChannelLayout::PresetGrey))),
              (std::vector<int>{7, 7, 7}));
    EXPECT_TRUE(chunk->adjustImage(any_image()).empty());
}

TEST(ChunkImage, AlphaAndNearInfrared)
{
    auto chunk = makeChunk();
    EXPECT_EQ(samplesOf(chunk->adjustImageWithAlpha(pixels<uint8_t>({9}, ChannelLayout::PresetGrey))),
              (std::vector<int>{9, 9, 9, 255}));
    chunk->setImageBrightness(2);
    EXPECT_EQ(samplesOf(chunk->adjustImageWithAlpha(pixels<uint8_t>({100, 50, 10, 77}, ChannelLayout::PresetRGBA))),
              (std::vector<int>{200, 100, 20, 77}));
    chunk->setImageBrightness(1);
    auto nir = pixels<uint8_t>({1, 2, 3, 4}, ChannelLayout::PresetRGBNir);
    EXPECT_EQ(samplesOf(chunk->adjustImageWithNir(nir)), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(samplesOf(chunk->adjustImage(nir)), (std::vector<int>{1, 2, 3}));
    chunk->setPrimaryChannel(0);
    EXPECT_EQ(samplesOf(chunk->adjustImageWithNir(nir)), (std::vector<int>{1, 2, 3}));
}

TEST(ChunkImage, CirCalibrationWorksOnACopy)
{
    auto chunk = makeChunk();
    auto swap = std::make_shared<CirCalibration>();
    swap->coefficients = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    chunk->setCirCalibration(swap);
    auto in = pixels<uint8_t>({10, 20, 30}, ChannelLayout::PresetRGB);
    EXPECT_EQ(samplesOf(chunk->adjustImage(in)), (std::vector<int>{30, 20, 10}));
    EXPECT_EQ(in.row(0)[0], 10);

    auto off = std::make_shared<CirCalibration>(*swap);
    off->enabled = false;
    chunk->setCirCalibration(off);
    EXPECT_EQ(samplesOf(chunk->adjustImage(in)), (std::vector<int>{10, 20, 30}));

    // A one-channel image comes out of an enabled calibration unchanged.
    chunk->setCirCalibration(swap);
    EXPECT_EQ(samplesOf(chunk->adjustImage(pixels<uint8_t>({5}, ChannelLayout::PresetGrey))),
              (std::vector<int>{5, 5, 5}));
}

TEST(CirCalibration, ClampsAndTruncatesPerType)
{
    CirCalibration sum;
    sum.coefficients = {1, 1, 0, 0, 1, 0, 0, 0, 1};
    auto bytes = pixels<uint8_t>({200, 200, 200, 9}, ChannelLayout::PresetRGBA);
    EXPECT_TRUE(sum.apply(bytes));
    EXPECT_EQ(bytes.row(0)[0], 255);
    EXPECT_EQ(bytes.row(0)[3], 9); // alpha untouched

    CirCalibration half_;
    half_.coefficients = {0.5, 0.5, 0, 0, 1, 0, 0, 0, 1};
    auto small = pixels<uint8_t>({3, 2, 0}, ChannelLayout::PresetRGB);
    half_.apply(small);
    EXPECT_EQ(small.row(0)[0], 2);

    CirCalibration identity;
    auto negative = pixels<int16_t>({-5, 7, -1}, ChannelLayout::PresetRGB);
    identity.apply(negative);
    EXPECT_EQ(negative.row(0)[0], 0);
    EXPECT_EQ(negative.row(0)[1], 7);
    auto floats = pixels<float>({-0.5f, 0.25f, 2.0f, std::nanf(""), 0, 0}, ChannelLayout::PresetRGB);
    identity.apply(floats);
    EXPECT_EQ(floats.row(0)[0], 0.0f);
    EXPECT_EQ(floats.row(0)[1], 0.25f);
    for (int c = 3; c < 6; ++c) EXPECT_TRUE(std::isnan(floats.row(0)[c])); // NaN reaches the whole pixel
    auto wide = pixels<uint64_t>({~0ull, 1, 2}, ChannelLayout::PresetRGB);
    identity.apply(wide);
    EXPECT_EQ(wide.row(0)[0], ~0ull);

    auto two = pixels<uint8_t>({1, 2}, ChannelLayout::PresetGreyAlpha);
    any_image twoChannels = two;
    EXPECT_FALSE(identity.apply(twoChannels));
    any_image empty;
    EXPECT_FALSE(identity.apply(empty));
    any_image h = typed_image<half>(1, 1, 3);
    try {
        identity.apply(h);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unsupported data type: float16");
    }
}

} // namespace
} // namespace omb
