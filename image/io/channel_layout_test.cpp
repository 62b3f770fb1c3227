#include "image/io/channel_layout.h"

#include <gtest/gtest.h>

#include "image/testing/support.h"

using namespace omb;
using imagetest::layout;

TEST(ChannelLayout, PresetsAndEquality)
{
    EXPECT_EQ(ChannelLayout::fromPreset(ChannelLayout::PresetBGR),
              layout(3, {{ChannelBlue, 0}, {ChannelGreen, 1}, {ChannelRed, 2}}));
    EXPECT_EQ(ChannelLayout::fromPreset(ChannelLayout::PresetGreyAlpha), layout(2, {{ChannelGrey, 0}, {ChannelAlpha, 1}}));
    EXPECT_EQ(ChannelLayout::fromPreset(ChannelLayout::PresetRGBNir),
              layout(4, {{ChannelRed, 0}, {ChannelGreen, 1}, {ChannelBlue, 2}, {ChannelNearInfrared, 3}}));
    EXPECT_EQ(ChannelLayout::fromPreset(99), ChannelLayout());
    EXPECT_EQ(ChannelLayout::fromPreset(ChannelLayout::PresetAlpha).count, 1u);

    // Slots compare as stored: -1 and 5 both mean "none" for three channels.
    ChannelLayout a(3), b(3);
    b.roles[ChannelAlpha] = 5;
    EXPECT_NE(a, b);
    ChannelLayout c(3);
    c.sourceOverrides[ChannelGrey] = 0;
    EXPECT_NE(a, c);
    EXPECT_TRUE(b.has(ChannelRed) == false && b.has(ChannelAlpha) == false);
}

TEST(ChannelLayout, AlphaAddRemove)
{
    ChannelLayout rgba = ChannelLayout::fromPreset(ChannelLayout::PresetRGBA);
    ChannelLayout l = rgba;
    l.addAlpha();
    EXPECT_EQ(l, rgba);
    l = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    l.addAlpha();
    EXPECT_EQ(l, rgba);

    l = ChannelLayout::fromPreset(ChannelLayout::PresetBGRA);
    l.removeAlpha();
    EXPECT_EQ(l, ChannelLayout::fromPreset(ChannelLayout::PresetBGR));

    l = layout(2, {{ChannelAlpha, 0}, {ChannelGrey, 1}});
    l.removeAlpha();
    EXPECT_EQ(l, layout(1, {{ChannelGrey, 0}}));

    l = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    l.removeAlpha();
    EXPECT_EQ(l, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
}

TEST(ChannelLayout, Append)
{
    struct Case {
        ChannelLayout first, second, expected;
    };
    const ChannelLayout rgb = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    const Case cases[] = {
        {ChannelLayout::fromPreset(ChannelLayout::PresetGrey), rgb,
         layout(4, {{ChannelGrey, 0}, {ChannelRed, 1}, {ChannelGreen, 2}, {ChannelBlue, 3}})},
        {rgb, ChannelLayout::fromPreset(ChannelLayout::PresetAlpha),
         ChannelLayout::fromPreset(ChannelLayout::PresetRGBA)},
        {rgb, rgb, layout(6, {{ChannelRed, 0}, {ChannelGreen, 1}, {ChannelBlue, 2}})},
        {ChannelLayout(2), rgb, layout(5, {{ChannelRed, 2}, {ChannelGreen, 3}, {ChannelBlue, 4}})},
    };
    for (const auto& c : cases) {
        ChannelLayout l = c.first;
        l.append(c.second);
        EXPECT_EQ(l, c.expected);
    }
}

TEST(ChannelLayout, OverridesAndFreeChannels)
{
    ChannelLayout l = ChannelLayout::fromPreset(ChannelLayout::PresetRGBA);
    ChannelLayout requested;
    requested.sourceOverrides[ChannelGrey] = 1;
    requested.sourceOverrides[ChannelAlpha] = 9; // not below the count: ignored
    l.applySourceOverrides(requested);
    EXPECT_EQ(l, layout(4, {{ChannelGrey, 1}, {ChannelAlpha, 3}}));

    EXPECT_EQ(ChannelLayout::fromPreset(ChannelLayout::PresetRGB).firstFreeChannel(), -1);
    ChannelLayout four = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    four.count = 4;
    EXPECT_EQ(four.firstFreeChannel(), 3);
    EXPECT_EQ(ChannelLayout().firstFreeChannel(), -1);
}
