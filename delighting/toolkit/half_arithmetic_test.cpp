#include "delighting/toolkit/half_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "delighting/atlas/testing/atlas_fixtures.h"
#include "image/testing/support.h"

namespace omb {
namespace {

typed_image<half> halves(uint64_t w, uint64_t h, const std::vector<float>& values)
{
    typed_image<half> img(w, h, 1);
    for (uint64_t i = 0; i < w * h; ++i) img.at(i % w, i / w) = half(values[i]);
    return img;
}

TEST(HalfArithmetic, AgreesWithNumpyFloat16)
{
    // Operands spread over the float16 range: subnormals, ties, overflow,
    // zeros and infinities.
    const std::vector<float> av = {1.0f, 60000.0f, 1.0f, 0.0f, 6e-8f, -3.5f, 1000.0f, 0.1f, 65504.0f, -0.0f,
                                   3.0f, 7.25f, INFINITY, 300.0f, 1e-4f, 2.0f};
    const std::vector<float> bv = {std::ldexp(1.0f, -11), 60000.0f, 0.0f, 0.0f, 6e-8f, 1.75f, 0.001f, 0.2f,
                                   1.0f, 0.0f, 3.0f, -0.5f, 1.0f, 300.0f, 3e-4f, 1.0f / 3.0f};
    const typed_image<half> a = halves(4, 4, av), b = halves(4, 4, bv);
    imagetest::ScratchDir dir;
    imagetest::writeNpy(dir.path().string() + "/a.npy", a);
    imagetest::writeNpy(dir.path().string() + "/b.npy", b);
    OMB_RUN_ATLAS_ORACLE("half " + dir.path().string() + "/a.npy " + dir.path().string() + "/b.npy " + dir.path().string() + "/out.npy");
    const typed_image<half> expected = imagetest::readNpy<half>(dir.path().string() + "/out.npy");
    ASSERT_EQ(expected.channels(), 4u);
    const typed_image<half> results[] = {image_add(a, b), image_subtract(a, b), image_multiply(a, b),
                                         image_divide(a, b)};
    for (int op = 0; op < 4; ++op)
        for (uint64_t y = 0; y < 4; ++y)
            for (uint64_t x = 0; x < 4; ++x) {
                const half e = expected.at(x, y, uint64_t(op)), r = results[op].at(x, y);
                if (e.isNan()) {
                    EXPECT_TRUE(r.isNan()) << op << " at " << x << "," << y;
                } else {
                    EXPECT_EQ(r.bits(), e.bits()) << op << " at " << x << "," << y << ": " << float(r) << " vs "
                                                  << float(e);
                }
            }
    // The value-returning forms leave their operands alone.
    EXPECT_EQ(float(a.at(0, 0)), 1.0f);
}

TEST(HalfArithmetic, EdgeCases)
{
    typed_image<half> x = halves(2, 1, {1.0f, 60000.0f});
    image_add_explicit(x, halves(2, 1, {std::ldexp(1.0f, -11), 60000.0f}));
    EXPECT_EQ(float(x.at(0, 0)), 1.0f) << "ties to even";
    EXPECT_TRUE(x.at(1, 0).isInfinity());

    typed_image<half> d = halves(2, 1, {1.0f, 0.0f});
    image_divide_explicit(d, halves(2, 1, {0.0f, 0.0f}));
    EXPECT_TRUE(d.at(0, 0).isInfinity());
    EXPECT_TRUE(d.at(1, 0).isNan());

    typed_image<half> s = halves(2, 1, {5.5f, -7.0f});
    image_subtract_explicit<half>(s, s);
    EXPECT_EQ(s.at(0, 0).bits(), 0) << "+0";

    typed_image<half> z = halves(3, 1, {-0.0f, 0.0f, 1.0f});
    const typed_image<uint8_t> m = image_equal_mask(z, half(0.0f));
    EXPECT_EQ(m.at(0, 0), 255);
    EXPECT_EQ(m.at(2, 0), 0);

    typed_image<half> f = halves(2, 1, {1.0f, 2.0f});
    typed_image<uint8_t> mask(2, 1, 1);
    mask.at(0, 0) = 1;
    mask.at(1, 0) = 0;
    image_fill_value<half>(f, mask, half(9.0f));
    EXPECT_EQ(float(f.at(0, 0)), 9.0f);
    EXPECT_EQ(float(f.at(1, 0)), 2.0f);

    image_add_scalar_explicit(f, half(0.5f));
    EXPECT_EQ(float(f.at(1, 0)), 2.5f);

    // Mean of 1, 2 and 2: 5 / 3 rounds to the float16 nearest 5/3.
    const typed_image<half> mean =
        image_mean_channels({halves(1, 1, {1.0f}), halves(1, 1, {2.0f}), halves(1, 1, {2.0f})});
    EXPECT_EQ(mean.at(0, 0).bits(), 0x3EAB);
    EXPECT_TRUE(image_mean_channels({}).empty());

    // Split: one single-channel copy per channel.
    typed_image<half> rgb(2, 1, 3);
    for (uint64_t i = 0; i < 6; ++i) rgb.data()[i] = half(float(i));
    const auto parts = image_split_channels<half>(rgb);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(float(parts[2].at(1, 0)), 5.0f);
}

TEST(HalfArithmetic, SizesAndStrides)
{
    typed_image<half> a(4, 3, 1), b(3, 4, 1);
    a.setZero();
    b.setZero();
    struct Case {
        const char* message;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"image_add_explicit: Different image sizes", [&] { image_add_explicit(a, b); }},
        {"image_subtract_explicit: Different image sizes", [&] { image_subtract_explicit<half>(a, b); }},
        {"image_multiply_explicit: Different image sizes", [&] { image_multiply_explicit(a, b); }},
        {"image_divide_explicit: Different image sizes", [&] { image_divide_explicit(a, b); }},
        {"image_fill_value: Different image sizes",
         [&] { image_fill_value<half>(a, typed_image<uint8_t>(3, 4, 1), half(1.0f)); }},
    };
    for (const auto& c : cases) EXPECT_EQ(imagetest::messageOf(c.run), c.message);

    // A view into a wider image is read and written through its own stride.
    typed_image<half> wide(6, 2, 1);
    for (uint64_t i = 0; i < 12; ++i) wide.data()[i] = half(float(i));
    typed_image<half> view(wide.view(1, 0, 2, 2));
    image_multiply_explicit(view, halves(2, 2, {2.0f, 2.0f, 3.0f, 3.0f}));
    EXPECT_EQ(float(wide.at(1, 1)), 21.0f);
    EXPECT_EQ(float(wide.at(3, 1)), 9.0f) << "outside the view";
}

} // namespace
} // namespace omb
