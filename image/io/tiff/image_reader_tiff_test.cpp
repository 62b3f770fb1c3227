#include "image/io/tiff/image_reader_tiff.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "image/io/image_format.h"
#include "image/io/io_test_support.h"
#include "image/io/tiff/tiff_stream_client.h"
#include "base/testing/outside_tools.h"

namespace omb {
namespace {

using testing_io::patternImage;

bool haveTifffile() { return testing_io::pythonModuleAvailable("tifffile"); }

// Runs a python3 snippet with numpy as np and tifffile, in the folder.
void python(const test::ScratchDir& dir, const std::string& code) {
    test::writeBytes(dir.file("make.py"), "import numpy as np, tifffile, os\nos.chdir('" + dir.path().string() +
                                                     "')\n" + code + "\n");
    std::string out;
    ASSERT_EQ(test::run("/usr/bin/python3 " + dir.file("make.py"), &out), 0) << out;
}

any_image readFile(const std::string& path, size_t page = 0, ImageInfo* info = nullptr) {
    std::istringstream in(test::readBytes(path));
    return readImageFromStream(in, ImageFormatNone, ChannelLayout(), DataTypeUndefined, page, {}, info);
}

std::string pixelBytes(const any_image& image) {
    std::string s;
    for (uint64_t y = 0; y < image.height(); ++y)
        s.append(reinterpret_cast<const char*>(image.rowBytes(y)), image.width() * image.channels() * image.sampleSize());
    return s;
}

TEST(ImageReaderTIFF, FilesWrittenByTifffile) {
    if (!haveTifffile() || !test::haveTool("tiffcp"))
        OMB_SKIP_OR_FAIL("python3-tifffile or tiffcp (libtiff-tools) not installed");
    test::ScratchDir dir;
    python(dir, R"(
rng = np.random.default_rng(5)
rgb = rng.integers(0, 256, (37, 41, 3), dtype=np.uint8)
u16 = rng.integers(0, 65536, (23, 29), dtype=np.uint16)
f32 = rng.standard_normal((17, 13, 2)).astype(np.float32)
i16 = rng.integers(-30000, 30000, (9, 11), dtype=np.int16)
cases = {
  'strip_none': (rgb, dict(photometric='rgb', rowsperstrip=5)),
  'strip_lzw': (rgb, dict(photometric='rgb', rowsperstrip=7)),
  'strip_deflate_pred': (rgb, dict(photometric='rgb', compression='zlib', predictor=True, rowsperstrip=8)),
  'tiled_deflate': (rgb, dict(photometric='rgb', compression='zlib', tile=(16, 16))),
  'planar_lzw': (rgb, dict(photometric='rgb', planarconfig='separate', rowsperstrip=6)),
  'planar_tiled': (rgb, dict(photometric='rgb', planarconfig='separate', tile=(16, 32))),
  'u16': (u16, dict(photometric='minisblack', compression='zlib')),
  'f32_pred': (f32, dict(photometric='minisblack', planarconfig='contig', compression='zlib')),
  'i16': (i16, dict(photometric='minisblack')),
}
for name, (a, kw) in cases.items():
    tifffile.imwrite(name + '.tif', a, **kw)
    back = tifffile.imread(name + '.tif')
    if kw.get('planarconfig') == 'separate':
        back = np.moveaxis(back, 0, -1)
    np.ascontiguousarray(back).tofile(name + '.bin')
for name in ('strip_lzw', 'planar_lzw'):
    os.rename(name + '.tif', name + '.raw.tif')
    assert os.system('tiffcp -c lzw ' + name + '.raw.tif ' + name + '.tif') == 0
)");
    const char* names[] = {"strip_none", "strip_lzw", "strip_deflate_pred", "tiled_deflate", "planar_lzw",
                           "planar_tiled", "u16", "f32_pred", "i16"};
    for (const char* name : names) {
        ImageInfo info;
        const any_image image = readFile(dir.file(std::string(name) + ".tif"), 0, &info);
        ASSERT_FALSE(image.empty()) << name;
        EXPECT_TRUE(pixelBytes(image) == test::readBytes(dir.file(std::string(name) + ".bin"))) << name;
        if (std::string(name).rfind("strip", 0) == 0 || std::string(name).rfind("planar", 0) == 0) {
            EXPECT_EQ(info.roles[ChannelRed], 0) << name;
            EXPECT_EQ(info.roles[ChannelBlue], 2) << name;
        }
    }
}

TEST(ImageReaderTIFF, BitDepthsPhotometricsAndPages) {
    if (!haveTifffile()) OMB_SKIP_OR_FAIL("python3-tifffile not installed");
    test::ScratchDir dir;
    python(dir, R"(
bits = np.array([[0, 1, 1, 0, 1, 0, 0, 1, 1]] * 3, dtype=bool)
tifffile.imwrite('white1.tif', bits, photometric='miniswhite')
tifffile.imwrite('black1.tif', bits, photometric='minisblack')
w16 = np.array([[0, 1000, 65535]], dtype=np.uint16)
tifffile.imwrite('white16.tif', w16, photometric='miniswhite')
pal = np.array([[0, 1, 2, 3]], dtype=np.uint8)
cmap = np.zeros((3, 256), dtype=np.uint16); cmap[0, 1] = 65535; cmap[1, 2] = 65535; cmap[2, 3] = 65535
tifffile.imwrite('palette4.tif', pal, photometric='palette', colormap=cmap)
rgba = np.full((4, 5, 4), 7, dtype=np.uint8)
tifffile.imwrite('rgba.tif', rgba, photometric='rgb', extrasamples=['unassalpha'])
rgbx = np.full((4, 5, 4), 9, dtype=np.uint8)
tifffile.imwrite('rgbx.tif', rgbx, photometric='rgb', extrasamples=['unspecified'])
h = np.array([[0.5, -2.0]], dtype=np.float16)
tifffile.imwrite('half.tif', h)
with tifffile.TiffWriter('pages.tif') as t:
    for i in range(3):
        t.write(np.full((2 + i, 3), i * 10, dtype=np.uint8))
)");
    auto bytes = [&](const char* name) { return pixelBytes(readFile(dir.file(name))); };
    const std::string one = bytes("black1.tif"), white = bytes("white1.tif");
    ASSERT_EQ(one.size(), white.size());
    for (size_t i = 0; i < one.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t>(white[i]), 255 - static_cast<uint8_t>(one[i])) << "min-is-white is inverted";
    EXPECT_EQ(static_cast<uint8_t>(one[0]), 0);
    EXPECT_EQ(static_cast<uint8_t>(one[1]), 255);
    const typed_image<uint16_t> w16(readFile(dir.file("white16.tif")));
    ASSERT_EQ(w16.width(), 3u);
    EXPECT_EQ(w16.at(0, 0), 65535);
    EXPECT_EQ(w16.at(1, 0), 64535);
    EXPECT_EQ(w16.at(2, 0), 0) << "16-bit min-is-white is inverted like 8-bit";
    {
        // 12-bit samples 0, 1, 4095, 2048 packed most significant bit first.
        initLibTiff();
        std::ofstream file(dir.file("twelve.tif"), std::ios::binary);
        TiffStreamClient client;
        client.bindOutput(file);
        TIFF* tif = client.open();
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 12);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        const uint8_t packed[6] = {0x00, 0x00, 0x01, 0xFF, 0xF8, 0x00};
        ASSERT_EQ(TIFFWriteScanline(tif, const_cast<uint8_t*>(packed), 0, 0), 1);
        TIFFClose(tif);
    }
    const typed_image<uint16_t> twelve(readFile(dir.file("twelve.tif")));
    ASSERT_EQ(twelve.width(), 4u);
    EXPECT_EQ(twelve.at(1, 0), 16);
    EXPECT_EQ(twelve.at(2, 0), 4095 * 16);
    ImageInfo info;
    const typed_image<uint8_t> palette(readFile(dir.file("palette4.tif"), 0, &info));
    ASSERT_EQ(palette.channels(), 3u);
    EXPECT_EQ(palette.at(1, 0, 0), 255);
    EXPECT_EQ(palette.at(2, 0, 1), 255);
    EXPECT_EQ(palette.at(3, 0, 2), 255);
    EXPECT_EQ(palette.at(0, 0, 0), 0);
    readFile(dir.file("rgba.tif"), 0, &info);
    EXPECT_EQ(info.roles[ChannelAlpha], 3);
    readFile(dir.file("rgbx.tif"), 0, &info);
    EXPECT_EQ(info.roles[ChannelAlpha], -1);
    const any_image half = readFile(dir.file("half.tif"));
    EXPECT_EQ(half.dataType(), DataType16f);

