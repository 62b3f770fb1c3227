#include <gtest/gtest.h>

#include "image/testing/support.h"
#include <omp.h>

#include <cmath>
#include <cstring>
#include <random>

#include "base/errors.h"
#include "image/kernels/coverage.h"
#include "image/kernels/pyramid_fill.h"
#include "image/testing/oracle.h"

using namespace omb;

namespace {

template <class T>
class KernelTypes : public ::testing::Test {};
using PixelTypes = imagetest::AllPixelTypes;
TYPED_TEST_SUITE(KernelTypes, PixelTypes);

// A two-channel image (value, coverage) from rows of value/covered pairs.
template <class T>
typed_image<T> covered(uint64_t w, uint64_t h, std::initializer_list<std::tuple<uint64_t, uint64_t, double>> pixels)
{
    typed_image<T> img(w, h, 2);
    img.setZero();
    for (auto [x, y, v] : pixels) {
        img.at(x, y, 0) = T(float(v));
        img.at(x, y, 1) = T(1.0f);
    }
    return img;
}

} // namespace

TYPED_TEST(KernelTypes, DilateOpaqueGrowsOnePixel)
{
    using T = TypeParam;
    typed_image<T> img = covered<T>(5, 5, {{2, 2, 7}});
    image_dilate_opaque(img);
    for (uint64_t y = 0; y < 5; ++y)
        for (uint64_t x = 0; x < 5; ++x) {
            const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 3;
            EXPECT_EQ(toDouble(img.at(x, y, 0)), inside ? 7 : 0) << x << "," << y;
            EXPECT_EQ(toDouble(img.at(x, y, 1)), inside ? toDouble(fullValue<T>()) : 0) << x << "," << y;
        }

    typed_image<T> alpha = covered<T>(5, 5, {{2, 2, 7}});
    image_dilate_alpha(alpha);
    EXPECT_EQ(toDouble(alpha.at(1, 1, 0)), 0); // colours are untouched
    EXPECT_EQ(toDouble(alpha.at(1, 1, 1)), toDouble(fullValue<T>()));
    EXPECT_EQ(toDouble(alpha.at(0, 0, 1)), 0);
}

TEST(Coverage, WhichNeighbourFeedsAPixel)
{
    // Between two covered pixels the right one wins; a lone left neighbour feeds.
    typed_image<uint8_t> row = covered<uint8_t>(5, 1, {{0, 0, 10}, {2, 0, 20}});
    image_dilate_opaque(row);
    EXPECT_EQ(row.at(1, 0, 0), 20);
    EXPECT_EQ(row.at(3, 0, 0), 20);
    EXPECT_EQ(row.at(4, 0, 1), 0);

    // Three uncovered pixels between covered ones: the middle one stays empty.
    typed_image<uint8_t> gap = covered<uint8_t>(5, 1, {{0, 0, 10}, {4, 0, 20}});
    image_dilate_opaque(gap);
    EXPECT_EQ(gap.at(1, 0, 0), 10);
    EXPECT_EQ(gap.at(3, 0, 0), 20);
    EXPECT_EQ(gap.at(2, 0, 1), 0);

    // Only a diagonal neighbour below-right.
    typed_image<uint8_t> diag = covered<uint8_t>(3, 3, {{2, 2, 33}});
    image_dilate_opaque(diag);
    EXPECT_EQ(diag.at(1, 1, 0), 33);

    // Float coverage: NaN counts as covered, -0.0 as uncovered.
    typed_image<float> f(2, 1, 2);
    f.at(0, 0, 0) = 5, f.at(0, 0, 1) = std::nanf("");
    f.at(1, 0, 0) = 0, f.at(1, 0, 1) = -0.0f;
    image_dilate_opaque(f);
    EXPECT_EQ(f.at(0, 0, 1), 1.0f);
    EXPECT_EQ(f.at(1, 0, 0), 5.0f);

    // Row padding is never touched.
    typed_image<uint8_t> big(6, 3, 2);
    big.fill(99);
    typed_image<uint8_t> view(big.view(0, 0, 4, 3));
    view.setZero();
    view.at(1, 1, 1) = 1;
    image_dilate_alpha(view);
    EXPECT_EQ(big.at(4, 1, 1), 99);
    EXPECT_EQ(big.at(5, 2, 0), 99);

    any_image untouched;
    EXPECT_NO_THROW(image_dilate_opaque(untouched));
}

TEST(Coverage, OneChannelMatchesScipyBinaryDilation)
{
    std::mt19937 rng(5);
    typed_image<uint8_t> mask(41, 29, 1);
    for (uint64_t i = 0; i < 41 * 29; ++i) mask.data()[i] = (rng() % 9 == 0) ? uint8_t(1 + rng() % 200) : 0;
    imagetest::ScratchDir dir;
    imagetest::writeNpy(dir.file("in.npy"), mask);
    OMB_RUN_ORACLE("filter_oracle.py", "dilate " + dir.file("in.npy") + " " + dir.file("out.npy"));
    typed_image<uint8_t> expected = imagetest::readNpy<uint8_t>(dir.file("out.npy"));
    for (auto grow : {&image_dilate_opaque<uint8_t>, &image_dilate_alpha<uint8_t>}) {
        typed_image<uint8_t> m(mask.clone());
        grow(m);
        EXPECT_EQ(std::memcmp(m.data(), expected.data(), 41 * 29), 0);
    }
}

