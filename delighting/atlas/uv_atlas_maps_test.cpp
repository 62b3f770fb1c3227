#include "delighting/atlas/uv_atlas_maps.h"

#include <gtest/gtest.h>

#include <cmath>

#include "delighting/atlas/atlas_resample.h"
#include "delighting/atlas/testing/atlas_fixtures.h"

namespace omb {
namespace {

using atlastest::positionsOf;
using atlastest::seamlessPositions;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

TEST(UVAtlasMaps, PositionMapsAreComputedOnceAndAnnounced)
{
    UVAtlasMaps maps(seamlessPositions(6, 4));
    CaptureStdout();
    const typed_image<float> base = maps.positionMap(6, 4);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(base.at(5, 3, 0), 5.0f);

    CaptureStdout();
    const typed_image<float> small = maps.positionMap(3, 2);
    const std::string first = GetCapturedStdout();
    EXPECT_EQ(first.rfind("Calculating position map (3x2)...\nPosition map calculated in ", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 6), " sec.\n");
    CaptureStdout();
    const typed_image<float> again = maps.positionMap(3, 2);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(again.bytes(), small.bytes()) << "the cached map is shared";
    // Nearest-neighbour resizing keeps real surface points.
    EXPECT_EQ(small.at(1, 1, 0), 2.0f);
    EXPECT_EQ(small.at(1, 1, 3), 1.0f);
}

TEST(UVAtlasMaps, ChartLabelsAndBorderInvalidation)
{
    // One row with labels 0, 0, 1, 1: the second texel is cleared, the third
    // survives because its left neighbour now reads -1.
    typed_image<float> row = seamlessPositions(4, 1);
    typed_image<int32_t> labels(4, 1, 1);
    const int32_t given[] = {0, 0, 1, 1};
    for (uint64_t x = 0; x < 4; ++x) labels.at(x, 0) = given[x];
    invalidateChartBorders(row, labels);
    const int32_t expected[] = {0, -1, 1, 1};
    for (uint64_t x = 0; x < 4; ++x) EXPECT_EQ(labels.at(x, 0), expected[x]) << x;
    for (uint64_t c = 0; c < 4; ++c) EXPECT_EQ(row.at(1, 0, c), 0.0f);
    EXPECT_EQ(row.at(2, 0, 3), 1.0f);

    // Charts meeting only at a corner are one 8-connected chart; labels run
    // in scan order.
    const typed_image<float> map = positionsOf(
        5, 3, [](int x, int y) { return (x <= 1 && y == 0) || (x == 2 && y == 1) || x == 4; },
        [](int x, int y) { return vector3<float>{float(x), float(y), 0.0f}; });
    const typed_image<int32_t> l = labelCharts(map);
    EXPECT_EQ(l.at(0, 0), 0);
    EXPECT_EQ(l.at(2, 1), 0);
    EXPECT_EQ(l.at(4, 0), 1);
    EXPECT_EQ(l.at(3, 0), -1);
}

TEST(UVAtlasMaps, ChartPointsInRowOrderAndEmptyListsRecomputed)
{
    UVAtlasMaps maps(positionsOf(
        3, 2, [](int x, int y) { return x != 1 || y != 0; },
        [](int x, int y) { return vector3<float>{float(x), float(y), 0.0f}; }));
    const ChartPoints expected = {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    EXPECT_EQ(maps.chartPoints(3, 2), expected);
    const ChartPoints* address = &maps.chartPoints(3, 2);
    maps.positionMap(7, 5);
    maps.chartPoints(7, 5);
    EXPECT_EQ(address, &maps.chartPoints(3, 2)) << "a list keeps its address";

    typed_image<float> nothing(4, 4, 4);
    nothing.setZero();
    UVAtlasMaps empty(nothing);
    CaptureStdout();
    EXPECT_TRUE(empty.chartPoints(2, 2).empty());
    EXPECT_TRUE(empty.chartPoints(2, 2).empty());
    const std::string out = GetCapturedStdout();
    size_t count = 0;
    for (size_t at = out.find("Calculating chart points (2x2)..."); at != std::string::npos;
         at = out.find("Calculating chart points (2x2)...", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
}

TEST(UVAtlasMaps, ColoringAvoidsNeighboursAndPartners)
{
    struct Case {
        const char* name;
        uint64_t w, h;
        std::vector<int> colours; // row-major over chart texels
    };
    const Case cases[] = {{"row of three", 3, 1, {0, 1, 0}}, {"2 x 2 block", 2, 2, {0, 1, 2, 3}}};
    for (const auto& c : cases) {
        UVAtlasMaps maps(seamlessPositions(c.w, c.h));
        const std::vector<ChartPoints> groups = maps.coloring(c.w, c.h);
        std::vector<int> colours(c.w * c.h, -1);
        for (size_t g = 0; g < groups.size(); ++g)
            for (const auto& p : groups[g]) colours[size_t(p.y) * c.w + size_t(p.x)] = int(g);
        EXPECT_EQ(colours, c.colours) << c.name;
    }

    // Two one-texel-wide charts at the same 3D points: partners across the
    // seam differ in colour although they are not page neighbours.
    UVAtlasMaps seam(positionsOf(
        4, 2, [](int x, int) { return x == 0 || x == 3; }, [](int, int y) { return vector3<float>{0, float(y), 0}; }));
    const std::vector<ChartPoints> groups = seam.coloring(4, 2);
    std::map<std::pair<int, int>, size_t> colour;
    for (size_t g = 0; g < groups.size(); ++g)
        for (const auto& p : groups[g]) colour[{p.x, p.y}] = g;
    ASSERT_EQ(colour.size(), 4u);
    EXPECT_NE(colour[std::make_pair(0, 0)], colour[std::make_pair(3, 0)]);
    EXPECT_NE(colour[std::make_pair(0, 1)], colour[std::make_pair(3, 1)]);
}

TEST(UVAtlasMaps, NearestNeighbourMapAgainstKdTreeOracle)
{
    // Positions on a wavy surface so that 3D and texture distances differ.
    auto at = [](int x, int y) {
        return vector3<float>{float(x) * 0.37f, float(y) * 0.21f, std::sin(float(x) * 0.4f) * std::cos(float(y) * 0.3f)};
    };
    UVAtlasMaps maps(positionsOf(27, 19, [](int x, int y) { return (x * 7 + y * 3) % 11 != 0; }, at));
    const typed_image<float> source = maps.positionMap(27, 19);
    const typed_image<float> target = maps.positionMap(13, 9);
    const typed_image<int32_t> nn = maps.nnMap(source, target);

    // The oracle sees the chart points of both sizes as lists of points.
    const ChartPoints& from = maps.chartPoints(27, 19);
    const ChartPoints& to = maps.chartPoints(13, 9);
    typed_image<float> fromPoints(1, from.size(), 3), toPoints(1, to.size(), 3);
    for (size_t i = 0; i < from.size(); ++i)
        for (uint64_t c = 0; c < 3; ++c) fromPoints.at(0, i, c) = source.at(uint64_t(from[i].x), uint64_t(from[i].y), c);
    for (size_t i = 0; i < to.size(); ++i)
        for (uint64_t c = 0; c < 3; ++c) toPoints.at(0, i, c) = target.at(uint64_t(to[i].x), uint64_t(to[i].y), c);
    imagetest::ScratchDir dir;
    imagetest::writeNpy(dir.path().string() + "/from.npy", fromPoints);
    imagetest::writeNpy(dir.path().string() + "/to.npy", toPoints);
    OMB_RUN_ATLAS_ORACLE("nearest " + dir.path().string() + "/from.npy " + dir.path().string() + "/to.npy " + dir.path().string() + "/nn.npy");
    const typed_image<int32_t> expected = imagetest::readNpy<int32_t>(dir.path().string() + "/nn.npy");
    ASSERT_EQ(expected.height(), to.size());
    for (size_t i = 0; i < to.size(); ++i) {
        const auto& s = from[size_t(expected.at(0, i))];
        EXPECT_EQ(nn.at(uint64_t(to[i].x), uint64_t(to[i].y)), s.y * 27 + s.x) << "target point " << i;
    }
    // Off the charts: -1.
    for (uint64_t y = 0; y < 9; ++y)
        for (uint64_t x = 0; x < 13; ++x)
            if (target.at(x, y, 3) != 1.0f) {
                EXPECT_EQ(nn.at(x, y), -1);
            }
}

TEST(UVAtlasMaps, SourceWithoutChartsLeavesEntriesUnsetAndResamplingAtZero)
{
    // Chart texels only where x >= 6: at a third of the size... every source
    // texel of the smallest size lies off the charts.
    typed_image<float> base = positionsOf(
        8, 2, [](int x, int) { return x == 7; }, [](int x, int y) { return vector3<float>{float(x), float(y), 0}; });
    UVAtlasMaps maps(base);
    const typed_image<float> tiny = maps.positionMap(1, 1);
    ASSERT_NE(tiny.at(0, 0, 3), 1.0f);
    const typed_image<float> full = maps.positionMap(8, 2);
    const typed_image<int32_t> nn = maps.nnMap(tiny, full);
    for (uint64_t y = 0; y < 2; ++y)
        for (uint64_t x = 0; x < 8; ++x) EXPECT_EQ(nn.at(x, y), -1);

    typed_image<uint8_t> img(1, 1, 1);
    img.at(0, 0) = 200;
    const typed_image<uint8_t> up(image_resample_atlas(img, 8, 2, maps));
    EXPECT_EQ(up.at(7, 0), 0);
    EXPECT_EQ(up.at(7, 1), 0);
}

TEST(UVAtlasMaps, NamedImagesAndTheirErrors)
{
    UVAtlasMaps maps(seamlessPositions(6, 6));
    try {
        maps.namedImage("normal map", 6, 6);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Null normal map");
    }
    typed_image<uint8_t> occlusion(6, 6, 1);
    for (uint64_t y = 0; y < 6; ++y)
        for (uint64_t x = 0; x < 6; ++x) occlusion.at(x, y) = uint8_t(x * 10 + y);
    maps.setNamedImage("occlusion map", occlusion);
    EXPECT_EQ(maps.namedImage("occlusion map", 6, 6).bytes(), occlusion.bytes());
    CaptureStdout();
    const typed_image<uint8_t> small(maps.namedImage("occlusion map", 3, 3));
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("calculating occlusion map (3x3)..."), std::string::npos) << out;
    EXPECT_NE(out.find("occlusion map calculated in "), std::string::npos) << out;
    // The small map's texel (1, 1) shows the surface point of texel (2, 2).
    EXPECT_EQ(small.at(1, 1), occlusion.at(2, 2));
}

TEST(UVAtlasMaps, AlphaMaskThresholdsTheFourthChannel)
{
    typed_image<float> pos(4, 1, 4);
    pos.setZero();
    pos.at(0, 0, 3) = 0.5f;
    pos.at(1, 0, 3) = 0.0f;
    pos.at(2, 0, 3) = -1.0f;
    pos.at(3, 0, 3) = std::nanf("");
    const typed_image<uint8_t> mask(image_alpha_mask(pos));
    EXPECT_EQ(mask.at(0, 0), 255);
    EXPECT_EQ(mask.at(1, 0), 0);
    EXPECT_EQ(mask.at(2, 0), 0);
    EXPECT_EQ(mask.at(3, 0), 0);
}

TEST(UVAtlasMaps, CachesOfOtherSizesStayWithinTheBudget)
{
    UVAtlasMaps maps(seamlessPositions(64, 64));
    maps.setCacheBudget(64 * 64 * 8);
    for (uint64_t s = 8; s < 60; s += 3) {
        const typed_image<float> p = maps.positionMap(s, s);
        maps.teleportMap(s, s);
        maps.nnMap(maps.positionMap(64, 64), p);
        EXPECT_EQ(p.at(1, 1, 3), 1.0f) << "maps handed out keep their pixels";
    }
    // Chart-point lists and the chart labels are kept; images of other sizes
    // are dropped as the budget demands.
    uint64_t lists = maps.chartPoints(64, 64).capacity() * 8;
    for (uint64_t s = 8; s < 60; s += 3) lists += maps.chartPoints(s, s).capacity() * 8;
    EXPECT_LE(maps.memoryUsage(), 64 * 64 * 8 + 64 * 64 * 4 + lists);
    // A dropped map is computed again on request.
    EXPECT_EQ(maps.positionMap(8, 8).at(7, 7, 3), 1.0f);
}

TEST(UVAtlasMaps, ConstructorChecksTheBaseMap)
{
    EXPECT_THROW(UVAtlasMaps(typed_image<uint8_t>(2, 2, 4)), std::bad_cast);
    EXPECT_THROW(UVAtlasMaps(typed_image<float>(2, 2, 3)), std::runtime_error);
}

} // namespace
} // namespace omb