    std::istringstream in(test::readBytes(dir.file("pages.tif")));
    std::vector<ImageInfo> pages;
    ASSERT_TRUE(readImagePageInfos(in, ImageFormatNone, pages));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[2].height, 4u);
    const typed_image<uint8_t> third(readFile(dir.file("pages.tif"), 2));
    EXPECT_EQ(third.at(1, 1), 20);
    ImageReaderTIFF reader;
    std::istringstream in2(test::readBytes(dir.file("pages.tif")));
    ASSERT_TRUE(reader.open(in2, {}));
    EXPECT_TRUE(reader.selectPage(1));
    EXPECT_TRUE(reader.selectPage(0));
    EXPECT_FALSE(reader.selectPage(65536 + 1)) << "page numbers do not wrap";
    EXPECT_EQ(reader.currentPage(), static_cast<size_t>(-1));
}

TEST(ImageReaderTIFF, JpegCompressedByTiffcpReadsAsRgb) {
    if (!test::haveTool("tiffcp")) OMB_SKIP_OR_FAIL("tiffcp (libtiff-tools) not installed");
    test::ScratchDir dir;
    const ChannelLayout rgb = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    typed_image<uint8_t> flat(32, 16, 3);
    for (uint64_t y = 0; y < 16; ++y)
        for (uint64_t x = 0; x < 32; ++x) {
            flat.at(x, y, 0) = 200;
            flat.at(x, y, 1) = 100;
            flat.at(x, y, 2) = 50;
        }
    flat.setChannelLayout(rgb);
    saveImage(dir.file("plain.tif"), flat);
    std::string out;
    ASSERT_EQ(test::run("tiffcp -c jpeg:r:90 -r 16 " + dir.file("plain.tif") + " " + dir.file("jpeg.tif"), &out),
              0)
        << out;
    ImageInfo info;
    const typed_image<uint8_t> image(readFile(dir.file("jpeg.tif"), 0, &info));
    ASSERT_EQ(image.channels(), 3u);
    EXPECT_EQ(info.metadata[MetaCompression].toInt(), 7);
    EXPECT_NEAR(image.at(5, 5, 0), 200, 3);
    EXPECT_NEAR(image.at(5, 5, 1), 100, 3);
    EXPECT_NEAR(image.at(5, 5, 2), 50, 3);
}