TEST(PyramidFill, WeightedMeans)
{
    // (value, alpha) pairs; the last pixel is empty.
    auto fillOne = [](std::initializer_list<uint8_t> samples) {
        typed_image<uint8_t> img(2, 2, 2);
        std::copy(samples.begin(), samples.end(), img.data());
        image_fill_alpha_pyramid(img);
        return img;
    };
    typed_image<uint8_t> a = fillOne({10, 255, 20, 255, 30, 255, 99, 0});
    EXPECT_EQ(a.at(1, 1, 0), 20);
    EXPECT_EQ(a.at(1, 1, 1), 0); // filled pixels keep weight 0
    EXPECT_EQ(fillOne({0, 255, 100, 1, 100, 1, 99, 0}).at(1, 1, 0), 0);

    typed_image<uint16_t> u(2, 2, 2);
    const uint16_t us[] = {40000, 65535, 60000, 65535, 1, 0, 2, 0};
    std::copy(us, us + 8, u.data());
    image_fill_alpha_pyramid(u);
    EXPECT_EQ(u.at(0, 1, 0), 50000);
    EXPECT_EQ(u.at(1, 1, 0), 50000);

    typed_image<uint8_t> three(3, 1, 2);
    const uint8_t t[] = {10, 255, 0, 0, 40, 255};
    std::copy(t, t + 6, three.data());
    image_fill_alpha_pyramid(three);
    EXPECT_EQ(three.at(1, 0, 0), 17);

    typed_image<float> f(2, 1, 2);
    f.at(0, 0, 0) = 3, f.at(0, 0, 1) = std::nanf("");
    f.at(1, 0, 0) = 8, f.at(1, 0, 1) = -0.0f;
    typed_image<float> g(f.clone());
    image_fill_alpha_pyramid(g);
    EXPECT_EQ(g.at(0, 0, 0), 3.0f); // NaN weight: not empty, untouched
    EXPECT_NE(g.at(1, 0, 0), 8.0f); // -0.0 weight: filled

    typed_image<uint8_t> empties(3, 3, 2);
    empties.fill(5);
    for (uint64_t i = 1; i < 18; i += 2) empties.data()[i] = 0;
    image_fill_alpha_pyramid(empties);
    EXPECT_EQ(empties.at(2, 2, 0), 0);

    typed_image<uint8_t> single(1, 1, 2);
    single.at(0, 0, 0) = 4, single.at(0, 0, 1) = 0;
    image_fill_alpha_pyramid(single);
    EXPECT_EQ(single.at(0, 0, 0), 4);
}

TEST(PyramidFill, MaskForm)
{
    typed_image<float> img(4, 3, 3);
    typed_image<uint8_t> mask(4, 3, 1);
    mask.setZero();
    img.fill(-1);
    for (uint64_t c = 0; c < 3; ++c) img.at(0, 0, c) = float(c + 1);
    mask.at(0, 0) = 200;
    image_fill_mask_pyramid(img, mask);
    for (uint64_t y = 0; y < 3; ++y)
        for (uint64_t x = 0; x < 4; ++x)
            for (uint64_t c = 0; c < 3; ++c) EXPECT_EQ(img.at(x, y, c), float(c + 1));
    EXPECT_EQ(mask.at(1, 1), 0);

    typed_image<uint8_t> wrong(3, 3, 1);
    EXPECT_THROW(image_fill_mask_pyramid(img, wrong), image_size_mismatch);
    any_image asAny = img;
    EXPECT_THROW(image_fill_mask_pyramid(asAny, typed_image<uint8_t>(4, 3, 2)), image_size_mismatch);

    typed_image<uint8_t> zero(4, 3, 1);
    zero.setZero();
    image_fill_mask_pyramid(img, zero);
    EXPECT_EQ(img.at(3, 2, 2), 0.0f);
}

TEST(PyramidFill, SameResultForAnyThreadCount)
{
    std::mt19937 rng(9);
    typed_image<float> a(257, 193, 4);
    for (uint64_t i = 0; i < 257 * 193; ++i) {
        for (uint64_t c = 0; c < 3; ++c) a.data()[i * 4 + c] = float(rng() % 1000) / 7.0f;
        a.data()[i * 4 + 3] = rng() % 5 == 0 ? 1.0f : 0.0f;
    }
    typed_image<float> b(a.clone());
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    image_fill_alpha_pyramid(a);
    omp_set_num_threads(15);
    image_fill_alpha_pyramid(b);
    omp_set_num_threads(saved);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), 257 * 193 * 16), 0);
}
