#include "delighting/engine/page_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "delighting/testing/oracle.h"
#include "image/filters/convolution_kernel.h"
#include "image/filters/separable_filter.h"

using namespace omb;

namespace {

typed_image<float> randomImage(uint64_t w, uint64_t h, uint64_t c, uint32_t seed)
{
    typed_image<float> image(w, h, c);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (uint64_t i = 0; i < w * h * c; ++i) image.data()[i] = d(rng);
    return image;
}

} // namespace

TEST(PageMaps, HsvConversionsMatchColorsys)
{
    // Random colours plus the edge cases: black, white, greys, pure and
    // mixed primaries, and hues on every sector boundary.
    typed_image<float> rgb = randomImage(40, 8, 3, 1);
    const float special[][3] = {{0, 0, 0}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 0, 0.0001f}, {0.2f, 0.1f, 0.2f}};
    for (size_t i = 0; i < std::size(special); ++i)
        for (int k = 0; k < 3; ++k) rgb.at(i, 0, k) = special[i][k];
    typed_image<float> hsv(rgb.width(), rgb.height(), 3);
    for (uint64_t y = 0; y < rgb.height(); ++y)
        for (uint64_t x = 0; x < rgb.width(); ++x) {
            const vector3<float> r = rgbToHsv({rgb.at(x, y, 0), rgb.at(x, y, 1), rgb.at(x, y, 2)});
            for (int k = 0; k < 3; ++k) hsv.at(x, y, k) = r[k];
        }
    imagetest::ScratchDir dir;
    imagetest::writeNpy(dir.file("rgb.npy"), rgb);
    OMB_RUN_DELIGHTING_ORACLE("delighting_oracle.py", "hsv " + dir.file("rgb.npy") + " " + dir.file("hsv.npy"));
    const typed_image<double> expect = imagetest::readNpy<double>(dir.file("hsv.npy"));
    for (uint64_t y = 0; y < rgb.height(); ++y)
        for (uint64_t x = 0; x < rgb.width(); ++x)
            for (int k = 0; k < 3; ++k) {
                double e = expect.at(x, y, k), got = hsv.at(x, y, k);
                if (k == 0 && std::fabs(e - got) > 0.5) e += e < got ? 1.0 : -1.0; // hue wraps at 1
                EXPECT_NEAR(got, e, 2e-6) << x << "," << y << " channel " << k;
            }

    // And back: HSV to RGB against colorsys, and the round trip.
    typed_image<float> back(rgb.width(), rgb.height(), 3);
    for (uint64_t y = 0; y < rgb.height(); ++y)
        for (uint64_t x = 0; x < rgb.width(); ++x) {
            const vector3<float> r = hsvToRgb({hsv.at(x, y, 0), hsv.at(x, y, 1), hsv.at(x, y, 2)});
            for (int k = 0; k < 3; ++k) back.at(x, y, k) = r[k];
        }
    imagetest::writeNpy(dir.file("hsv32.npy"), hsv);
    OMB_RUN_DELIGHTING_ORACLE("delighting_oracle.py", "rgb " + dir.file("hsv32.npy") + " " + dir.file("back.npy"));
    const typed_image<double> expectBack = imagetest::readNpy<double>(dir.file("back.npy"));
    for (uint64_t i = 0; i < rgb.width() * rgb.height() * 3; ++i) {
        EXPECT_NEAR(back.data()[i], expectBack.data()[i], 2e-6);
        EXPECT_NEAR(back.data()[i], rgb.data()[i], 2e-6);
    }
}

