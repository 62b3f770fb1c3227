#include "image/filters/separable_filter.h"

#include <gtest/gtest.h>

#include "image/testing/support.h"
#include <omp.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "base/errors.h"
#include "image/testing/oracle.h"

using namespace omb;

namespace {

typed_image<float> noise(uint64_t w, uint64_t h, uint64_t c, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1, 1);
    typed_image<float> img(w, h, c);
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t i = 0; i < w * c; ++i) img.row(y)[i] = d(rng);
    return img;
}

typed_image<float> filtered(const typed_image<float>& src, const std::vector<float>& rk, const std::vector<float>& ck,
                            bool vector = true)
{
    typed_image<float> dst(src.width(), src.height(), src.channels());
    filter_separable_parallel(src.data(), src.rowLength(), dst.data(), dst.rowLength(), src.width(), src.height(),
                              src.channels(), rk.data(), rk.size(), ck.data(), ck.size(), vector);
    return dst;
}

std::string csv(const std::vector<float>& k)
{
    std::ostringstream s;
    s.precision(9);
    for (size_t i = 0; i < k.size(); ++i) s << (i ? "," : "") << k[i];
    return s.str();
}

} // namespace

TEST(SeparableFilter, KernelSymmetry)
{
    const float anti[] = {-1, 0, 1}, sym[] = {1, 2, 1}, gen[] = {1, 2, 3}, withNan[] = {NAN, 2, NAN}, one[] = {5};
    const float antiCentre[] = {-1, 3, 1};
    EXPECT_EQ(kernel_symmetry(anti, 3), KernelSymmetry::antisymmetric);
    EXPECT_EQ(kernel_symmetry(antiCentre, 3), KernelSymmetry::antisymmetric);
    EXPECT_EQ(kernel_symmetry(sym, 3), KernelSymmetry::symmetric);
    EXPECT_EQ(kernel_symmetry(gen, 3), KernelSymmetry::general);
    EXPECT_EQ(kernel_symmetry(withNan, 3), KernelSymmetry::general);
    EXPECT_EQ(kernel_symmetry(one, 1), KernelSymmetry::symmetric);
}

