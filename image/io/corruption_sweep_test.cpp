// Truncated and bit-flipped copies of small files of every format are read:
// each read ends with an exception or an image, never a crash or a hang (the
// sanitizer build runs this).

#include <gtest/gtest.h>
#include <tiffio.h>

#include <random>
#include <sstream>

#include "image/io/image_format.h"
#include "image/io/io_test_support.h"
#include "image/io/tiff/tiff_stream_client.h"

namespace omb {
namespace {

using testing_io::patternImage;

std::string encode(const any_image& image, ImageFormat format, const MetadataMap& m = {}) {
    std::stringstream out;
    EXPECT_TRUE(writeImageToStream(out, format, image, m));
    return out.str();
}

// A 16 x 16 DNG mosaic written through libtiff.
std::string smallDng() {
    initLibTiff();
    std::stringstream stream;
    TiffStreamClient client;
    client.bindOutput(stream);
    TIFF* tif = client.open();
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    const uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    const uint16_t dims[2] = {2, 2};
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dims);
    const uint8_t pattern[4] = {0, 1, 1, 2};
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    const uint32_t area[4] = {2, 2, 14, 14};
    TIFFSetField(tif, TIFFTAG_ACTIVEAREA, area);
    std::vector<uint16_t> row(16);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) row[x] = static_cast<uint16_t>((x * 997 + y * 131) & 0xFFFF);
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    return stream.str();
}

void readEverything(const std::string& bytes) {
    const ImageBlob blob = blobFromString(bytes);
    try {
        const any_image image = decodeImageBlob(blob);
        if (!image.empty()) {
            EXPECT_GT(image.width() * image.height(), 0u);
        }
    } catch (const std::exception&) {
    }
    try {
        readImageInfoOfBlob(blob);
        std::istringstream in(bytes);
        std::vector<ImageInfo> pages;
        if (readImagePageInfos(in, ImageFormatNone, pages)) {
            for (size_t p = 1; p < pages.size() && p < 4; ++p) {
                std::istringstream again(bytes);
                readImageFromStream(again, ImageFormatNone, ChannelLayout(), DataTypeUndefined, p, {}, nullptr);
            }
        }
    } catch (const std::exception&) {
    }
}

TEST(CorruptionSweep, DamagedFilesFailCleanly) {
    const ChannelLayout rgb = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    const ChannelLayout rgba = ChannelLayout::fromPreset(ChannelLayout::PresetRGBA);
    MetadataMap exif;
    exif[MetaMake] = Variant(std::string("Maker"));
    exif[MetaDateTimeOriginal] = Variant(std::string("2024:01:01 00:00:00"));
    exif[117] = Variant(std::vector<double>{1, 2, 3});
    exif[MetaXmp] = Variant(std::string("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"));
    MetadataMap tiles;
    tiles[MetaCompression] = Variant(8);
    tiles[MetaTileWidth] = Variant(16);
    tiles[MetaTileLength] = Variant(16);
    tiles[MetaPredictor] = Variant(2);
    MetadataMap jpegTiff;
    jpegTiff[MetaCompression] = Variant(7);
    std::vector<std::pair<const char*, std::string>> fixtures = {
        {"jpeg", encode(patternImage<uint8_t>(24, 20, 3, &rgb), ImageFormatJPEG, exif)},
        {"jpeg grey", encode(patternImage<uint8_t>(17, 9, 1), ImageFormatJPEG)},
        {"png", encode(patternImage<uint8_t>(21, 13, 4, &rgba), ImageFormatPNG, exif)},
        {"png16", encode(patternImage<uint16_t>(9, 7, 3, &rgb), ImageFormatPNG)},
        {"tiff lzw", encode(patternImage<uint8_t>(23, 19, 3, &rgb), ImageFormatTIFF, exif)},
        {"tiff tiles", encode(patternImage<uint16_t>(40, 36, 2), ImageFormatTIFF, tiles)},
        {"tiff jpeg", encode(patternImage<uint8_t>(32, 16, 3, &rgb), ImageFormatTIFF, jpegTiff)},
        {"tiff float", encode(patternImage<float>(11, 5, 1), ImageFormatTIFF)},
        {"dng", smallDng()},
    };
    std::mt19937 rng(20240601);
    testing::internal::CaptureStderr();
    for (const auto& [name, bytes] : fixtures) {
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_FALSE(decodeImageBlob(blobFromString(bytes)).empty()) << name << " must read when intact";
        for (size_t cut : {size_t{0}, size_t{1}, size_t{8}, size_t{15}, size_t{16}, size_t{40}}) {
            if (cut < bytes.size()) readEverything(bytes.substr(0, cut));
        }
        for (int i = 1; i <= 12; ++i) readEverything(bytes.substr(0, bytes.size() * i / 13));
        for (int variant = 0; variant < 24; ++variant) {
            std::string damaged = bytes;
            const int flips = 1 + variant % 4;
            for (int f = 0; f < flips; ++f) {
                const size_t at = rng() % damaged.size();
                damaged[at] = static_cast<char>(damaged[at] ^ (1 << (rng() % 8)));
            }
            readEverything(damaged);
            // Whole bytes set to extreme values reach the size and count fields.
            std::string extreme = bytes;
            const size_t at = 8 + rng() % (extreme.size() - 8);
            extreme[at] = static_cast<char>(variant % 2 ? 0xFF : 0x7F);
            readEverything(extreme);
        }
    }
    testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace omb