TEST(PageMaps, HsvEdgeCases)
{
    EXPECT_EQ(rgbToHsv({0, 0, 0}), (vector3<float>{0, 0, 0}));
    EXPECT_EQ(rgbToHsv({0.4f, 0.4f, 0.4f}), (vector3<float>{0, 0, 0.4f}));
    // A hue of exactly 1 is the hue 0 (red).
    EXPECT_EQ(hsvToRgb({1.0f, 1.0f, 1.0f}), hsvToRgb({0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(hsvToRgb({0.0f, 1.0f, 1.0f}), (vector3<float>{1, 0, 0}));
    // A hue above 1 falls outside the sectors: black.
    EXPECT_EQ(hsvToRgb({1.5f, 1.0f, 1.0f}), (vector3<float>{0, 0, 0}));
}

TEST(PageMaps, GaussianBlurMatchesScipy)
{
    for (const float sigma : {1.0f, 1.5f, 5.0f}) {
        const gaussian_kernel kernel(sigma);
        PageImages pages;
        pages.emplace(3, randomImage(57, 41, 3, 5));
        pages.emplace(9, randomImage(20, 70, 1, 6));
        pages.emplace(11, typed_image<float>());
        const PageImages blurred = gaussianBlurPages(pages, sigma);
        ASSERT_EQ(blurred.size(), 3u);
        EXPECT_TRUE(blurred.at(11).empty());
        imagetest::ScratchDir dir;
        for (const uint64_t page : {3, 9}) {
            const typed_image<float>& in = pages.at(page);
            const typed_image<float>& out = blurred.at(page);
            ASSERT_EQ(out.width(), in.width());
            ASSERT_EQ(out.channels(), in.channels());
            imagetest::writeNpy(dir.file("in.npy"), in);
            OMB_RUN_DELIGHTING_ORACLE("delighting_oracle.py", "gaussian " + dir.file("in.npy") + " " +
                                                                  dir.file("out.npy") + " " + std::to_string(sigma) +
                                                                  " " + std::to_string(kernel.size() / 2));
            const typed_image<double> expect = imagetest::readNpy<double>(dir.file("out.npy"));
            for (uint64_t i = 0; i < in.width() * in.height() * in.channels(); ++i)
                ASSERT_NEAR(out.data()[i], expect.data()[i], 2e-6) << "sigma " << sigma << " sample " << i;
        }
    }
    EXPECT_THROW(gaussianBlurPages({}, 0.0f), std::runtime_error);
    EXPECT_THROW(gaussianBlurPages({}, std::nanf("")), std::runtime_error);
}

TEST(PageMaps, BandedBlurEqualsWholeImageBlur)
{
    const gaussian_kernel kernel(5.0f);
    const typed_image<float> tall = randomImage(9, kBlurBandRows * 2 + 77, 3, 8);
    typed_image<float> banded;
    gaussianBlurImage(tall, banded, kernel);
    typed_image<float> whole(tall.width(), tall.height(), 3);
    filter_separable_parallel(tall.data(), tall.rowLength(), whole.data(), whole.rowLength(), tall.width(),
                              tall.height(), 3, kernel.data(), kernel.size(), kernel.data(), kernel.size(), true);
    EXPECT_EQ(std::memcmp(banded.data(), whole.data(), tall.width() * tall.height() * 3 * sizeof(float)), 0);
}

TEST(PageMaps, FillUnsetTexels)
{
    typed_image<float> image;
    makeConstantImage(image, 9, 7, kUnsetColor);
    // Two valid texels of different colours; one texel with only its green
    // channel unset.
    const float a[3] = {0.2f, 0.4f, 0.6f}, b[3] = {0.8f, 0.6f, 0.4f};
    for (int k = 0; k < 3; ++k) {
        image.at(1, 1, k) = a[k];
        image.at(7, 5, k) = b[k];
        image.at(4, 6, k) = k == 1 ? kUnsetColor.y : 0.5f;
    }
    PageImages pages;
    pages.emplace(2, image);
    typed_image<float> blank;
    makeConstantImage(blank, 4, 4, kUnsetColor);
    pages.emplace(5, blank);
    const PageImages filled = fillUnsetTexels(pages, kUnsetColor);
    // The input is left alone.
    EXPECT_TRUE(isUnsetColor(&pages.at(2).at(0, 0)));
    const typed_image<float>& f = filled.at(2);
    EXPECT_EQ(f.channelLayout(), image.channelLayout());
    for (uint64_t y = 0; y < 7; ++y)
        for (uint64_t x = 0; x < 9; ++x)
            for (int k = 0; k < 3; ++k) {
                const float v = f.at(x, y, k);
                EXPECT_GE(v, std::min(a[k], b[k]) - 1e-6f);
                EXPECT_LE(v, std::max({a[k], b[k], 0.5f}) + 1e-6f);
            }
    EXPECT_EQ(f.at(1, 1, 0), a[0]);
    EXPECT_EQ(f.at(7, 5, 2), b[2]);
    EXPECT_EQ(f.at(4, 6, 0), 0.5f); // only the unset channel was filled
    EXPECT_NE(f.at(4, 6, 1), kUnsetColor.y);
    // A page without any valid texel stays unset.
    for (uint64_t i = 0; i < 16; ++i) EXPECT_TRUE(isUnsetColor(filled.at(5).data() + 3 * i));
}