TEST(ImageWriterTIFF, OutputMatchesTifffileArrays) {
    if (!haveTifffile() || !test::haveTool("tiffcp"))
        OMB_SKIP_OR_FAIL("python3-tifffile or tiffcp (libtiff-tools) not installed");
    test::ScratchDir dir;
    const ChannelLayout rgba = ChannelLayout::fromPreset(ChannelLayout::PresetRGBA);
    struct Case {
        const char* name;
        any_image image;
        MetadataMap options;
    };
    std::vector<Case> cases;
    cases.push_back({"lzw_rgba", patternImage<uint8_t>(33, 21, 4, &rgba), {}});
    MetadataMap tiles;
    tiles[MetaCompression] = Variant(8);
    tiles[MetaTileWidth] = Variant(16);
    tiles[MetaTileLength] = Variant(16);
    tiles[MetaPredictor] = Variant(2);
    cases.push_back({"deflate_tiles_u16", patternImage<uint16_t>(70, 50, 1), tiles});
    MetadataMap floats = tiles;
    floats[MetaPredictor] = Variant(3);
    cases.push_back({"deflate_tiles_f32", patternImage<float>(64, 40, 2), floats});
    MetadataMap exif;
    exif[MetaDateTimeOriginal] = Variant(std::string("2023:01:01 00:00:00"));
    exif[MetaMake] = Variant(std::string("Maker"));
    exif[117] = Variant(std::vector<double>{10, 20, 30});
    cases.push_back({"exif_f64", patternImage<double>(5, 6, 1), exif});
    for (Case& c : cases) {
        saveImage(dir.file(std::string(c.name) + ".tif"), c.image, c.options);
        test::writeBytes(dir.file(std::string(c.name) + ".ours"), pixelBytes(c.image));
        // libtiff's own tiffcp undoes the compression, tifffile reads the arrays.
        ASSERT_EQ(test::run("tiffcp -c none " + dir.file(std::string(c.name) + ".tif") + " " +
                                  dir.file(std::string(c.name) + ".plain.tif")),
                  0);
        python(dir, std::string("tifffile.imread('") + c.name + ".plain.tif').tofile('" + c.name + ".bin')");
        EXPECT_TRUE(test::readBytes(dir.file(std::string(c.name) + ".bin")) ==
                    test::readBytes(dir.file(std::string(c.name) + ".ours")))
            << c.name;
        const any_image back = readFile(dir.file(std::string(c.name) + ".tif"));
        EXPECT_TRUE(pixelBytes(back) == pixelBytes(c.image)) << c.name;
    }
    ImageInfo info;
    readFile(dir.file("exif_f64.tif"), 0, &info);
    EXPECT_EQ(info.metadata[MetaMake].toString(), "Maker");
    EXPECT_EQ(info.metadata[MetaDateTimeOriginal].toString(), "2023:01:01 00:00:00");
    ASSERT_EQ(info.metadata[117].toDoubleArray().size(), 3u);
    EXPECT_NEAR(info.metadata[117].toDoubleArray()[2], 30, 1e-6);
    OMB_REQUIRE_TOOL("tiffinfo");
    {
        std::string out;
        EXPECT_EQ(test::run("tiffinfo " + dir.file("deflate_tiles_u16.tif"), &out), 0) << out;
        EXPECT_NE(out.find("Tile Width: 16"), std::string::npos) << out;
    }
}

