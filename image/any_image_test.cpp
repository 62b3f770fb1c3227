#include "image/any_image.h"
#include "image/typed_image.h"

#include <gtest/gtest.h>

#include "image/testing/support.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

using namespace omb;

namespace {
void expectDefault(const any_image& a)
{
    EXPECT_EQ(a.dataType(), DataTypeUndefined);
    EXPECT_EQ(a.sampleSize(), 0u);
    EXPECT_EQ(a.width() + a.height() + a.channels() + a.rowLength(), 0u);
    EXPECT_EQ(a.bytes(), nullptr);
    EXPECT_EQ(a.originX, 0);
    EXPECT_EQ(a.originY, 0);
    for (int r = 0; r < kChannelRoleCount; ++r) EXPECT_EQ(a.role(ChannelRole(r)), -1);
}
} // namespace

TEST(AnyImage, ConstructionShapes)
{
    expectDefault(any_image());
    expectDefault(any_image(0, 0, 0, DataTypeUndefined));

    any_image e(0, 0, 3, DataType8u);
    EXPECT_EQ(e.dataType(), DataType8u);
    EXPECT_EQ(e.sampleSize(), 1u);
    EXPECT_EQ(e.channels(), 3u);
    EXPECT_EQ(e.bytes(), nullptr);
    EXPECT_TRUE(e.empty());

    any_image a(5, 4, 3, DataType16u);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a.isContiguous());
    EXPECT_EQ(a.rowLength(), 15u);
    EXPECT_EQ(a.buffer().size(), 5u * 4 * 3 * 2);
    EXPECT_FALSE(a.isTyped());

    any_image l(2, 2, ChannelLayout::fromPreset(ChannelLayout::PresetBGRA), DataType32f);
    EXPECT_EQ(l.channels(), 4u);
    EXPECT_EQ(l.role(ChannelRed), 2);
    EXPECT_EQ(l.role(ChannelAlpha), 3);
    EXPECT_EQ(l.channelLayout(), ChannelLayout::fromPreset(ChannelLayout::PresetBGRA));
}

TEST(AnyImage, ConstructionFailures)
{
    EXPECT_EQ(imagetest::messageOf([] { any_image(1, 1, 1, DataTypeUndefined); }), "Invalid data type");
    EXPECT_EQ(imagetest::messageOf([] { any_image(1, 1, 1, DataType(12)); }), "Incorrect data type (12)");
    EXPECT_THROW(any_image(uint64_t(1) << 32, uint64_t(1) << 32, 1, DataType8u), std::bad_alloc);

    any_image a(3, 3, 1, DataType8u);
    const auto* before = a.bytes();
    EXPECT_THROW(a.create(uint64_t(1) << 32, uint64_t(1) << 32, 1, DataType8u), std::bad_alloc);
    EXPECT_EQ(a.bytes(), before);
    EXPECT_EQ(a.width(), 3u);
}

TEST(AnyImage, CreateKeepsOrReplacesBuffer)
{
    any_image a(4, 4, 1, DataType8u);
    a.originX = 7;
    a.setRole(ChannelGrey, 0);
    any_image shared = a;
    const auto* before = a.bytes();
    a.create(4, 4, 1, DataType8u);
    EXPECT_EQ(a.bytes(), before);
    EXPECT_EQ(a.buffer().useCount(), 2);

    a.create(8, 2, 1, DataType8u);
    EXPECT_NE(a.bytes(), before);
    EXPECT_EQ(shared.bytes(), before); // the other image keeps the old pixels
    EXPECT_EQ(a.originX, 7);           // roles and origin are left alone
    EXPECT_EQ(a.role(ChannelGrey), 0);
    EXPECT_EQ(shared.buffer().useCount(), 1);
}

TEST(AnyImage, TypedAssignmentRules)
{
    typed_image<float> f;
    EXPECT_TRUE(f.empty());
    EXPECT_EQ(f.dataType(), DataType32f);
    EXPECT_EQ(f.sampleSize(), 4u);

    typed_image<int32_t> i(2, 2, 1);
    EXPECT_THROW(i = typed_image<float>(2, 2, 1), std::bad_cast);
    EXPECT_EQ(i.width(), 2u);
    i = any_image();
    EXPECT_TRUE(i.empty());
    EXPECT_EQ(i.dataType(), DataType32i);

    any_image copy(typed_image<uint8_t>(3, 3, 1));
    EXPECT_FALSE(copy.isTyped());
    copy = any_image(2, 2, 1, DataType64f); // accepted: the copy is untyped
    EXPECT_EQ(copy.dataType(), DataType64f);

    any_image floats(2, 2, 1, DataType32f);
    EXPECT_THROW(typed_image<uint16_t>{floats}, std::bad_cast);
    typed_image<uint16_t> fromUntyped{any_image()};
    EXPECT_EQ(fromUntyped.dataType(), DataType16u);

    typed_image<double> d;
    EXPECT_THROW(d.create(1, 1, 1, DataType32f), std::bad_cast);
}

