#include <gtest/gtest.h>

#include "apps/render/view_style.h"

namespace omb {
namespace {

TEST(render, ViewStyleColours)
{
    EXPECT_EQ(colorFromSetting(0x80ff0000), (Color4{0, 0, 255, 128}));
    EXPECT_EQ(colorToSetting(Color4{0, 0, 255, 128}), 0x80ff0000u);
    EXPECT_EQ(viewStyle().drawingPlaneColor, (Color4{0x00, 0x40, 0xc0, 0xff}));
    ViewStyle style = viewStyle();
    style.gridAlpha = 99;
    setViewStyle(style);
    EXPECT_EQ(viewStyle().gridAlpha, 99);
    setViewStyle(ViewStyle());
}

} // namespace
} // namespace omb
