#include "image/io/tiff/tiff_compressor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <Imath/half.h>

#include <cstring>

#include "image/typed_image.h"

namespace omb {
namespace {

std::vector<uint8_t> inflate(const std::string& z, size_t size) {
    std::vector<uint8_t> out(size);
    uLongf n = size;
    EXPECT_EQ(uncompress(out.data(), &n, reinterpret_cast<const Bytef*>(z.data()), z.size()), Z_OK);
    EXPECT_EQ(n, size);
    return out;
}

TEST(TiffCompressor, HorizontalPredictorOnSixteenBits) {
    typed_image<uint16_t> tile(4, 1, 1);
    const uint16_t values[4] = {10, 12, 15, 15};
    std::memcpy(tile.data(), values, sizeof values);
    TiffCompressor c;
    c.setSize(4, 1);
    c.setPredictor(2);
    const std::vector<uint8_t> raw = inflate(c.compress(tile), 8);
    uint16_t out[4];
    std::memcpy(out, raw.data(), 8);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 0);
}

TEST(TiffCompressor, PartialTilesArePaddedWithZeros) {
    typed_image<uint8_t> edge(3, 2, 3);
    edge.fill(7);
    TiffCompressor c;
    c.setSize(4, 4);
    c.setPredictor(1);
    const std::vector<uint8_t> raw = inflate(c.compress(edge), 4 * 4 * 3);
    EXPECT_EQ(raw[0], 7);
    EXPECT_EQ(raw[3 * 3], 0);        // fourth pixel of row 0
    EXPECT_EQ(raw[2 * 12], 0);       // row 2
}

TEST(TiffCompressor, FloatPredictorSpreadsBytePlanes) {
    typed_image<float> tile(2, 1, 1);
    tile.data()[0] = 1.0f;  // 0x3F800000
    tile.data()[1] = 1.0f;
    TiffCompressor c;
    c.setSize(2, 1);
    c.setPredictor(3);
    const std::vector<uint8_t> raw = inflate(c.compress(tile), 8);
    // Planes (most significant first): 3F 3F | 80 80 | 00 00 | 00 00, then byte differences.
    const uint8_t expected[8] = {0x3F, 0x00, 0x41, 0x00, 0x80, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(raw.data(), expected, 8));
}

TEST(TiffCompressor, HalfAndErrors) {
    typed_image<float> tile(1, 1, 1);
    tile.data()[0] = 1.0f;
    TiffCompressor c;
    c.setSize(1, 1);
    c.setBitsPerSample(16);
    c.setPredictor(1);
    const std::vector<uint8_t> raw = inflate(c.compress(tile), 2);
    EXPECT_EQ(raw[0], 0x00);
    EXPECT_EQ(raw[1], 0x3C);
    c.setBitsPerSample(12);
    try {
        c.compress(tile);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "TiffCompressor: Unsupported bits per sample count");
    }
    typed_image<uint8_t> bytes(1, 1, 1);
    c.setBitsPerSample(24);
    c.setPredictor(2);
    EXPECT_THROW(c.compress(bytes), std::runtime_error);
}

} // namespace
} // namespace omb
