#include "image/io/image_info.h"

#include <gtest/gtest.h>

#include "image/testing/support.h"

using namespace omb;
using imagetest::layout;

TEST(ImageInfo, ChannelNamesReadInAnyCaseAndWriteBack)
{
    const ChannelLayout rgb = channelLayoutFromNames({"BLUE", "Green", "red", "depth", "Alpha"});
    EXPECT_EQ(rgb, layout(5, {{ChannelBlue, 0}, {ChannelGreen, 1}, {ChannelRed, 2}, {ChannelAlpha, 4}}));
    EXPECT_EQ(channelNamesOf(rgb), (std::vector<std::string>{"Blue", "Green", "Red", "", "Alpha"}));

    const ChannelLayout grey = channelLayoutFromNames({"gray", "nir"});
    EXPECT_EQ(grey, layout(2, {{ChannelGrey, 0}, {ChannelNearInfrared, 1}}));
    EXPECT_EQ(channelNamesOf(grey), (std::vector<std::string>{"Gray", "NIR"}));

    EXPECT_EQ(channelLayoutFromNames({"red", "RED"}), layout(2, {{ChannelRed, 1}})) << "a later name wins";
}
