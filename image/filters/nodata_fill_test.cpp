#include "image/filters/nodata_fill.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace omb;

TEST(NoDataFill, FillsHolesBetweenValidValues)
{
    const float hole = -9999.0f;
    typed_image<float> img(13, 7, 1);
    img.fill(hole);
    img.at(2, 1) = 4.0f;
    img.at(10, 5) = 9.0f;
    img.at(6, 3) = 5.5f;
    typed_image<float> original(img.clone());
    image_fill_nodata_pyramid(img, hole);
    for (uint64_t y = 0; y < 7; ++y)
        for (uint64_t x = 0; x < 13; ++x) {
            const float v = img.at(x, y);
            if (original.at(x, y) != hole) {
                EXPECT_EQ(v, original.at(x, y)); // valid pixels keep their values
            } else {
                EXPECT_GE(v, 4.0f);
                EXPECT_LE(v, 9.0f);
            }
        }
}

TEST(NoDataFill, EdgeCases)
{
    typed_image<float> single(5, 3, 1);
    single.fill(0.0f);
    single.at(4, 2) = 7.0f;
    image_fill_nodata_pyramid(single, 0.0f);
    for (uint64_t i = 0; i < 15; ++i) EXPECT_EQ(single.data()[i], 7.0f);

    typed_image<float> allHoles(4, 4, 1);
    allHoles.fill(1.0f);
    image_fill_nodata_pyramid(allHoles, 1.0f);
    EXPECT_EQ(allHoles.at(3, 3), 1.0f);

    typed_image<float> withNan(3, 3, 1);
    withNan.fill(std::nanf(""));
    withNan.at(0, 0) = 2.0f;
    image_fill_nodata_pyramid(withNan, std::nanf(""));
    EXPECT_TRUE(std::isnan(withNan.at(2, 2)));

    typed_image<float> tiny(1, 1, 1);
    tiny.at(0, 0) = 0.0f;
    image_fill_nodata_pyramid(tiny, 0.0f);
    EXPECT_EQ(tiny.at(0, 0), 0.0f);
    typed_image<float> zeroWide(0, 4, 1);
    EXPECT_NO_THROW(image_fill_nodata_pyramid(zeroWide, 0.0f));
    typed_image<float> rgb(3, 3, 3);
    EXPECT_THROW(image_fill_nodata_pyramid(rgb, 0.0f), std::runtime_error);
}

TEST(NoDataFill, SameResultForAnyThreadCount)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(0, 1);
    typed_image<float> a(301, 211, 1);
    for (uint64_t i = 0; i < 301 * 211; ++i) a.data()[i] = d(rng) < 0.7f ? 0.0f : d(rng);
    typed_image<float> b(a.clone());
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    image_fill_nodata_pyramid(a, 0.0f);
    omp_set_num_threads(15);
    image_fill_nodata_pyramid(b, 0.0f);
    omp_set_num_threads(saved);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), 301 * 211 * 4), 0);
}