TEST(ImageReaderTIFF, MissingStripsReadAsNoData) {
    initLibTiff();
    std::stringstream stream;
    TiffStreamClient client;
    client.bindOutput(stream);
    TIFF* tif = client.open();
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    TIFFSetField(tif, 42113, "-9999");
    const int16_t rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    TIFFWriteEncodedStrip(tif, 1, const_cast<int16_t*>(rows), sizeof rows);
    TIFFClose(tif);
    std::istringstream in(stream.str());
    const typed_image<int16_t> image(readImageFromStream(in, ImageFormatTIFF, ChannelLayout(), DataTypeUndefined, 0, {}));
    ASSERT_EQ(image.height(), 4u);
    EXPECT_EQ(image.at(0, 0), -9999);
    EXPECT_EQ(image.at(3, 1), -9999);
    EXPECT_EQ(image.at(0, 2), 1);
    EXPECT_EQ(image.at(3, 3), 8);
}

TEST(ImageWriterTIFF, RefusesSixtyFourBitIntegersAndZeroSizes) {
    std::ostringstream out;
    EXPECT_FALSE(writeImageToStream(out, ImageFormatTIFF, typed_image<int64_t>(2, 2, 1), {}));
    ImageWriterTIFF writer;
    ImageInfo info;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writer.open(out, info));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Zero image size\n");
}

// The samples of a binary PPM as ImageMagick writes it (8 or 16 bits).
std::vector<uint16_t> ppmSamples(const std::string& path, uint64_t& width, uint64_t& height) {
    std::istringstream in(test::readBytes(path));
    std::string magic;
    unsigned max = 0;
    in >> magic >> width >> height >> max;
    in.get();
    std::vector<uint16_t> samples(width * height * 3);
    for (uint16_t& v : samples) {
        v = static_cast<uint8_t>(in.get());
        if (max > 255) v = static_cast<uint16_t>(v << 8 | static_cast<uint8_t>(in.get()));
    }
    return samples;
}

