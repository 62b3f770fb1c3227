#include "image/io/image_format.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <sstream>

#include "base/errors.h"
#include "image/io/io_test_support.h"

namespace omb {
namespace {

using testing_io::patternImage;

ImageFormat detect(const std::string& bytes) {
    std::istringstream s(bytes);
    return detectImageFormat(s);
}

std::string padded(std::string head) {
    head.resize(16, 'x');
    return head;
}

TEST(ImageFormatDetection, FirstBytes) {
    struct Case {
        std::string bytes;
        ImageFormat expected;
    };
    const Case cases[] = {
        {padded("\xFF\xD8"), ImageFormatJPEG},
        {padded("\xFF\x4F"), ImageFormatJP2},
        {padded("\xFF\x0A"), ImageFormatJXL},
        {padded("II*\x00"), ImageFormatTIFF},
        {padded("MMzz"), ImageFormatTIFF},  // the 42 is not checked
        {padded(std::string("II*\0\0\0\0\0CR\x02\0", 12)), ImageFormatCR2},
        {padded(std::string("II*\0\0\0\0\0CR\x02\x01", 12)), ImageFormatTIFF},
        {padded("\x89PNG"), ImageFormatPNG},
        {padded("BM"), ImageFormatBMP},
        {padded("BZh9"), ImageFormatBZ2},
        {padded("v/1\x01"), ImageFormatEXR},
        {padded("P6"), ImageFormatPNM},
        {padded("\x01\xDA"), ImageFormatSGI},
        {padded("\xED\xFE"), ImageFormatSEQ},
        {padded("Ss"), ImageFormatARA},
        {padded(std::string("\0\0\x02", 3)), ImageFormatTGA},
        {padded(std::string("\0\0\0\x0CjP  ", 8)), ImageFormatJP2},
        {padded(std::string("\0\0\0\x0CJXL ", 8)), ImageFormatJXL},
        {padded("DDS "), ImageFormatDDS},
        {padded("RIFF"), ImageFormatWebP},
        {padded("\xABKTX 20\xBB"), ImageFormatKTX},
        {padded("hello"), ImageFormatNone},
        {std::string("P6 1 1 255\n", 11), ImageFormatNone},  // fewer than 16 bytes
    };
    for (const Case& c : cases) EXPECT_EQ(detect(c.bytes), c.expected) << c.bytes;
}

TEST(ImageFormatDetection, Extensions) {
    EXPECT_EQ(imageFormatFromPath("a/b/Photo.JPG"), ImageFormatJPEG);
    EXPECT_EQ(imageFormatFromPath("x.JpEg"), ImageFormatJPEG);
    EXPECT_EQ(imageFormatFromPath("x.tiff"), ImageFormatTIFF);
    EXPECT_EQ(imageFormatFromPath("x.pgm"), ImageFormatPNM);
    EXPECT_EQ(imageFormatFromPath("x.pnm"), ImageFormatNone);
    EXPECT_EQ(imageFormatFromPath("dir.png/file"), ImageFormatNone);
    EXPECT_EQ(imageFormatExtension(ImageFormatBZ2), "");
    EXPECT_EQ(imageFormatName(ImageFormatBZ2), "");
    EXPECT_EQ(imageFormatExtension(ImageFormatPNM), ".pnm");
    EXPECT_EQ(imageFormatName(ImageFormatCR2), "Canon CR2");
    EXPECT_EQ(imageFormatMimeType(ImageFormatDDS), "image/vnd-ms.dds");
    EXPECT_EQ(imageFormatMimeType(static_cast<ImageFormat>(99)), "");
    EXPECT_FALSE(createImageReader(ImageFormatBIL));
    EXPECT_FALSE(createImageWriter(ImageFormatNone));
}

template <class T>
bool samePixels(const any_image& a, const any_image& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.channels() != b.channels()) return false;
    typed_image<T> ta(a), tb(b);
    for (uint64_t y = 0; y < a.height(); ++y)
        for (uint64_t x = 0; x < a.width() * a.channels(); ++x)
            if (ta.row(y)[x] != tb.row(y)[x]) return false;
    return true;
}

TEST(ImageEntryPoints, LayoutsAndTypesOnReading) {
    const any_image grey = patternImage<uint8_t>(5, 4, 1);  // one channel without a role
    const ImageBlob blob = blobFromImage(grey, ImageFormatPNG);
    // Own channels and type.
    any_image same = decodeImageBlob(blob);
    ASSERT_EQ(same.channels(), 1u);
    EXPECT_TRUE(samePixels<uint8_t>(same, grey));
    // RGB from grey: the channel is copied into red, green and blue.
    any_image rgb = decodeImageBlob(blob, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    ASSERT_EQ(rgb.channels(), 3u);
    typed_image<uint8_t> trgb(rgb);
    EXPECT_EQ(trgb.at(3, 2, 0), typed_image<uint8_t>(grey).at(3, 2));
    EXPECT_EQ(trgb.at(3, 2, 2), typed_image<uint8_t>(grey).at(3, 2));
    // RGBA from RGB: opaque alpha. uint8 to uint16 rescales.
    any_image rgba = decodeImageBlob(blobFromImage(rgb, ImageFormatPNG),
                                     ChannelLayout::fromPreset(ChannelLayout::PresetRGBA), DataType16u);
    ASSERT_EQ(rgba.channels(), 4u);
    typed_image<uint16_t> t16(rgba);
    EXPECT_EQ(t16.at(1, 1, 3), 65535);
    EXPECT_EQ(t16.at(1, 1, 0), uint16_t(trgb.at(1, 1, 0) << 8));
}

TEST(ImageEntryPoints, Regions) {
    const any_image image = patternImage<uint8_t>(9, 7, 3);
    const ImageBlob blob = blobFromImage(image, ImageFormatTIFF);
    any_image part = decodeImageBlobRegion(blob, ImageRegion{2, 3, 6, 7});
    ASSERT_EQ(part.width(), 4u);
    ASSERT_EQ(part.height(), 4u);
    EXPECT_EQ(typed_image<uint8_t>(part).at(0, 0, 1), typed_image<uint8_t>(image).at(2, 3, 1));
    any_image empty = decodeImageBlobRegion(blob, ImageRegion{2, 3, 2, 5});
    EXPECT_EQ(empty.width(), 0u);
    try {
        decodeImageBlobRegion(blob, ImageRegion{2, 3, 10, 5});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Out of bounds image region");
    }
}

TEST(ImageEntryPoints, BlobsAndInfos) {
    ImageBlob blob = blobInitEmpty();
    EXPECT_TRUE(blobIsEmpty(blob));
    EXPECT_TRUE(decodeImageBlob(blob).empty());
    EXPECT_EQ(detectImageFormatOfBlob(blob), ImageFormatNone);
    EXPECT_EQ(readImageInfoOfBlob(blob).width, 0u);
    encodeImageIntoBlob(blob, any_image(), ImageFormatPNG);
    EXPECT_TRUE(blobIsEmpty(blob));

    blob = blobFromImage(patternImage<uint8_t>(6, 2, 3), ImageFormatNone);  // TIFF by default
    EXPECT_EQ(detectImageFormatOfBlob(blob), ImageFormatTIFF);
    const ImageInfo info = readImageInfoOfBlob(blob);
    EXPECT_EQ(info.width, 6u);
    EXPECT_EQ(info.height, 2u);
    EXPECT_EQ(info.channels, 3u);
    const ImageBlob copy = blob;
    blobAssignString(blob, "abc");
    EXPECT_EQ(blobToString(blob), "abc");
    EXPECT_EQ(detectImageFormatOfBlob(copy), ImageFormatTIFF) << "copies keep their bytes";

    std::istringstream jpeg(blobToString(blobFromImage(patternImage<uint8_t>(8, 8, 3), ImageFormatJPEG)));
    std::vector<ImageInfo> pages;
    EXPECT_TRUE(readImagePageInfos(jpeg, ImageFormatNone, pages));
    EXPECT_EQ(pages.size(), 1u);
    try {
        blobFromImage(patternImage<uint8_t>(4, 4, 3), ImageFormatSGI);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't compress image");
    }
}

TEST(ImageEntryPoints, Bzip2CompressedStreamsDecodeTransparently) {
    const ChannelLayout rgb = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    const any_image image = patternImage<uint8_t>(10, 6, 3, &rgb);
    const std::string png = blobToString(blobFromImage(image, ImageFormatPNG));
    std::string packed(png.size() * 2 + 1024, '\0');
    unsigned int size = static_cast<unsigned int>(packed.size());
    ASSERT_EQ(BZ2_bzBuffToBuffCompress(packed.data(), &size, const_cast<char*>(png.data()),
                                       static_cast<unsigned int>(png.size()), 9, 0, 0),
              BZ_OK);
    packed.resize(size);
    const any_image back = decodeImageBlob(blobFromString(packed));
    EXPECT_TRUE(samePixels<uint8_t>(back, image));
}

TEST(SaveImage, WritesAndReplacesOnlyOnSuccess) {
    test::ScratchDir dir;
    const std::string path = dir.file("page.png");
    saveImage(path, patternImage<uint8_t>(4, 3, 3));
    const std::string first = test::readBytes(path);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(readImageFile(path).width(), 4u);

    // A save that fails (int64 samples are refused by TIFF) leaves the old file untouched.
    const std::string tiff = dir.file("keep.tif");
    saveImage(tiff, patternImage<uint8_t>(3, 3, 1));
    const std::string before = test::readBytes(tiff);
    try {
        saveImage(tiff, typed_image<int64_t>(3, 3, 1));
        FAIL();
    } catch (const file_io_error& e) {
        EXPECT_EQ(std::string(e.what()), "Can't save image: " + tiff);
    }
    EXPECT_EQ(test::readBytes(tiff), before);
    EXPECT_THROW(saveImage(dir.file("x.pnm"), patternImage<uint8_t>(2, 2, 1)), file_io_error);
    EXPECT_THROW(saveImage(dir.file("y.png"), any_image()), empty_image);
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u) << "no temporary file is left behind";
}

} // namespace
} // namespace omb