TEST(AnyImage, SharingAndCopying)
{
    typed_image<uint8_t> a(4, 3, 2);
    for (uint64_t y = 0; y < 3; ++y)
        for (uint64_t x = 0; x < 8; ++x) a.row(y)[x] = static_cast<uint8_t>(y * 10 + x);
    a.originX = 3;
    a.originY = -4;
    a.setRole(ChannelAlpha, 1);

    typed_image<uint8_t> view(a.view(1, 1, 2, 2));
    EXPECT_FALSE(view.isContiguous());
    EXPECT_EQ(view.at(0, 0, 0), 12);
    view.at(1, 1, 1) = 200;
    EXPECT_EQ(a.at(2, 2, 1), 200); // a view writes into the source

    any_image c = view.clone();
    EXPECT_FALSE(c.isTyped());
    EXPECT_TRUE(c.isContiguous());
    EXPECT_EQ(c.width(), 2u);
    EXPECT_EQ(c.originX, 3);
    EXPECT_EQ(c.originY, -4);
    EXPECT_EQ(c.role(ChannelAlpha), 1);
    typed_image<uint8_t> tc(c);
    EXPECT_EQ(tc.at(1, 1, 1), 200);
    EXPECT_EQ(tc.at(0, 1, 0), 22);
    tc.at(0, 0, 0) = 0;
    EXPECT_EQ(a.at(1, 1, 0), 12); // the clone owns its pixels

    expectDefault(typed_image<float>().clone());
    EXPECT_THROW(a.view(3, 0, 2, 1), std::out_of_range);
}

TEST(AnyImage, ChannelLayoutRules)
{
    any_image a(2, 2, 3, DataType8u);
    ChannelLayout four(4);
    EXPECT_EQ(imagetest::messageOf([&] { a.setChannelLayout(four); }), "Unexpected channel count");

    ChannelLayout l(4);
    l.roles[ChannelAlpha] = 5;
    l.roles[ChannelRed] = 0;
    any_image b(2, 2, 4, DataType8u);
    b.setChannelLayout(l);
    EXPECT_EQ(b.role(ChannelAlpha), -1);
    EXPECT_EQ(b.role(ChannelRed), 0);
    EXPECT_TRUE(b.hasRole(ChannelRed));
    EXPECT_FALSE(b.hasRole(ChannelAlpha));
}

TEST(AnyImage, WrapCallerSamples)
{
    float samples[6] = {1, 2, 3, 4, 5, 6};
    any_image w = any_image::wrap(DataType32f, 2, 2, 1, 3, samples);
    EXPECT_TRUE(w.buffer().empty());
    typed_image<float> t(w);
    EXPECT_EQ(t.at(1, 1), 5.0f);
}

namespace {
template <class T>
class TypedImageFill : public testing::Test {};
using PixelTypes = imagetest::AllPixelTypes;
TYPED_TEST_SUITE(TypedImageFill, PixelTypes);
} // namespace

TYPED_TEST(TypedImageFill, FillsOnlyTheViewAndAgreeAcrossModes)
{
    using T = TypeParam;
    for (bool parallel : {false, true}) {
        typed_image<T> big(6, 5, 3);
        big.fill(T(7), parallel);
        typed_image<T> inner(big.view(1, 1, 3, 2));
        inner.setZero(parallel);
        const T pixel[3] = {T(1), T(2), T(3)};
        typed_image<T> corner(big.view(4, 3, 2, 2));
        corner.fillPixel(pixel, parallel);
        for (uint64_t y = 0; y < 5; ++y)
            for (uint64_t x = 0; x < 6; ++x)
                for (uint64_t c = 0; c < 3; ++c) {
                    double expected = 7;
                    if (x >= 1 && x < 4 && y >= 1 && y < 3) expected = 0;
                    if (x >= 4 && y >= 3) expected = double(c + 1);
                    EXPECT_EQ(toDouble(big.at(x, y, c)), expected) << x << "," << y << "," << c;
                }
    }
    typed_image<T> empty;
    empty.fill(T(1), true); // nothing to do, no failure
}

TEST(TypedImageFill, SignedZeroesAndHalfBits)
{
    typed_image<float> f(3, 2, 1);
    f.fill(-0.0f);
    EXPECT_TRUE(std::signbit(f.at(2, 1)));
    f.setZero();
    EXPECT_FALSE(std::signbit(f.at(2, 1)));

    typed_image<half> h(2, 2, 1);
    h.fill(half(1.0f));
    EXPECT_EQ(h.at(1, 1).bits(), 0x3C00);

    any_image a = typed_image<double>(2, 2, 1);
    typed_image<double>(a).fill(std::nan(""));
    a.setZero();
    EXPECT_EQ(typed_image<double>(a).at(1, 1), 0.0);
}
