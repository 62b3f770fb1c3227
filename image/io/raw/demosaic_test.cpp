#include "image/io/raw/demosaic.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/parallelism.h"

namespace omb {
namespace {

std::vector<uint16_t> demosaic(const std::vector<uint16_t>& mosaic, size_t w, size_t h, cfaPattern pattern) {
    std::vector<uint16_t> out(w * h * 3, 0xABCD);
    EXPECT_TRUE(demosaicAHD(mosaic.data(), w, out.data(), w * 3, w, h, pattern));
    return out;
}

// w x h samples of the full 16-bit range.
std::vector<uint16_t> randomMosaic(size_t w, size_t h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> mosaic(w * h);
    for (auto& v : mosaic) v = static_cast<uint16_t>(rng() & 0xFFFF);
    return mosaic;
}

TEST(DemosaicAHD, UniformMosaicGivesUniformImage) {
    for (cfaPattern pattern : {0x00010102u, 0x01020001u, 0x02010100u}) {
        for (size_t size : {1, 2, 3, 17}) {
            const std::vector<uint16_t> mosaic(size * size, 1234);
            const std::vector<uint16_t> out = demosaic(mosaic, size, size, pattern);
            for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 1234) << "size " << size << " sample " << i;
        }
    }
}

TEST(DemosaicAHD, KeepsTheMeasuredSample) {
    const size_t w = 12, h = 10;
    const std::vector<uint16_t> mosaic = randomMosaic(w, h, 4);
    const cfaPattern pattern = 0x00010102;
    const std::vector<uint16_t> out = demosaic(mosaic, w, h, pattern);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const int c = cfaColor(pattern, static_cast<int64_t>(y), static_cast<int64_t>(x));
            ASSERT_EQ(out[(y * w + x) * 3 + c], mosaic[y * w + x]);
        }
}

TEST(DemosaicAHD, VerticalEdgeHasNoColourFringe) {
    const size_t w = 16, h = 16;
    std::vector<uint16_t> mosaic(w * h);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) mosaic[y * w + x] = x < 8 ? 1000 : 30000;
    const std::vector<uint16_t> out = demosaic(mosaic, w, h, 0x00010102);
    // Grey input: away from the image border every pixel stays grey, also on both sides of the edge.
    for (size_t y = 2; y + 2 < h; ++y)
        for (size_t x = 2; x + 2 < w; ++x) {
            const uint16_t* p = &out[(y * w + x) * 3];
            const uint16_t expected = x < 8 ? 1000 : 30000;
            ASSERT_EQ(p[0], expected) << x << "," << y;
            ASSERT_EQ(p[1], expected) << x << "," << y;
            ASSERT_EQ(p[2], expected) << x << "," << y;
        }
}

TEST(DemosaicAHD, ResultDoesNotDependOnThreads) {
    const size_t w = 37, h = 53;
    const std::vector<uint16_t> mosaic = randomMosaic(w, h, 11);
    std::vector<uint16_t> serial;
    {
        ThreadParallelismScope off(false);
        serial = demosaic(mosaic, w, h, 0x01020001);
    }
    const std::vector<uint16_t> parallel = demosaic(mosaic, w, h, 0x01020001);
    EXPECT_EQ(serial, parallel);
}

} // namespace
} // namespace omb
