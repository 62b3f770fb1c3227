#include "image/io/tiff/tiff_stream_client.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <sstream>
#include <stdexcept>
#include <vector>

namespace omb {
namespace {

// Writes a small striped 8-bit grey TIFF of w x h pixels through a client.
void writeTiff(TiffStreamClient& client, uint32_t w, uint32_t h, const std::string& modes = "") {
    TIFF* tif = client.open(modes);
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
    std::vector<uint8_t> row(w);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) row[x] = static_cast<uint8_t>(x * 7 + y);
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    TIFFClose(tif);
}

void expectReads(TiffStreamClient& client, uint32_t w, uint32_t h) {
    TIFF* tif = client.open();
    ASSERT_NE(tif, nullptr);
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    std::vector<uint8_t> row(w);
    for (uint32_t y = 0; y < h; ++y) {
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), y, 0), 1);
        for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(row[x], static_cast<uint8_t>(x * 7 + y));
    }
    TIFFClose(tif);
}

TEST(TiffStreamClient, WritesIntoAnEmptyMemoryStreamAndReadsBack) {
    initLibTiff();
    std::stringstream stream;
    TiffStreamClient writer;
    writer.bindOutput(stream);
    writeTiff(writer, 13, 11);
    stream.seekg(0);
    TiffStreamClient reader;
    reader.bindInput(stream);
    expectReads(reader, 13, 11);
}

TEST(TiffStreamClient, TiffEmbeddedAtAnOffset) {
    initLibTiff();
    std::stringstream stream;
    stream << std::string(1000, 'x');
    TiffStreamClient writer;
    writer.bindOutput(stream);
    writeTiff(writer, 9, 8);
    stream.seekp(0, std::ios::end);
    stream << "trailing bytes";
    EXPECT_EQ(stream.str().substr(1000, 2), "II");
    stream.seekg(1000);
    TiffStreamClient reader;
    reader.bindInput(stream);
    expectReads(reader, 9, 8);
}

TEST(TiffStreamClient, BigTiffMode) {
    initLibTiff();
    std::stringstream stream;
    TiffStreamClient writer;
    writer.bindOutput(stream);
    writeTiff(writer, 5, 4, "8");
    const std::string bytes = stream.str();
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 43);  // BigTIFF version number
    stream.seekg(0);
    TiffStreamClient reader;
    reader.bindInput(stream);
    expectReads(reader, 5, 4);
}

// A stream buffer that throws on its n-th underflow.
class ThrowingBuffer : public std::stringbuf {
public:
    ThrowingBuffer(const std::string& data, int throwAt) : std::stringbuf(data), throwAt_(throwAt) {}

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        if (++reads_ >= throwAt_) throw std::runtime_error("disk gone " + std::to_string(reads_));
        return std::stringbuf::xsgetn(s, n);
    }

private:
    int throwAt_;
    int reads_ = 0;
};

TEST(TiffStreamClient, StreamExceptionIsKeptAndRethrown) {
    initLibTiff();
    std::stringstream stream;
    TiffStreamClient writer;
    writer.bindOutput(stream);
    writeTiff(writer, 6, 6);

    ThrowingBuffer buffer(stream.str(), 1);
    std::istream in(&buffer);
    in.exceptions(std::ios::badbit);
    TiffStreamClient reader;
    reader.bindInput(in);
    try {
        reader.open();
        FAIL() << "open should rethrow";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk gone 1");  // the first exception, not a later one
    }
}

TEST(TiffStreamClient, LibraryErrorsArePrintedWithPrefix) {
    initLibTiff();
    std::stringstream stream("II*\0garbage garbage garbage");
    TiffStreamClient reader;
    reader.bindInput(stream);
    testing::internal::CaptureStderr();
    TIFF* tif = reader.open();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tif, nullptr);
    EXPECT_EQ(err.rfind("libtiff error: ", 0), 0u) << err;
}

} // namespace
} // namespace omb
