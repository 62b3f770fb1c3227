#include "image/io/formats/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>

#include "image/io/image_format.h"
#include "image/io/io_test_support.h"
#include "base/testing/outside_tools.h"

namespace omb {
namespace {

using testing_io::patternImage;

any_image decodeFile(const std::string& path, ImageInfo* info = nullptr) {
    std::istringstream in(test::readBytes(path));
    return readImageFromStream(in, ImageFormatNone, ChannelLayout(), DataTypeUndefined, 0, {}, info);
}

// A header claiming far more pixels than its compressed data can hold is
// refused before the reader allocates the whole image; a constant image at
// deflate's best ratio still reads.
TEST(ImageReaderPNG, HeaderSizeTheDataCannotHold) {
    std::ostringstream small;
    ASSERT_TRUE(writeImageToStream(small, ImageFormatPNG, patternImage<uint8_t>(8, 8, 3), {}));
    std::string lying = small.str();
    for (int i = 0; i < 2; ++i) {
        const uint32_t v = 60000;
        for (int k = 0; k < 4; ++k) lying[16 + 4 * i + k] = static_cast<char>(v >> (24 - 8 * k));
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(lying.data() + 12), 17));
    for (int k = 0; k < 4; ++k) lying[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
    std::istringstream in(lying);
    testing::internal::CaptureStderr();
    const any_image image = readImageFromStream(in, ImageFormatNone, ChannelLayout(), DataTypeUndefined, 0, {});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(image.empty());
    EXPECT_NE(errors.find("Invalid PNG: "), std::string::npos) << errors;

    typed_image<uint8_t> flat(3000, 1000, 1);
    flat.fill(77);
    std::ostringstream honest;
    ASSERT_TRUE(writeImageToStream(honest, ImageFormatPNG, flat, {}));
    std::istringstream again(honest.str());
    const typed_image<uint8_t> back(readImageFromStream(again, ImageFormatNone, ChannelLayout(), DataTypeUndefined, 0,
                                                        {}));
    ASSERT_EQ(back.width(), 3000u);
    EXPECT_EQ(back.at(2999, 999), 77);
}

// A text chunk whose header claims 2 GB in a file of a hundred bytes is
// refused by its length, not allocated (found by the PNG fuzzing program).
TEST(ImageReaderPNG, ChunkLongerThanTheFileIsNotAllocated) {
    std::ostringstream small;
    ASSERT_TRUE(writeImageToStream(small, ImageFormatPNG, patternImage<uint8_t>(8, 8, 3), {}));
    const std::string png = small.str();
    // After the signature (8 bytes) and IHDR (25 bytes).
    const std::string chunk = std::string("\x77\x53\x00\x19tEXtSoftware", 16) + std::string(8, 'x');
    const std::string lying = png.substr(0, 33) + chunk + png.substr(33);
    std::istringstream in(lying);
    testing::internal::CaptureStderr();
    const any_image image = readImageFromStream(in, ImageFormatNone, ChannelLayout(), DataTypeUndefined, 0, {});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(image.empty());
    EXPECT_NE(errors.find("Invalid PNG: a chunk runs past the end of the file"), std::string::npos) << errors;
}

TEST(ImageWriterPNG, EightAndSixteenBitsPassPngcheckAndRoundTrip) {
    if (!test::haveTool("pngcheck")) OMB_SKIP_OR_FAIL("pngcheck not installed");
    test::ScratchDir dir;
    struct Case {
        int preset;
        uint64_t channels;
        bool sixteen;
        const char* colourType;
    };
    const Case cases[] = {
        {ChannelLayout::PresetGrey, 1, false, "grayscale"},
        {ChannelLayout::PresetGreyAlpha, 2, true, "grayscale+alpha"},
        {ChannelLayout::PresetRGB, 3, true, "RGB"},
        {ChannelLayout::PresetRGBA, 4, false, "RGB+alpha"},
    };
    for (const Case& c : cases) {
        const ChannelLayout layout = ChannelLayout::fromPreset(c.preset);
        any_image image;
        if (c.sixteen) {
            typed_image<uint16_t> deep(19, 7, c.channels);
            for (uint64_t i = 0; i < 19 * 7 * c.channels; ++i) deep.data()[i] = static_cast<uint16_t>(i * 977 + 3);
            deep.setChannelLayout(layout);
            image = deep;
        } else {
            image = patternImage<uint8_t>(19, 7, c.channels, &layout);
        }
        const std::string path = dir.file("out.png");
        MetadataMap m;
        m[MetaXmp] = Variant(std::string("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"));
        m[MetaMake] = Variant(std::string("Maker"));
        saveImage(path, image, m);
        std::string out;
        EXPECT_EQ(test::run("pngcheck -v " + path, &out), 0) << out;
        EXPECT_NE(out.find(std::to_string(c.channels * (c.sixteen ? 16 : 8)) + "-bit " + c.colourType), std::string::npos) << out;
        EXPECT_NE(out.find("eXIf"), std::string::npos) << out;
        EXPECT_NE(out.find("iTXt"), std::string::npos) << out;
        ImageInfo info;
        const any_image back = decodeFile(path, &info);
        ASSERT_EQ(back.channels(), c.channels);
        ASSERT_EQ(back.dataType(), c.sixteen ? DataType16u : DataType8u);
        EXPECT_EQ(0, std::memcmp(back.bytes(), image.bytes(), 19 * 7 * c.channels * back.sampleSize()));
        EXPECT_EQ(info.roles[ChannelAlpha], layout.roles[ChannelAlpha]);
        EXPECT_EQ(metaBytes(info.metadata[MetaXmp]), "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
        EXPECT_EQ(info.metadata[MetaMake].toString(), "Maker");
    }
}

TEST(ImageWriterPNG, FloatBecomesSixteenBitsAndOptionsApply) {
    typed_image<float> f(4, 4, 1);
    f.fill(0.5f);
    std::ostringstream out;
    MetadataMap m;
    m[MetaPngLevel] = Variant(9);
    m[MetaPngFilter] = Variant(0);
    ASSERT_TRUE(writeImageToStream(out, ImageFormatPNG, f, m));
    std::istringstream in(out.str());
    const any_image back = readImageFromStream(in, ImageFormatNone, ChannelLayout(), DataTypeUndefined, 0, {});
    ASSERT_EQ(back.dataType(), DataType16u);
    EXPECT_EQ(typed_image<uint16_t>(back).at(1, 1), 32768);
}

TEST(ImageReaderPNG, FilesMadeByImageMagick) {
    if (!test::haveTool("/usr/bin/convert")) OMB_SKIP_OR_FAIL("ImageMagick not installed");
    test::ScratchDir dir;
    struct Case {
        const char* args;
        uint64_t channels;
        DataType type;
        bool alpha;
    };
    const Case cases[] = {
        {"-size 8x8 gradient:black-white -colors 16 -transparent black PNG8:", 4, DataType8u, true},
        {"-size 8x8 pattern:checkerboard -monochrome -depth 1 -define png:color-type=0 PNG:", 1, DataType8u, false},
        {"-size 8x8 gradient:black-white -depth 16 -define png:color-type=2 PNG:", 3, DataType16u, false},
        {"-size 16x16 gradient:red-blue -interlace PNG PNG24:", 3, DataType8u, false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("in.png");
        std::string out;
        ASSERT_EQ(test::run(std::string("/usr/bin/convert ") + c.args + path, &out), 0) << out;
        testing::internal::CaptureStderr();
        const any_image image = decodeFile(path);
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(image.empty()) << c.args;
        EXPECT_EQ(image.channels(), c.channels) << c.args;
        EXPECT_EQ(image.dataType(), c.type) << c.args;
        EXPECT_EQ(image.hasRole(ChannelAlpha), c.alpha) << c.args;
        if (c.channels == 1) {
            const typed_image<uint8_t> t(image);
            for (uint64_t i = 0; i < 64; ++i) EXPECT_TRUE(t.data()[i] == 0 || t.data()[i] == 255);
        }
    }
}

TEST(ImageReaderPNG, RefusesWhatIsNotAPng) {
    ImageReaderPNG reader;
    std::istringstream tiny("\x89PN");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reader.open(tiny, {}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "libpng error: Can't read signature\n");
    std::istringstream jpeg("\xFF\xD8\xFF\xE0 not a png at all");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reader.open(jpeg, {}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "libpng error: Invalid signature\n");
}

TEST(ImageWriterPNG, WriteErrorsOfTheStream) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeImageToStream(out, ImageFormatPNG, patternImage<uint8_t>(4, 4, 1), {}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("libpng error: write error"), std::string::npos);
}

} // namespace
} // namespace omb
