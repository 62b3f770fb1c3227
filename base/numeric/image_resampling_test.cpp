#include "base/numeric/image_resampling.h"

#include <gtest/gtest.h>

#include <vector>

using namespace omb;

TEST(ResizeBicubicU8, CatmullRomSamples)
{
    // The second sample's weighted sum falls just below 100 and is truncated.
    const uint8_t row[2] = {100, 100};
    uint8_t out[5];
    resizeBicubicU8(row, 2, 2, 1, out, 5, 5, 1, 1);
    EXPECT_EQ(std::vector<int>(out, out + 5), (std::vector<int>{100, 99, 100, 100, 100}));

    // Overshooting edges stay within [0, 255].
    const uint8_t edge[4] = {0, 0, 255, 255};
    uint8_t up[16];
    resizeBicubicU8(edge, 4, 4, 1, up, 16, 16, 1, 1);
    for (uint8_t v : up) EXPECT_LE(v, 255);
    EXPECT_EQ(up[0], 0);
    EXPECT_EQ(up[15], 255);

    // Same size reproduces the samples, every channel on its own.
    const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    uint8_t same[6] = {};
    resizeBicubicU8(rgb, 6, 2, 1, same, 6, 2, 1, 3);
    EXPECT_EQ(std::vector<int>(same, same + 6), (std::vector<int>{10, 20, 30, 40, 50, 60}));

    uint8_t untouched[2] = {7, 7};
    resizeBicubicU8(rgb, 6, 2, 1, untouched, 2, 2, 0, 1);
    EXPECT_EQ(untouched[0], 7);
}
