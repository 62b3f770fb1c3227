#include "image/io/formats/jpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "image/io/image_format.h"
#include "image/io/io_test_support.h"
#include "base/testing/outside_tools.h"

namespace omb {
namespace {

using testing_io::patternImage;

const ChannelLayout kRGB = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);

std::string encodeJpeg(const any_image& image, const MetadataMap& metadata = {}) {
    std::ostringstream out;
    EXPECT_TRUE(writeImageToStream(out, ImageFormatJPEG, image, metadata));
    return out.str();
}

typed_image<uint8_t> decode(const std::string& bytes, const MetadataMap& options = {}, ImageInfo* info = nullptr) {
    std::istringstream in(bytes);
    return typed_image<uint8_t>(readImageFromStream(in, ImageFormatNone, ChannelLayout(), DataTypeUndefined, 0,
                                                    options, info));
}

TEST(ImageReaderJPEG, MatchesDjpegOnAFileMadeByCjpeg) {
    if (!test::haveTool("cjpeg") || !test::haveTool("djpeg"))
        OMB_SKIP_OR_FAIL("cjpeg/djpeg (libjpeg-turbo-progs) not installed");
    test::ScratchDir dir;
    const any_image image = patternImage<uint8_t>(67, 45, 3, &kRGB);
    std::string ppm = "P6\n67 45\n255\n";
    ppm.append(reinterpret_cast<const char*>(image.bytes()), 67 * 45 * 3);
    test::writeBytes(dir.file("in.ppm"), ppm);
    ASSERT_EQ(test::run("cjpeg -quality 85 -outfile " + dir.file("a.jpg") + " " + dir.file("in.ppm")), 0);
    ASSERT_EQ(test::run("djpeg -pnm -outfile " + dir.file("a.ppm") + " " + dir.file("a.jpg")), 0);
    const std::string reference = test::readBytes(dir.file("a.ppm"));
    const typed_image<uint8_t> ours = decode(test::readBytes(dir.file("a.jpg")));
    ASSERT_EQ(ours.width(), 67u);
    ASSERT_EQ(ours.channels(), 3u);
    EXPECT_EQ(reference.substr(reference.size() - 67 * 45 * 3),
              std::string(reinterpret_cast<const char*>(ours.bytes()), 67 * 45 * 3));
}

// ImageMagick writes CMYK JPEG files as Adobe does (YCCK, inverted inks) and
// converts them to sRGB: the reader delivers the same colours as RGB, also
// when asked for grey, which the library cannot make from four inks.
TEST(ImageReaderJPEG, CmykReadsAsImageMagickShowsIt) {
    if (!test::haveTool("convert")) OMB_SKIP_OR_FAIL("ImageMagick not installed");
    test::ScratchDir dir;
    const std::string jpg = dir.file("cmyk.jpg"), ppm = dir.file("cmyk.ppm");
    std::string out;
    ASSERT_EQ(test::run("convert -seed 3 -size 24x16 plasma: -colorspace CMYK -quality 95 " + jpg, &out), 0) << out;
    ASSERT_EQ(test::run("convert " + jpg + " -colorspace sRGB -depth 8 " + ppm, &out), 0) << out;
    const std::string reference = test::readBytes(ppm);
    ASSERT_GE(reference.size(), 24u * 16 * 3);
    const std::string samples = reference.substr(reference.size() - 24 * 16 * 3);
    ImageInfo info;
    const typed_image<uint8_t> ours = decode(test::readBytes(jpg), {}, &info);
    ASSERT_EQ(ours.channels(), 3u);
    EXPECT_EQ(info.roles[ChannelRed], 0);
    EXPECT_EQ(info.roles[ChannelBlue], 2);
    int worst = 0;
    for (uint64_t i = 0; i < samples.size(); ++i)
        worst = std::max(worst, std::abs(int(ours.bytes()[i]) - int(static_cast<uint8_t>(samples[i]))));
    EXPECT_LE(worst, 1);
    MetadataMap grey;
    grey[MetaDecodeGrey] = Variant(1);
    const typed_image<uint8_t> asGrey = decode(test::readBytes(jpg), grey);
    ASSERT_FALSE(asGrey.empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(asGrey.bytes()), samples.size()),
              std::string(reinterpret_cast<const char*>(ours.bytes()), samples.size()));
}

