#include "image/conversions/image_read.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"

#include "image/io/image_format.h"
#include "image/testing/oracle.h"

using namespace omb;

TEST(ImageRead, Uint8FilesInTheRequestedLayout)
{
    imagetest::ScratchDir dir;
    typed_image<uint16_t> wide(5, 3, ChannelLayout::fromPreset(ChannelLayout::PresetRGBA));
    for (uint64_t i = 0; i < 5 * 3 * 4; ++i) wide.data()[i] = uint16_t(i * 1000);
    const std::string path = dir.file("wide.png");
    saveImage(path, wide);

    typed_image<uint8_t> rgb = image_read_uint8(path, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    ASSERT_EQ(rgb.dataType(), DataType8u);
    ASSERT_EQ(rgb.channels(), 3u);
    EXPECT_EQ(rgb.width(), 5u);
    EXPECT_EQ(rgb.at(4, 2, 2), (((4 + 2 * 5) * 4 + 2) * 1000 + 128) >> 8);
    EXPECT_EQ(image_read_uint8_option4(path, ChannelLayout()).channels(), 4u);

    EXPECT_THROW(image_read_uint8(dir.file("missing.png"), ChannelLayout()), file_io_error);
    std::ofstream(dir.file("text.png")) << "not an image at all, just text";
    EXPECT_TRUE(image_read_uint8(dir.file("text.png"), ChannelLayout()).empty());
}