TEST(SeparableFilter, SmallCases)
{
    typed_image<float> src = noise(5, 4, 2, 1);
    typed_image<float> scaled = filtered(src, {2}, {3});
    for (uint64_t y = 0; y < 4; ++y)
        for (uint64_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(scaled.row(y)[i], 6 * src.row(y)[i]);

    // One pixel wide: every horizontal tap reads that pixel.
    typed_image<float> column = noise(1, 3, 1, 2);
    typed_image<float> c = filtered(column, {1, 2, 3}, {1});
    for (uint64_t y = 0; y < 3; ++y) EXPECT_FLOAT_EQ(c.at(0, y), 6 * column.at(0, y));

    // A constant image stays constant with normalised kernels, borders included.
    typed_image<float> flat(9, 7, 3);
    flat.fill(0.25f);
    typed_image<float> f = filtered(flat, {0.25f, 0.5f, 0.25f}, {0.1f, 0.2f, 0.4f, 0.2f, 0.1f});
    for (uint64_t y = 0; y < 7; ++y)
        for (uint64_t i = 0; i < 27; ++i) EXPECT_NEAR(f.row(y)[i], 0.25f, 1e-6);

    // Height 0: nothing happens.
    const float k[] = {1};
    EXPECT_NO_THROW(filter_separable(nullptr, 0, nullptr, 0, 5, 0, 1, k, 1, k, 1, true));
}

TEST(SeparableFilter, InPlaceEqualsSeparate)
{
    const std::vector<float> rk = {0.1f, 0.2f, 0.4f, 0.2f, 0.1f}, ck = {-1, 0, 1};
    typed_image<float> src = noise(37, 23, 3, 3);
    typed_image<float> expected = filtered(src, rk, ck);
    separable_filter filter(rk.data(), rk.size(), ck.data(), ck.size());
    filter.apply(src, src);
    EXPECT_TRUE(imagetest::sameBits(src, expected));
    // A second image of the same size reuses the scratch block.
    typed_image<float> again = noise(37, 23, 3, 3);
    filter.apply(again, again);
    EXPECT_TRUE(imagetest::sameBits(again, expected));
}

TEST(SeparableFilter, ChecksBeforeWriting)
{
    typed_image<float> src = noise(6, 5, 1, 4);
    typed_image<float> dst(6, 5, 1);
    dst.fill(7);
    const float even[] = {1, 1}, odd[] = {1, 2, 1};
    try {
        filter_separable(src.data(), 6, dst.data(), 6, 6, 5, 1, even, 2, odd, 3, true);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid kernel size");
    }
    EXPECT_THROW(filter_separable_parallel(src.data(), 6, dst.data(), 6, 6, 5, 1, odd, 3, even, 2, true),
                 std::runtime_error);
    EXPECT_EQ(dst.at(3, 3), 7);

    // Destination and scratch sizes are checked.
    separable_filter filter(odd, 3, odd, 3);
    typed_image<float> small(5, 5, 1);
    EXPECT_THROW(filter.apply(src, small), image_size_mismatch);
    EXPECT_THROW(filter_separable(src.data(), 6, dst.data(), 4, 6, 5, 1, odd, 3, odd, 3, true), image_size_mismatch);
    std::vector<float> tooSmall(4);
    EXPECT_THROW(filter_separable_parallel_with_scratch(src.data(), 6, dst.data(), 6, 6, 5, 1, odd, 3, odd, 3, true,
                                                        tooSmall.data(), tooSmall.size() * 4),
                 image_size_mismatch);
    EXPECT_EQ(dst.at(3, 3), 7);
}

TEST(SeparableFilter, ScalarAndVectorPassesAgree)
{
    typed_image<float> src = noise(41, 19, 2, 5);
    const std::vector<float> rk = {1, -2, 4, 0.5f, 3}, ck = {0.3f, 0.1f, -0.2f, 0.7f, 0.05f, 0.1f, 0.3f};
    typed_image<float> v = filtered(src, rk, ck, true), s = filtered(src, rk, ck, false);
    for (uint64_t y = 0; y < 19; ++y)
        for (uint64_t i = 0; i < 82; ++i) EXPECT_NEAR(v.row(y)[i], s.row(y)[i], 1e-5);
}

TEST(SeparableFilter, SameResultForAnyThreadCount)
{
    typed_image<float> src = noise(301, 257, 3, 6);
    const std::vector<float> rk = {0.05f, 0.25f, 0.4f, 0.25f, 0.05f}, ck = {-1, -2, 0, 2, 1};
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    typed_image<float> one = filtered(src, rk, ck);
    omp_set_num_threads(15);
    typed_image<float> many = filtered(src, rk, ck);
    omp_set_num_threads(saved);
    EXPECT_TRUE(imagetest::sameBits(one, many));
}

TEST(SeparableFilter, MatchesScipyCorrelate1d)
{
    imagetest::ScratchDir dir;
    struct Case {
        uint64_t w, h, c;
        std::vector<float> rk, ck;
    };
    const Case cases[] = {
        {40, 30, 3, {0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f}, {0.25f, 0.5f, 0.25f}},
        {33, 21, 1, {-1, 0, 1}, {1, 2, 1}},
        {3, 2, 2, {0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.05f, 0.05f}, {1, -3, 0.5f, 2, 0.25f}}, // kernels beyond the image
        {25, 17, 4, {0.3f, -0.1f, 0.8f}, {1, 0.5f, 0, -0.5f, -1}},
    };
    for (const auto& c : cases) {
        typed_image<float> src = noise(c.w, c.h, c.c, unsigned(c.w * 7 + c.c));
        imagetest::writeNpy(dir.file("in.npy"), src);
        OMB_RUN_ORACLE("filter_oracle.py", "correlate " + dir.file("in.npy") + " " + dir.file("out.npy") + " " +
                                               csv(c.rk) + " " + csv(c.ck));
        typed_image<float> expected = imagetest::readNpy<float>(dir.file("out.npy"));
        for (bool vector : {true, false}) {
            typed_image<float> ours = filtered(src, c.rk, c.ck, vector);
            for (uint64_t y = 0; y < c.h; ++y)
                for (uint64_t i = 0; i < c.w * c.c; ++i)
                    ASSERT_NEAR(ours.row(y)[i], expected.row(y)[i], 1e-5) << c.w << "x" << c.h << " at " << i << "," << y;
        }
    }
}
