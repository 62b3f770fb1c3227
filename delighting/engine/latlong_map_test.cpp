#include "delighting/engine/latlong_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "delighting/engine/texel_passes.h"
#include "delighting/testing/delighting_fixtures.h"

using namespace omb;

namespace {

// A one-face accumulator fed directly: every corner normal is n.
LatlongAccumulator accumulatorWith(const PageImages& pages, const vector3<float>& n)
{
    LatlongAccumulator acc(&pages);
    acc.page = 0;
    for (int k = 0; k < 3; ++k) acc.face.corner_normals[k] = n;
    acc.face.corners[0] = {0, 0};
    acc.face.corners[1] = {4, 0};
    acc.face.corners[2] = {0, 4};
    return acc;
}

uint64_t cellWithCount(const LatlongAccumulator& acc)
{
    for (uint64_t i = 0; i < acc.counts.size(); ++i)
        if (acc.counts[i]) return i;
    return UINT64_MAX;
}

} // namespace

TEST(LatlongMap, CellsOfDirections)
{
    PageImages pages;
    makeConstantImage(pages[0], 4, 4, {0.5f, 0.25f, 1.0f});
    const struct {
        vector3<float> n;
        uint64_t column, row;
    } cases[] = {
        {{0, 0, 1}, 179, 359},  // theta 0
        {{0, 0, -1}, 179, 180}, // theta pi
        {{1, 0, 0}, 179, 270},
        {{-1, -1e-7f, 0}, 0, 270},  // longitude -pi
        {{-1, 1e-7f, 0}, 359, 270}, // just below +pi
    };
    for (const auto& c : cases) {
        LatlongAccumulator acc = accumulatorWith(pages, c.n);
        accumulateLatlongTexel(acc, 1, 1);
        EXPECT_EQ(cellWithCount(acc), c.column * kLatlongSize + c.row) << c.n.x << "," << c.n.y << "," << c.n.z;
    }
    // Exactly black texels do not count; a missing page adds nothing.
    PageImages black;
    makeConstantImage(black[0], 4, 4, {0, 0, 0});
    LatlongAccumulator none = accumulatorWith(black, {0, 0, 1});
    accumulateLatlongTexel(none, 1, 1);
    none.page = 7;
    none.pages = &pages;
    accumulateLatlongTexel(none, 1, 1);
    EXPECT_EQ(cellWithCount(none), UINT64_MAX);
    // Means are clamped, cells without texels stay unset.
    LatlongAccumulator acc(&pages);
    acc.sums[3 * 5] = 3 * 16777216;
    acc.counts[5] = 2;
    const typed_image<float> map = acc.means();
    EXPECT_EQ(map.at(0, 5, 0), 1.0f);
    EXPECT_TRUE(isUnsetColor(&map.at(0, 6)));
}