// A frame header claiming far more pixels than the scan data can hold is
// refused before the image is allocated; a constant image still reads.
TEST(ImageReaderJPEG, FrameSizeTheDataCannotHold) {
    std::string lying = encodeJpeg(patternImage<uint8_t>(16, 16, 3, &kRGB));
    const size_t sof = lying.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (size_t at : {sof + 5, sof + 7}) {
        lying[at] = static_cast<char>(60000 >> 8);
        lying[at + 1] = static_cast<char>(60000 & 0xFF);
    }
    ImageInfo info;
    testing::internal::CaptureStderr();
    const typed_image<uint8_t> image = decode(lying, {}, &info);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(image.empty());
    EXPECT_NE(errors.find("Invalid JPEG: "), std::string::npos) << errors;

    typed_image<uint8_t> flat(4000, 3000, 1);
    flat.fill(90);
    const typed_image<uint8_t> back = decode(encodeJpeg(flat));
    ASSERT_EQ(back.width(), 4000u);
    EXPECT_NEAR(back.at(3999, 2999), 90, 1);
}

TEST(ImageReaderJPEG, OptionsAndRowOrder) {
    const std::string jpeg = encodeJpeg(patternImage<uint8_t>(64, 48, 3, &kRGB));
    MetadataMap eighth;
    eighth[MetaDownscale] = Variant(8);
    const typed_image<uint8_t> small = decode(jpeg, eighth);
    EXPECT_EQ(small.width(), 8u);
    EXPECT_EQ(small.height(), 6u);
    MetadataMap half;
    half[MetaDownscale] = Variant(2);
    EXPECT_EQ(decode(jpeg, half).width(), 64u);
    MetadataMap grey;
    grey[MetaDecodeGrey] = Variant(1);
    ImageInfo info;
    const typed_image<uint8_t> g = decode(jpeg, grey, &info);
    EXPECT_EQ(g.channels(), 1u);
    EXPECT_EQ(info.roles[ChannelGrey], 0);

    // Row 40, then row 10: the second read restarts decoding.
    const typed_image<uint8_t> whole = decode(jpeg);
    std::istringstream in(jpeg);
    ImageReaderJPEG reader;
    ASSERT_TRUE(reader.open(in, {}));
    std::vector<uint8_t> row(64 * 3);
    ASSERT_TRUE(reader.readRow(40, row.data()));
    EXPECT_EQ(0, std::memcmp(row.data(), whole.row(40), row.size()));
    ASSERT_TRUE(reader.readRow(10, row.data()));
    EXPECT_EQ(0, std::memcmp(row.data(), whole.row(10), row.size()));
    EXPECT_FALSE(reader.readRow(48, row.data()));
    EXPECT_FALSE(reader.selectPage(1));
}

TEST(ImageReaderJPEG, EmptyAndTruncatedStreams) {
    std::istringstream empty("");
    ImageReaderJPEG reader;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reader.open(empty, {}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("libjpeg error: Empty input file"), std::string::npos);

    std::string jpeg = encodeJpeg(patternImage<uint8_t>(32, 32, 3, &kRGB));
    jpeg.resize(jpeg.size() * 2 / 3);
    const typed_image<uint8_t> image = decode(jpeg);
    EXPECT_EQ(image.height(), 32u) << "a truncated scan still completes";
}

// A stream buffer whose reads throw after the first bytes.
class FailingBuffer : public std::stringbuf {
public:
    explicit FailingBuffer(const std::string& s) : std::stringbuf(s) {}

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        if (calls_++ > 0) throw std::runtime_error("network gone");
        return std::stringbuf::xsgetn(s, n);
    }
    int calls_ = 0;
};

TEST(ImageReaderJPEG, StreamExceptionsReachTheCaller) {
    const std::string jpeg = encodeJpeg(patternImage<uint8_t>(256, 256, 3, &kRGB));
    ASSERT_GT(jpeg.size(), 8192u);
    FailingBuffer buffer(jpeg);
    std::istream in(&buffer);
    in.exceptions(std::ios::badbit);
    testing::internal::CaptureStderr();
    try {
        readImageFromStream(in, ImageFormatJPEG, ChannelLayout(), DataTypeUndefined, 0, {}, nullptr);
        testing::internal::GetCapturedStderr();
        FAIL() << "expected the stream's exception";
    } catch (const std::runtime_error& e) {
        testing::internal::GetCapturedStderr();
        EXPECT_STREQ(e.what(), "network gone");
    }
}