// ImageMagick writes CMYK pages (8 and 16 bits, JPEG-compressed, with alpha)
// and converts them to sRGB: the reader delivers the same colours as RGB.
TEST(ImageReaderTIFF, CmykPagesReadAsImageMagickShowsThem) {
    if (!test::haveTool("convert")) OMB_SKIP_OR_FAIL("ImageMagick not installed");
    test::ScratchDir dir;
    struct Case {
        const char* name;
        const char* options;
        int depth;
        int tolerance;
    };
    const Case cases[] = {
        {"cmyk8", "-depth 8", 8, 1},
        {"cmyk16", "-depth 16", 16, 2},
        {"cmyk_jpeg", "-depth 8 -compress jpeg", 8, 1},
        {"cmyk_alpha", "-alpha set -channel A -evaluate set 50% +channel -depth 8", 8, 1},
    };
    for (const Case& c : cases) {
        const std::string tif = dir.file(std::string(c.name) + ".tif"), ppm = dir.file(std::string(c.name) + ".ppm");
        std::string out;
        ASSERT_EQ(test::run(std::string("convert -seed 7 -size 16x8 plasma: ") + c.options + " -colorspace CMYK " +
                                tif, &out), 0) << out;
        ASSERT_EQ(test::run("convert " + tif + " -alpha off -colorspace sRGB -depth " + std::to_string(c.depth) + " " +
                                ppm, &out), 0) << out;
        uint64_t w = 0, h = 0;
        const std::vector<uint16_t> reference = ppmSamples(ppm, w, h);
        ImageInfo info;
        const any_image image = readFile(tif, 0, &info);
        ASSERT_FALSE(image.empty()) << c.name;
        ASSERT_EQ(image.width(), w);
        ASSERT_EQ(image.height(), h);
        const bool alpha = std::string(c.name) == "cmyk_alpha";
        EXPECT_EQ(image.channels(), alpha ? 4u : 3u) << c.name;
        EXPECT_EQ(info.roles[ChannelRed], 0) << c.name;
        EXPECT_EQ(info.roles[ChannelBlue], 2) << c.name;
        EXPECT_EQ(info.roles[ChannelAlpha], alpha ? 3 : -1) << c.name;
        int worst = 0;
        for (uint64_t y = 0; y < h; ++y)
            for (uint64_t x = 0; x < w; ++x)
                for (uint64_t k = 0; k < 3; ++k) {
                    const uint8_t* p = image.rowBytes(y) + (x * image.channels() + k) * image.sampleSize();
                    const int ours = c.depth == 16 ? *reinterpret_cast<const uint16_t*>(p) : *p;
                    worst = std::max(worst, std::abs(ours - reference[(y * w + x) * 3 + k]));
                }
        EXPECT_LE(worst, c.tolerance) << c.name;
    }
}

// An XMP packet given as text, as characters or as bytes is written as its
// bytes: exiftool reads it back and ImageMagick accepts the file.
TEST(ImageWriterTIFF, XmpPacketOfAnyForm) {
    if (!test::haveTool("exiftool") || !test::haveTool("identify"))
        OMB_SKIP_OR_FAIL("exiftool or ImageMagick not installed");
    test::ScratchDir dir;
    const std::string packet =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
        "xmlns:dc='http://purl.org/dc/elements/1.1/' dc:format='image/tiff'/></rdf:RDF></x:xmpmeta>"
        "<?xpacket end='w'?>";
    const std::vector<char> chars(packet.begin(), packet.end());
    const std::vector<unsigned char> bytes(packet.begin(), packet.end());
    const std::pair<const char*, Variant> forms[] = {
        {"text", Variant(packet)}, {"chars", Variant(chars.data(), chars.size())},
        {"bytes", Variant(bytes)}};
    for (const auto& [name, value] : forms) {
        const std::string path = dir.file(std::string(name) + ".tif");
        MetadataMap m;
        m[MetaXmp] = value;
        saveImage(path, patternImage<uint8_t>(6, 5, 1), m);
        std::string out;
        ASSERT_EQ(test::run("exiftool -s -s -s -XMP-dc:Format " + path, &out), 0) << out;
        EXPECT_EQ(out, "image/tiff\n") << name;
        ASSERT_EQ(test::run("exiftool -b -XMP " + path, &out), 0) << out;
        EXPECT_EQ(out, packet) << name;
        EXPECT_EQ(test::run("identify -regard-warnings " + path, &out), 0) << name << ": " << out;
        ImageInfo info;
        readFile(path, 0, &info);
        EXPECT_EQ(metaBytes(info.metadata[MetaXmp]), packet) << name;
    }
}

