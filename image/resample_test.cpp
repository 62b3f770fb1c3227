#include "image/resample.h"

#include <gtest/gtest.h>

#include "image/testing/support.h"
#include <omp.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/errors.h"
#include "base/parallelism.h"
#include "image/testing/oracle.h"

using namespace omb;

namespace {

template <class T>
typed_image<T> rowImage(const std::vector<double>& values, uint64_t channels = 1)
{
    typed_image<T> img(values.size() / channels, 1, channels);
    for (size_t i = 0; i < values.size(); ++i) img.data()[i] = T(values[i]);
    return img;
}

using imagetest::samples;

template <class T>
typed_image<T> randomImage(uint64_t w, uint64_t h, uint64_t c, double lo, double hi, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    typed_image<T> img(w, h, c);
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t i = 0; i < w * c; ++i) img.row(y)[i] = T(d(rng));
    return img;
}

template <class T>
class ResampleTypes : public ::testing::Test {};
using PixelTypes = imagetest::AllPixelTypes;
TYPED_TEST_SUITE(ResampleTypes, PixelTypes);

} // namespace

TEST(Resample, NearestColumnChoice)
{
    struct Case {
        std::vector<double> in;
        uint64_t width;
        std::vector<double> out;
    };
    const Case cases[] = {
        {{0, 1}, 4, {0, 0, 1, 1}}, {{0, 1}, 3, {0, 0, 1}},         {{0, 1, 2, 3}, 3, {0, 1, 3}},
        {{0, 1, 2, 3}, 2, {0, 2}}, {{0, 1}, 5, {0, 0, 0, 1, 1}},   {{0, 1, 2, 3, 4, 5}, 2, {0, 3}},
        {{0, 1, 2}, 3, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(samples(image_resize_nearest(rowImage<uint8_t>(c.in), c.width, 1)), c.out);
        // The same rule on rows.
        typed_image<uint8_t> column(1, c.in.size(), 1);
        for (size_t i = 0; i < c.in.size(); ++i) column.at(0, i) = uint8_t(c.in[i]);
        EXPECT_EQ(samples(image_resize_nearest(column, 1, c.width)), c.out);
    }
}

TEST(Resample, BilinearValues)
{
    EXPECT_EQ(samples(image_resize_bilinear(rowImage<int16_t>({10, 20}), 4, 1)), (std::vector<double>{7, 12, 17, 20}));
    EXPECT_EQ(samples(image_resize_bilinear(rowImage<uint8_t>({0, 100}), 4, 1)), (std::vector<double>{0, 25, 75, 100}));
    EXPECT_EQ(samples(image_resize_bilinear(rowImage<uint8_t>({255, 0}), 4, 1)),
              (std::vector<double>{255, 191, 63, 0}));
    EXPECT_EQ(samples(image_resize_bilinear_unit(rowImage<float>({0.25, 0.75}), 4, 1)),
              (std::vector<double>{0.125, 0.375, 0.625, 0.75}));
    EXPECT_EQ(samples(image_resize_bilinear(rowImage<float>({0, 10, 20, 30}), 2, 1)), (std::vector<double>{5, 25}));
    EXPECT_EQ(samples(image_resize_bilinear(rowImage<float>({0, 10, 20, 30, 40, 50}), 2, 1)),
              (std::vector<double>{10, 40}));
    // Unit bounds: negatives become 0 and floats above 1 become 1.
    EXPECT_EQ(samples(image_resize_bilinear_unit(rowImage<int16_t>({-5, -5}), 3, 1)), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(samples(image_resize_bilinear(rowImage<int16_t>({-5, -5}), 3, 1)), (std::vector<double>{-5, -5, -5}));
    EXPECT_EQ(samples(image_resize_bilinear_unit(rowImage<float>({3, 3}), 1, 1)), (std::vector<double>{1}));
    EXPECT_EQ(samples(image_resize_bilinear(rowImage<float>({3, 3}), 1, 1)), (std::vector<double>{3}));
    EXPECT_EQ(samples(image_resize_bilinear_unit(rowImage<int8_t>({0, 100}), 4, 1))[0], 0.0);
    // NaN passes the clamp in floating types.
    EXPECT_TRUE(std::isnan(samples(image_resize_bilinear(rowImage<double>({NAN, 1}), 1, 1))[0]));
}

TEST(Resample, Bicubic)
{
    EXPECT_EQ(samples(image_resize_bicubic(rowImage<uint8_t>({100, 100}), 5, 1)),
              (std::vector<double>{100, 99, 100, 100, 100}));
    typed_image<uint8_t> rgba(3, 2, ChannelLayout::fromPreset(ChannelLayout::PresetRGBA));
    rgba.fill(5);
    typed_image<uint8_t> r = image_resize_bicubic(rgba, 6, 4);
    EXPECT_EQ(r.role(ChannelAlpha), 3);
    EXPECT_EQ(r.at(5, 3, 3), 5);
    EXPECT_TRUE(image_resize_bicubic(typed_image<uint8_t>(), 4, 4).empty());
}

TEST(Resample, AreaValues)
{
    EXPECT_EQ(samples(image_resize_area(rowImage<uint8_t>({1, 2, 3, 4}), 2, 1)), (std::vector<double>{1, 3}));
    EXPECT_EQ(samples(image_resize_area(rowImage<int8_t>({-1, -2}), 1, 1)), (std::vector<double>{-1}));
    EXPECT_EQ(samples(image_resize_area(rowImage<uint8_t>({10, 200}), 4, 1)), (std::vector<double>{10, 10, 200, 200}));
    EXPECT_EQ(samples(image_resize_area(rowImage<uint8_t>({0, 255}), 3, 1)), (std::vector<double>{0, 127, 255}));
    EXPECT_EQ(samples(image_resize_area(rowImage<uint8_t>({0, 90, 180}), 2, 1)), (std::vector<double>{30, 150}));
    typed_image<uint8_t> column(1, 3, 1);
    column.at(0, 0) = 0;
    column.at(0, 1) = 90;
    column.at(0, 2) = 180;
    EXPECT_EQ(samples(image_resize_area(column, 1, 2)), (std::vector<double>{30, 150}));
    // Growing in one axis while shrinking in the other interpolates both ways.
    typed_image<float> g = randomImage<float>(6, 2, 1, 0, 1);
    typed_image<float> r = image_resize_area(g, 3, 4);
    EXPECT_EQ(r.width(), 3u);
    EXPECT_EQ(r.height(), 4u);
}

TEST(Resample, EmptyAndZeroSizes)
{
    typed_image<uint8_t> src(4, 4, ChannelLayout::fromPreset(ChannelLayout::PresetRGBA));
    src.setZero();
    EXPECT_TRUE(image_resize_area(src, 0, 3).empty());
    EXPECT_EQ(image_resize_area(src, 0, 3).dataType(), DataType8u);
    for (const typed_image<uint8_t>& r : {image_resize_bilinear(src, 0, 3), image_resize_nearest(src, 0, 3)}) {
        EXPECT_TRUE(r.empty());
        EXPECT_EQ(r.width(), 0u);
        EXPECT_EQ(r.height(), 3u);
        EXPECT_EQ(r.role(ChannelAlpha), 3);
    }
    using AnyResize = any_image (*)(const any_image&, uint64_t, uint64_t);
    for (AnyResize f : {AnyResize(&image_resize_area), AnyResize(&image_resize_bilinear),
                        AnyResize(&image_resize_bilinear_unit), AnyResize(&image_resize_nearest)}) {
        any_image e = f(any_image(0, 5, 1, DataType32f), 4, 4);
        EXPECT_EQ(e.dataType(), DataTypeUndefined);
    }
}

TEST(Resample, RolesAndViews)
{
    typed_image<uint16_t> big = randomImage<uint16_t>(10, 8, 4, 0, 65535);
    big.setChannelLayout(ChannelLayout::fromPreset(ChannelLayout::PresetBGRA));
    typed_image<uint16_t> view(big.view(2, 1, 6, 4));
    typed_image<uint16_t> contiguous(view.clone());
    for (auto resize : {&image_resize_area<uint16_t>, &image_resize_bilinear<uint16_t>,
                        &image_resize_nearest<uint16_t>, &image_resize_bilinear_unit<uint16_t>}) {
        for (auto [w, h] : {std::pair<uint64_t, uint64_t>{3, 2}, {12, 9}, {4, 3}}) {
            typed_image<uint16_t> a = resize(view, w, h);
            EXPECT_TRUE(a.isContiguous());
            EXPECT_EQ(a.role(ChannelAlpha), 3);
            EXPECT_EQ(a.role(ChannelRed), 2);
            EXPECT_TRUE(imagetest::sameBits(a, resize(contiguous, w, h)));
        }
    }
    any_image viaAny = image_resize_nearest(any_image(view), 3, 2);
    EXPECT_EQ(viaAny.dataType(), DataType16u);
    EXPECT_TRUE(imagetest::sameBits(typed_image<uint16_t>(viaAny), image_resize_nearest(view, 3, 2)));
}

TYPED_TEST(ResampleTypes, SameSizeReproducesSamples)
{
    using T = TypeParam;
    // Values that every type holds exactly, also in float and through double.
    typed_image<T> src = randomImage<T>(7, 5, 3, 0, 100, 3);
    EXPECT_TRUE(imagetest::sameBits(image_resize_nearest(src, 7, 5), src));
    EXPECT_TRUE(imagetest::sameBits(image_resize_bilinear(src, 7, 5), src));
    EXPECT_TRUE(imagetest::sameBits(image_resize_area(src, 7, 5), src));
    // Nearest moves bits, also NaN patterns.
    if constexpr (std::is_same_v<T, float>) {
        uint32_t bits = 0x7fc01234;
        std::memcpy(&src.at(1, 1, 1), &bits, 4);
        typed_image<T> n = image_resize_nearest(src, 7, 5);
        EXPECT_EQ(std::memcmp(&n.at(1, 1, 1), &bits, 4), 0);
    }
}

TYPED_TEST(ResampleTypes, SameResultForAnyThreadCount)
{
    using T = TypeParam;
    typed_image<T> src = randomImage<T>(301, 257, 3, 0, 100, 7);
    const int saved = omp_get_max_threads();
    auto run = [&](int threads) {
        omp_set_num_threads(threads);
        std::vector<any_image> out;
        for (auto [w, h] : {std::pair<uint64_t, uint64_t>{150, 128}, {301 / 7, 257 / 4}, {200, 171}, {640, 500},
                            {100, 600}}) {
            out.push_back(image_resize_area(src, w, h));
            out.push_back(image_resize_bilinear(src, w, h));
            out.push_back(image_resize_nearest(src, w, h));
        }
        return out;
    };
    const auto one = run(1);
    const auto many = run(15);
    std::vector<any_image> serial;
    {
        ThreadParallelismScope off(false);
        serial = run(15);
    }
    omp_set_num_threads(saved);
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_TRUE(imagetest::sameBits(typed_image<T>(one[i]), typed_image<T>(many[i]))) << i;
        EXPECT_TRUE(imagetest::sameBits(typed_image<T>(one[i]), typed_image<T>(serial[i]))) << i;
    }
}

TEST(Resample, NearestTableFailureIsReported)
{
    uint8_t src = 1;
    EXPECT_THROW(resample_nearest<uint8_t>(&src, 1, 1, 1, nullptr, 0, uint64_t(1) << 62, 1, 1), memory_failure);
}

TEST(Resample, AreaMatchesOpenCvOnWholeFactors)
{
    imagetest::ScratchDir dir;
    struct Case {
        uint64_t w, h, dw, dh;
    };
    for (const Case c : {Case{64, 48, 32, 24}, Case{63, 45, 21, 15}, Case{64, 48, 16, 24}, Case{40, 40, 10, 5}}) {
        typed_image<float> src = randomImage<float>(c.w, c.h, 3, 0, 1, unsigned(c.w + c.dw));
        imagetest::writeNpy(dir.file("in.npy"), src);
        OMB_RUN_ORACLE("resize_oracle.py", "area " + dir.file("in.npy") + " " + dir.file("out.npy") + " " +
                                               std::to_string(c.dw) + " " + std::to_string(c.dh));
        typed_image<float> expected = imagetest::readNpy<float>(dir.file("out.npy"));
        typed_image<float> ours = image_resize_area(src, c.dw, c.dh);
        ASSERT_EQ(expected.width(), ours.width());
        ASSERT_EQ(expected.height(), ours.height());
        for (uint64_t y = 0; y < c.dh; ++y)
            for (uint64_t i = 0; i < c.dw * 3; ++i) ASSERT_NEAR(ours.row(y)[i], expected.row(y)[i], 2e-6);

        // Integer samples: the block mean truncated toward zero.
        if (c.w / c.dw == 2 || c.w / c.dw == 4) {
            typed_image<uint8_t> bytes = randomImage<uint8_t>(c.w, c.h, 3, 0, 255.99, 5);
            typed_image<float> asFloat(c.w, c.h, 3);
            for (uint64_t y = 0; y < c.h; ++y)
                for (uint64_t i = 0; i < c.w * 3; ++i) asFloat.row(y)[i] = bytes.row(y)[i];
            imagetest::writeNpy(dir.file("in.npy"), asFloat);
            OMB_RUN_ORACLE("resize_oracle.py", "area " + dir.file("in.npy") + " " + dir.file("out.npy") + " " +
                                                   std::to_string(c.dw) + " " + std::to_string(c.dh));
            typed_image<float> means = imagetest::readNpy<float>(dir.file("out.npy"));
            typed_image<uint8_t> r = image_resize_area(bytes, c.dw, c.dh);
            for (uint64_t y = 0; y < c.dh; ++y)
                for (uint64_t i = 0; i < c.dw * 3; ++i)
                    ASSERT_EQ(r.row(y)[i], static_cast<uint8_t>(std::floor(means.row(y)[i])));
        }
    }
}