TEST(LatlongMap, LookupWindowWeights)
{
    // An unset map with single cells set: the lookup at (1, 0, 0) centres
    // on column 180, row 269.
    typed_image<float> map;
    makeConstantImage(map, 360, 360, kUnsetColor);
    auto set = [&](uint64_t c, uint64_t r, float v) {
        for (int k = 0; k < 3; ++k) map.at(c, r, k) = v;
    };
    set(180, 269, 1.0f);
    EXPECT_FLOAT_EQ(latlongLookup(map, {1, 0, 0}, 5).x, 1.0f);
    set(181, 269, 0.0f); // a direct neighbour: weight e^-0.8
    const float w1 = std::exp(-0.8f);
    EXPECT_NEAR(w1, 0.449f, 1e-3f);
    EXPECT_NEAR(latlongLookup(map, {1, 0, 0}, 5).x, 1.0f / (1.0f + w1), 1e-6f);
    set(182, 267, 0.0f); // a window corner: weight e^-(4 sqrt 8 / 5)
    const float w2 = std::exp(-4.0f * std::sqrt(8.0f) / 5.0f);
    EXPECT_NEAR(w2, 0.104f, 1e-3f);
    EXPECT_NEAR(latlongLookup(map, {1, 0, 0}, 5).x, 1.0f / (1.0f + w1 + w2), 1e-6f);
    set(181, 268, 0.5f); // a diagonal neighbour: e^-(4 sqrt 2 / 5)
    const float w3 = std::exp(-4.0f * std::sqrt(2.0f) / 5.0f);
    EXPECT_NEAR(w3, 0.323f, 1e-3f);
    EXPECT_NEAR(latlongLookup(map, {1, 0, 0}, 5).x, (1.0f + 0.5f * w3) / (1.0f + w1 + w2 + w3), 1e-6f);
    // Nothing set within the window: black.
    EXPECT_EQ(latlongLookup(map, {-1, 0, 0}, 5), (vector3<float>{0, 0, 0}));
    // No wrap at the longitude seam: a cell at column 359 is not seen from
    // longitude -pi (column 0).
    set(359, 269, 1.0f);
    EXPECT_EQ(latlongLookup(map, {-1, -1e-7f, 0}, 5), (vector3<float>{0, 0, 0}));
    EXPECT_FLOAT_EQ(latlongLookup(map, {-1, 1e-7f, 0}, 5).x, 1.0f);
    // A zero normal looks up longitude 0.5 and polar angle pi / 2, the
    // direction of (1, 0, 0).
    EXPECT_EQ(latlongLookup(map, {0, 0, 0}, 5), latlongLookup(map, {1, 0, 0}, 5));
    EXPECT_EQ(latlongLookup(map, {1, 0, 0}, 0), (vector3<float>{0, 0, 0}));
}

TEST(LatlongMap, MapOfAModel)
{
    // A flat quad facing +z on a large page of one colour: the +z row holds
    // that colour exactly although millions of texels were added (single
    // precision sums would have drifted), and the rest is filled from it.
    const uint64_t size = 1024;
    PageImages pages;
    makeConstantImage(pages[0], size, size, {0.7f, 0.3f, 0.1f});
    DelightingContext ctx(&pages, nullptr, delighttest::makeTexturedQuad(), 1.5f, 1.5f, 1.0f, nullptr);
    const typed_image<float> map = computeLatlongMap(ctx, pages);
    ASSERT_EQ(map.width(), 360u);
    for (const uint64_t c : {0u, 179u, 359u})
        for (const uint64_t r : {0u, 100u, 359u}) {
            EXPECT_NEAR(map.at(c, r, 0), 0.7f, 1e-6f);
            EXPECT_NEAR(map.at(c, r, 1), 0.3f, 1e-6f);
            EXPECT_NEAR(map.at(c, r, 2), 0.1f, 1e-6f);
        }
    // All-black texture: nothing accumulates, the map stays unset and every
    // lookup is black.
    PageImages black;
    makeConstantImage(black[0], 8, 8, {0, 0, 0});
    DelightingContext dark(&black, nullptr, delighttest::makeTexturedQuad(), 1.5f, 1.5f, 1.0f, nullptr);
    const typed_image<float> empty = computeLatlongMap(dark, black);
    EXPECT_TRUE(isUnsetColor(&empty.at(17, 300)));
    EXPECT_EQ(latlongLookup(empty, {0, 0, 1}, 5), (vector3<float>{0, 0, 0}));
}

TEST(LatlongMap, SameMapOnAnyNumberOfThreads)
{
    const detail::SmallWorkTeamScope smallWork;
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(10, 0.4f, 2);
    const delighttest::SyntheticScene scene = delighttest::makeSyntheticScene(box, 96);
    auto build = [&](bool parallel) {
        ThreadParallelismScope scope(parallel);
        DelightingContext ctx(&scene.lit, nullptr, box.mesh, 1.5f, 1.5f, 1.0f, nullptr);
        return computeLatlongMap(ctx, scene.lit);
    };
    const typed_image<float> one = build(false), many = build(true);
    EXPECT_EQ(std::memcmp(one.data(), many.data(), 360 * 360 * 3 * sizeof(float)), 0);
}