TEST(ImageWriterJPEG, MetadataReadByExiftool) {
    if (!test::haveTool("exiftool")) OMB_SKIP_OR_FAIL("exiftool (libimage-exiftool-perl) not installed");
    test::ScratchDir dir;
    MetadataMap m;
    m[MetaMake] = Variant(std::string("Ombrasque Camera"));
    m[MetaModel] = Variant(std::string("Model 7"));
    m[MetaDateTimeOriginal] = Variant(std::string("2024:05:06 07:08:09"));
    m[73] = Variant(std::vector<double>{35});  // FocalLength
    m[116] = Variant(std::string("N"));
    m[117] = Variant(std::vector<double>{48, 51, 30});
    m[MetaQuality] = Variant(80);
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/"
                            "22-rdf-syntax-ns#'><rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/' "
                            "dc:format='image/jpeg'/></rdf:RDF></x:xmpmeta>";
    m[MetaXmp] = Variant(xmp);
    const std::string path = dir.file("meta.jpg");
    saveImage(path, patternImage<uint8_t>(40, 30, 3, &kRGB), m);
    std::string out;
    ASSERT_EQ(test::run("exiftool -s -s -s -Make -Model -DateTimeOriginal -FocalLength -GPSLatitude "
                              "-GPSLatitudeRef -XMP-dc:Format -n " + path, &out), 0);
    EXPECT_EQ(out, "Ombrasque Camera\nModel 7\n2024:05:06 07:08:09\n35\n48.8583333333333\nN\nimage/jpeg\n");
    ASSERT_EQ(test::run("exiftool -validate -warning -a " + path, &out), 0);
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;

    ImageInfo info;
    decode(test::readBytes(path), {}, &info);
    EXPECT_EQ(info.metadata[MetaModel].toString(), "Model 7");
    EXPECT_EQ(metaBytes(info.metadata[MetaXmp]), xmp);
}

TEST(ImageWriterJPEG, LayoutsAndDepths) {
    // RGBA is written as RGB; grey with alpha as grey; 16-bit samples as 8-bit.
    ChannelLayout rgba = ChannelLayout::fromPreset(ChannelLayout::PresetRGBA);
    EXPECT_EQ(decode(encodeJpeg(patternImage<uint8_t>(8, 8, 4, &rgba))).channels(), 3u);
    ChannelLayout greyAlpha = ChannelLayout::fromPreset(ChannelLayout::PresetGreyAlpha);
    EXPECT_EQ(decode(encodeJpeg(patternImage<uint8_t>(8, 8, 2, &greyAlpha))).channels(), 1u);
    typed_image<uint16_t> deep(16, 16, 1);
    deep.fill(40000);
    const typed_image<uint8_t> back = decode(encodeJpeg(deep));
    EXPECT_NEAR(back.at(5, 5), 156, 1);
}

TEST(ImageWriterJPEG, UnfinishedImageIsAFailureNotAFile) {
    std::ostringstream out;
    {
        ImageWriterJPEG writer;
        ImageInfo info;
        info.width = 16;
        info.height = 20;
        info.dataType = DataType8u;
        info.setChannelLayout(ChannelLayout::fromPreset(ChannelLayout::PresetGrey));
        ASSERT_TRUE(writer.open(out, info));
        std::vector<uint8_t> row(16, 100);
        for (int y = 0; y < 10; ++y) ASSERT_TRUE(writer.writeRow(y, row.data()));
        EXPECT_FALSE(writer.writeRow(12, row.data()));
        EXPECT_FALSE(writer.close());
    }
    const std::string bytes = out.str();
    EXPECT_FALSE(bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\xFF\xD9")
        << "no end-of-image marker: the file does not look complete";

    std::ostringstream zero;
    ImageWriterJPEG writer;
    ImageInfo info;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writer.open(zero, info));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Zero image size\n");
}

