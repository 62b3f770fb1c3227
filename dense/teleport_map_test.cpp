#include "dense/teleport_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/parallelism.h"
#include "dense/testing/position_maps.h"

namespace omb {
namespace {

using densetest::positionsOf;

vector3<float> flat(int x, int y) { return {float(x), float(y), 0.0f}; }

TEST(TeleportMap, BorderTexelsAndValidity)
{
    // A 4 x 3 map, valid except (3, 0) whose coverage is 0.999.
    typed_image<float> map = positionsOf(4, 3, [](int, int) { return true; }, flat);
    map.at(3, 0, 3) = 0.999f;
    const TexelList border = borderTexels(map);
    const TexelList expected = {{2, 0}, {2, 1}, {3, 1}};
    EXPECT_EQ(border, expected);

    // Every texel valid: no border, no partner; edges of the image do not count.
    const typed_image<float> full = positionsOf(5, 4, [](int, int) { return true; }, flat);
    EXPECT_TRUE(borderTexels(full).empty());
    const typed_image<int32_t> t = teleportMap(full);
    for (uint64_t y = 0; y < 4; ++y)
        for (uint64_t x = 0; x < 5; ++x) EXPECT_EQ(t.at(x, y), -1);
}

TEST(TeleportMap, LocalPatchStaysWithinRadiusFiveAndChart)
{
    const typed_image<float> map = positionsOf(20, 20, [](int x, int) { return x != 10; }, flat);
    const TexelList patch = localTexelPatch({8, 8}, map);
    EXPECT_EQ(patch.front(), (vector2<int>{8, 8}));
    for (const auto& t : patch) {
        EXPECT_LE((t.x - 8) * (t.x - 8) + (t.y - 8) * (t.y - 8), 25);
        EXPECT_LT(t.x, 10) << "the invalid column 10 separates the other side";
    }
    EXPECT_NE(std::find(patch.begin(), patch.end(), vector2<int>{3, 8}), patch.end());
    EXPECT_EQ(std::find(patch.begin(), patch.end(), vector2<int>{4, 4}), patch.end());
}

// Two 4 x 4 charts side by side in the image (columns 0-3 and 6-9) whose
// facing edges meet in 3D: chart B continues chart A along x, placed with a
// gap of two columns in texture space.
typed_image<float> twoCharts()
{
    return positionsOf(
        10, 4, [](int x, int) { return x < 4 || x >= 6; },
        [](int x, int y) { return vector3<float>{x < 4 ? float(x) : float(x - 2), float(y), 0.0f}; });
}

TEST(TeleportMap, SeamTexelsPointAcrossTheSeam)
{
    const typed_image<float> map = twoCharts();
    const typed_image<int32_t> t = teleportMap(map);
    // Rows 1 and 2: A's right column jumps to B's left column and back.
    for (uint64_t y = 1; y < 3; ++y) {
        EXPECT_EQ(t.at(3, y), int32_t(y * 10 + 6)) << "row " << y;
        EXPECT_EQ(t.at(6, y), int32_t(y * 10 + 3)) << "row " << y;
    }
    // Texels far from the seam stay without partner.
    EXPECT_EQ(t.at(0, 1), -1);
    EXPECT_EQ(t.at(9, 2), -1);
    // Interior texels are never linked.
    for (uint64_t y = 0; y < 4; ++y) EXPECT_EQ(t.at(4, y), -1);
}

TEST(TeleportMap, CoincidentBorderPointsAndDuplicatesInsideThePatch)
{
    // Two one-column charts at the same 3D points: each texel's partner is the
    // coincident texel of the other chart, never itself.
    const typed_image<float> map =
        positionsOf(5, 3, [](int x, int) { return x == 0 || x == 4; }, [](int, int y) { return flat(0, y); });
    const typed_image<int32_t> t = teleportMap(map);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(t.at(0, y), y * 5 + 4);
        EXPECT_EQ(t.at(4, y), y * 5 + 0);
    }
}

TEST(TeleportMap, SameResultOnOneThreadAndOnTheTeam)
{
    const typed_image<float> map = positionsOf(
        64, 48, [](int x, int y) { return (x / 16 + y / 12) % 2 == 0; },
        [](int x, int y) { return vector3<float>{float(x % 16) * 0.5f, float(y % 12) * 0.5f, float(x / 16)}; });
    typed_image<int32_t> one;
    {
        ThreadParallelismScope serial(false);
        one = teleportMap(map);
    }
    const typed_image<int32_t> team = teleportMap(map);
    for (uint64_t y = 0; y < 48; ++y)
        for (uint64_t x = 0; x < 64; ++x) ASSERT_EQ(one.at(x, y), team.at(x, y)) << x << "," << y;
}

TEST(TeleportMap, AtlasesBeyondInt32IndicesAreRefused)
{
    EXPECT_NO_THROW(checkTexelIndexRange(46340, 46340));
    EXPECT_NO_THROW(checkTexelIndexRange(0, uint64_t(1) << 40));
    try {
        checkTexelIndexRange(65536, 32768);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Texture atlas too large: 65536x32768 texels");
    }
}

} // namespace
} // namespace omb
