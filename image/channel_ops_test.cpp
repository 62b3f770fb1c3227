#include "image/channel_ops.h"

#include <gtest/gtest.h>

#include "image/testing/support.h"

#include <stdexcept>

using namespace omb;

namespace {

template <class T>
typed_image<T> ramp(uint64_t w, uint64_t h, uint64_t c, int offset = 0)
{
    typed_image<T> img(w, h, c);
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t i = 0; i < w * c; ++i) img.row(y)[i] = T(float((y * w * c + i + offset) % 100));
    return img;
}

template <class T>
class ChannelOpsTypes : public ::testing::Test {};
using PixelTypes = imagetest::AllPixelTypes;
TYPED_TEST_SUITE(ChannelOpsTypes, PixelTypes);

} // namespace

TYPED_TEST(ChannelOpsTypes, FlipMergeSelectMoveSamples)
{
    using T = TypeParam;
    typed_image<T> big = ramp<T>(7, 6, 3);
    typed_image<T> src(big.view(1, 1, 5, 4)); // a view: rows longer than the pixels
    src.setChannelLayout(ChannelLayout::fromPreset(ChannelLayout::PresetRGB));

    for (bool h : {false, true})
        for (bool v : {false, true}) {
            typed_image<T> f = image_flip(src, h, v);
            for (uint64_t y = 0; y < 4; ++y)
                for (uint64_t x = 0; x < 5; ++x)
                    for (uint64_t c = 0; c < 3; ++c)
                        ASSERT_EQ(toDouble(f.at(x, y, c)), toDouble(src.at(h ? 4 - x : x, v ? 3 - y : y, c)));
            EXPECT_EQ(f.role(ChannelBlue), 2);
            EXPECT_EQ(f.bytes() == src.bytes(), !h && !v); // no flag: the pixels are shared
        }

    typed_image<T> mask = ramp<T>(5, 4, 1, 50);
    mask.setRole(ChannelAlpha, 0);
    typed_image<T> merged = image_merge_channels(src, mask);
    ASSERT_EQ(merged.channels(), 4u);
    EXPECT_EQ(merged.channelLayout(), ChannelLayout::fromPreset(ChannelLayout::PresetRGBA));
    EXPECT_TRUE(merged.isContiguous());
    for (uint64_t y = 0; y < 4; ++y)
        for (uint64_t x = 0; x < 5; ++x) {
            for (uint64_t c = 0; c < 3; ++c) ASSERT_EQ(toDouble(merged.at(x, y, c)), toDouble(src.at(x, y, c)));
            ASSERT_EQ(toDouble(merged.at(x, y, 3)), toDouble(mask.at(x, y)));
        }

    typed_image<T> bgr = image_select_channels(src, {2, 1, 0});
    EXPECT_EQ(bgr.channelLayout(), ChannelLayout::fromPreset(ChannelLayout::PresetBGR));
    EXPECT_EQ(toDouble(bgr.at(3, 2, 0)), toDouble(src.at(3, 2, 2)));
}

TEST(ChannelOps, FlipEdges)
{
    typed_image<uint8_t> column = ramp<uint8_t>(1, 3, 2);
    column.originX = 5;
    typed_image<uint8_t> f = image_flip(column, true, false);
    EXPECT_NE(f.bytes(), column.bytes());
    EXPECT_EQ(f.at(0, 2, 1), column.at(0, 2, 1));
    EXPECT_EQ(f.originX, 0);
    EXPECT_EQ(image_flip(column, false, false).originX, 5);

    typed_image<float> empty(0, 3, 1);
    EXPECT_EQ(image_flip(empty, true, true).dataType(), DataType32f);
    EXPECT_EQ(image_flip(any_image(empty), true, true).dataType(), DataTypeUndefined);

    any_image shared = image_flip(any_image(column), false, false);
    EXPECT_EQ(shared.bytes(), column.bytes());
    typed_image<uint8_t>(shared).at(0, 0, 0) = 99;
    EXPECT_EQ(column.at(0, 0, 0), 99);
}

TEST(ChannelOps, MergeRolesAndMismatches)
{
    const ChannelLayout rgb = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    typed_image<uint8_t> a(4, 2, rgb), b(4, 2, rgb);
    a.setZero();
    b.setZero();
    typed_image<uint8_t> six = image_merge_channels(a, b);
    EXPECT_EQ(six.channels(), 6u);
    EXPECT_EQ(six.role(ChannelRed), 0);
    EXPECT_EQ(six.role(ChannelBlue), 2);

    typed_image<uint8_t> plain(4, 2, 2);
    plain.setZero();
    typed_image<uint8_t> m = image_merge_channels(plain, b);
    EXPECT_EQ(m.role(ChannelRed), 2);
    EXPECT_EQ(m.role(ChannelBlue), 4);

    typed_image<uint8_t> grey(4, 2, ChannelLayout::fromPreset(ChannelLayout::PresetGrey));
    typed_image<uint8_t> rgba(4, 2, ChannelLayout::fromPreset(ChannelLayout::PresetRGBA));
    grey.setZero();
    rgba.setZero();
    typed_image<uint8_t> g = image_merge_channels(grey, rgba);
    EXPECT_EQ(g.role(ChannelGrey), 0);
    EXPECT_EQ(g.role(ChannelRed), 1);
    EXPECT_EQ(g.role(ChannelAlpha), 4);

    typed_image<uint8_t> taller(4, 3, 3);
    EXPECT_TRUE(image_merge_channels(a, taller).empty());
    EXPECT_EQ(image_merge_channels(any_image(a), any_image(taller)).dataType(), DataType8u);
    EXPECT_EQ(image_merge_channels(any_image(a), any_image(typed_image<int8_t>(4, 2, 1))).dataType(),
              DataTypeUndefined);
    EXPECT_TRUE(image_merge_channels(a, typed_image<uint8_t>()).empty());
}

TEST(ChannelOps, SelectRolesAndErrors)
{
    typed_image<uint8_t> grey(3, 2, ChannelLayout::fromPreset(ChannelLayout::PresetGrey));
    grey.setZero();
    typed_image<uint8_t> twice = image_select_channels(grey, {0, 0});
    EXPECT_EQ(twice.role(ChannelGrey), 1);

    typed_image<uint8_t> rgba(3, 2, ChannelLayout::fromPreset(ChannelLayout::PresetRGBA));
    rgba.setZero();
    typed_image<uint8_t> green = image_select_channels(rgba, {1});
    EXPECT_EQ(green.role(ChannelGreen), 0);
    EXPECT_EQ(green.role(ChannelRed), -1);
    EXPECT_EQ(green.role(ChannelAlpha), -1);

    try {
        image_select_channels(rgba, {0, 4});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Out of range channel index");
    }
    EXPECT_NO_THROW(image_select_channels(typed_image<uint8_t>(), {9}));
    typed_image<uint8_t> none = image_select_channels(rgba, {});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.width(), 3u);
    EXPECT_EQ(image_select_channels(any_image(), {1}).dataType(), DataTypeUndefined);
}