// Builds a JPEG with an APP1 segment of the given payload after the start of image.
std::string withApp1(const std::string& jpeg, const std::string& payload) {
    std::string segment = "\xFF\xE1";
    const size_t length = payload.size() + 2;
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    segment += payload;
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

std::string extendedChunk(uint32_t fullLength, uint32_t offset, const std::string& data) {
    std::string p("http://ns.adobe.com/xmp/extension/\0", 35);
    p += std::string(32, 'G');
    for (uint32_t v : {fullLength, offset})
        for (int i = 3; i >= 0; --i) p += static_cast<char>((v >> (8 * i)) & 0xFF);
    return p + data;
}

TEST(ImageReaderJPEG, ExtendedXmpIsBoundedByItsDeclaredLength) {
    const std::string base = encodeJpeg(patternImage<uint8_t>(8, 8, 3, &kRGB));
    // Three chunks in order make the packet.
    std::string jpeg = base;
    const std::string packet = std::string(300, 'a') + std::string(300, 'b') + std::string(100, 'c');
    jpeg = withApp1(jpeg, extendedChunk(700, 600, packet.substr(600)));
    jpeg = withApp1(jpeg, extendedChunk(700, 300, packet.substr(300, 300)));
    jpeg = withApp1(jpeg, extendedChunk(700, 0, packet.substr(0, 300)));
    ImageInfo info;
    decode(jpeg, {}, &info);
    ASSERT_TRUE(info.metadata.count(MetaExtendedXmp));
    const std::vector<unsigned char> got = info.metadata[MetaExtendedXmp].toUCharArray();
    EXPECT_EQ(std::string(got.begin(), got.end()), packet);

    // A packet that claims 16 bytes and then sends 2000: the chunk that would overflow is refused.
    std::string crafted = withApp1(base, extendedChunk(16, 0, std::string(2000, 'x')));
    crafted = withApp1(crafted, extendedChunk(16, 0, std::string(10, 'y')));
    ImageInfo info2;
    EXPECT_EQ(decode(crafted, {}, &info2).width(), 8u);
    const std::vector<unsigned char> bounded = info2.metadata[MetaExtendedXmp].toUCharArray();
    EXPECT_EQ(bounded.size(), 16u);
    EXPECT_EQ(std::string(bounded.begin(), bounded.begin() + 10), std::string(10, 'y'));
}

TEST(ImageReaderJPEG, MultiPictureStereoPair) {
    const std::string left = encodeJpeg(patternImage<uint8_t>(16, 8, 3, &kRGB));
    typed_image<uint8_t> rightImage(24, 8, 3);
    rightImage.fill(200);
    rightImage.setChannelLayout(kRGB);
    const std::string right = encodeJpeg(rightImage);
    for (bool bigEndian : {false, true}) {
        // APP2 "MPF\0" + TIFF structure with NumberOfImages 2 and two MP entries.
        auto u16 = [&](uint16_t v) {
            return bigEndian ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
        };
        auto u32 = [&](uint32_t v) {
            std::string s;
            for (int i = 0; i < 4; ++i) s += char(v >> (bigEndian ? 24 - 8 * i : 8 * i));
            return s;
        };
        std::string mp = bigEndian ? std::string("MM\0\x2A", 4) : std::string("II\x2A\0", 4);
        mp += u32(8);
        mp += u16(3);
        mp += u16(45056) + u16(7) + u32(4) + std::string("0100");
        mp += u16(45057) + u16(4) + u32(1) + u32(2);
        const uint32_t entriesAt = 8 + 2 + 3 * 12 + 4;
        mp += u16(45058) + u16(7) + u32(32) + u32(entriesAt);
        mp += u32(0);
        std::string entries;
        const std::string app2Head = "\xFF\xE2";
        const size_t segmentLength = 2 + 4 + mp.size() + 32;
        const size_t mpHeader = 2 + 4 + 4;  // SOI, marker and length, "MPF\0"
        const size_t firstSize = 2 + 2 + segmentLength + (left.size() - 2);
        const uint32_t secondOffset = static_cast<uint32_t>(firstSize - mpHeader);
        entries += u32(0x20002) + u32(static_cast<uint32_t>(firstSize)) + u32(0) + u32(0);
        entries += u32(0x20002) + u32(static_cast<uint32_t>(right.size())) + u32(secondOffset) + u32(0);
        std::string segment = app2Head;
        segment += char(segmentLength >> 8);
        segment += char(segmentLength & 0xFF);
        segment += std::string("MPF\0", 4) + mp + entries;
        const std::string file = left.substr(0, 2) + segment + left.substr(2) + right;

        std::istringstream in(file);
        std::vector<ImageInfo> pages;
        ASSERT_TRUE(readImagePageInfos(in, ImageFormatNone, pages));
        ASSERT_EQ(pages.size(), 2u) << "big-endian " << bigEndian;
        EXPECT_EQ(pages[0].width, 16u);
        EXPECT_EQ(pages[1].width, 24u);
        std::istringstream in2(file);
        const typed_image<uint8_t> second(
            readImageFromStream(in2, ImageFormatNone, ChannelLayout(), DataTypeUndefined, 1, {}, nullptr));
        ASSERT_EQ(second.width(), 24u);
        EXPECT_NEAR(second.at(3, 3, 0), 200, 2);
    }
}

} // namespace
} // namespace omb
