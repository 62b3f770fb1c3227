#include "image/filters/convolution_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace omb;

TEST(GaussianKernel, ChosenSizesAreOddAndNormalised)
{
    const struct {
        float sigma;
        uint64_t taps;
    } cases[] = {{1.0f, 9}, {1.5f, 13}, {4.0f, 33}, {5.0f, 41}, {12.0f, 97}, {12.5f, 101}, {0.1f, 3}, {0.05f, 1}};
    for (const auto& c : cases) {
        const gaussian_kernel k(c.sigma);
        ASSERT_EQ(k.size(), c.taps) << c.sigma;
        const uint64_t h = k.size() / 2;
        double sum = 0.0;
        for (uint64_t i = 0; i < k.size(); ++i) sum += k[i];
        EXPECT_NEAR(sum, 1.0, 1e-6) << c.sigma;
        for (uint64_t i = 1; i <= h; ++i) {
            EXPECT_EQ(k[h - i], k[h + i]);
            EXPECT_LT(k[h + i], k[h + i - 1]); // falls off from the centre
            EXPECT_NEAR(k[h + i] / k[h], std::exp(-0.5 * double(i * i) / (c.sigma * c.sigma)), 1e-6);
        }
    }
}

TEST(GaussianKernel, InlineAndHeapTaps)
{
    const gaussian_kernel small(12.0f), large(12.5f);
    // Copies own their taps.
    gaussian_kernel copy = large;
    EXPECT_NE(copy.data(), large.data());
    for (uint64_t i = 0; i < large.size(); ++i) EXPECT_EQ(copy[i], large[i]);
    copy = small;
    EXPECT_EQ(copy.size(), 97u);
    EXPECT_EQ(copy[48], small[48]);
}

TEST(GaussianKernel, ExplicitSizesAndRefusals)
{
    const gaussian_kernel k(2.0f, 5);
    ASSERT_EQ(k.size(), 5u);
    EXPECT_NEAR(k[0] + k[1] + k[2] + k[3] + k[4], 1.0f, 1e-6f);
    // An even size would leave the kernel without a centre; a bad sigma has
    // no kernel at all. None of these writes anything.
    for (const uint64_t size : {2u, 4u, 100u})
        EXPECT_THROW((gaussian_kernel{1.0f, size}), std::runtime_error) << size;
    EXPECT_THROW(gaussian_kernel{0.0f}, std::runtime_error);
    EXPECT_THROW(gaussian_kernel{-1.0f}, std::runtime_error);
    EXPECT_THROW(gaussian_kernel{std::nanf("")}, std::runtime_error);
    EXPECT_THROW(gaussian_kernel{INFINITY}, std::runtime_error);
    EXPECT_THROW(gaussian_kernel{1e30f}, std::runtime_error);
}