// Predictors and byte order are applied by libtiff in the buffer it gets:
// saving never changes the caller's pixels, in strips or tiles.
TEST(ImageWriterTIFF, CallersPixelsStayAsTheyWere) {
    struct Case {
        const char* name;
        any_image image;
        int compression;
        int predictor;
        bool tiles;
    };
    const ChannelLayout rgb = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    const Case cases[] = {
        {"lzw strips, predictor 2, 8 bits", patternImage<uint8_t>(37, 21, 3, &rgb), 5, 2, false},
        {"deflate strips, predictor 2, 16 bits", patternImage<uint16_t>(19, 40, 1), 8, 2, false},
        {"deflate strips, predictor 3, floats", patternImage<float>(23, 9, 2), 8, 3, false},
        {"lzw tiles, predictor 2, 8 bits", patternImage<uint8_t>(40, 20, 3, &rgb), 5, 2, true},
        {"deflate tiles, predictor 3, floats", patternImage<float>(20, 20, 1), 8, 3, true},
    };
    for (const Case& c : cases) {
        const std::string before = pixelBytes(c.image);
        MetadataMap m;
        m[MetaCompression] = Variant(c.compression);
        m[MetaPredictor] = Variant(c.predictor);
        if (c.tiles) {
            m[MetaTileWidth] = Variant(16);
            m[MetaTileLength] = Variant(16);
        }
        std::stringstream out;
        ASSERT_TRUE(writeImageToStream(out, ImageFormatTIFF, c.image, m)) << c.name;
        EXPECT_TRUE(pixelBytes(c.image) == before) << c.name;
        std::istringstream in(out.str());
        const any_image back = readImageFromStream(in, ImageFormatNone, ChannelLayout(), DataTypeUndefined, 0, {});
        EXPECT_TRUE(pixelBytes(back) == before) << c.name;
    }
}

// A DNG raw page made by tifffile: a uniform grey mosaic develops to grey.
TEST(ImageReaderTIFF, DngDevelopment) {
    if (!haveTifffile()) OMB_SKIP_OR_FAIL("python3-tifffile not installed");
    test::ScratchDir dir;
    python(dir, R"(
def dng(name, raw, extra, **options):
    tags = [(50706, 'B', 4, (1, 4, 0, 0), True), (33421, 'H', 2, (2, 2), True), (33422, 'B', 4, (0, 1, 1, 2), True),
            (50717, 'I', 1, 4095, True), (50721, 'f', 9, (1, 0, 0, 0, 1, 0, 0, 0, 1), True)] + extra
    tifffile.imwrite(name, raw, photometric=32803, extratags=tags, **options)
mosaic = np.full((20, 24), 2000, dtype=np.uint16)
dng('plain.dng', mosaic, [])
ramp = (np.arange(20 * 24, dtype=np.uint16).reshape(20, 24) * 7 + 100) % 4096
dng('ramp.dng', ramp, [])
dng('ramp_tiled.dng', ramp, [], tile=(16, 16))
dng('cropped.dng', mosaic, [(50829, 'I', 4, (2, 2, 18, 22), True), (50719, 'I', 2, (1, 1), True),
                            (50720, 'I', 2, (16, 12), True)])
dng('bad_area.dng', mosaic, [(50829, 'I', 4, (0, 0, 30, 24), True)])
dng('bad_crop.dng', mosaic, [(50720, 'I', 2, (100, 100), True)])
dng('black_white.dng', mosaic, [(50714, 'I', 1, 4095, True)])
dng('bad_map.dng', mosaic, [(50937, 'I', 3, (90, 30, 1), True), (50938, 'f', 6, (0, 1, 1, 0, 1, 1), True)])
)");
    ImageInfo info;
    const typed_image<uint16_t> plain(readFile(dir.file("plain.dng"), 0, &info));
    ASSERT_EQ(plain.width(), 24u);
    ASSERT_EQ(plain.height(), 20u);
    ASSERT_EQ(plain.channels(), 3u);
    for (uint64_t c = 0; c < 3; ++c) EXPECT_NEAR(plain.at(12, 10, c), plain.at(12, 10, 0), 64) << "grey stays grey";
    EXPECT_GT(plain.at(12, 10, 0), 20000);
    const std::string strips = pixelBytes(readFile(dir.file("ramp.dng")));
    EXPECT_FALSE(strips.empty());
    EXPECT_EQ(pixelBytes(readFile(dir.file("ramp_tiled.dng"))), strips) << "tiles cut at the edges read as strips do";
    const typed_image<uint16_t> cropped(readFile(dir.file("cropped.dng")));
    EXPECT_EQ(cropped.width(), 16u);
    EXPECT_EQ(cropped.height(), 12u);
    for (const char* bad : {"bad_area.dng", "bad_crop.dng", "black_white.dng", "bad_map.dng"}) {
        testing::internal::CaptureStderr();
        const any_image image = readFile(dir.file(bad));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(image.empty()) << bad;
        EXPECT_NE(err.find("Invalid DNG: "), std::string::npos) << bad << ": " << err;
    }
}

} // namespace
} // namespace omb
