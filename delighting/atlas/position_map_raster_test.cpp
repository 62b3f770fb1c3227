#include "delighting/atlas/position_map_raster.h"

#include <gtest/gtest.h>

#include <cmath>

#include "delighting/atlas/testing/atlas_fixtures.h"
#include "delighting/engine/texel_raster.h"
#include "delighting/testing/delighting_fixtures.h"

namespace omb {
namespace {

TEST(PositionMapRaster, FullPageQuadLinesUpWithItsTexture)
{
    // The quad covers the unit square of its page, so the texel in image row
    // r, column c shows the point u = (c + 0.5) / W, v = (H - 1 - r + 0.5) / H,
    // exactly as a texture page stores raster row H - 1 - r in row r.
    const auto quad = delighttest::makeTexturedQuad();
    for (const auto& [w, h] : {std::pair<uint64_t, uint64_t>{8, 8}, {16, 5}, {1, 1}}) {
        const typed_image<float> map(buildPositionMap(*quad, {{0, {w, h}}}));
        ASSERT_EQ(map.width(), w);
        ASSERT_EQ(map.height(), h);
        for (uint64_t r = 0; r < h; ++r)
            for (uint64_t c = 0; c < w; ++c) {
                const float* t = &map.at(c, r);
                EXPECT_EQ(t[3], 1.0f) << "every texel is drawn, row 0 included: " << c << "," << r;
                EXPECT_NEAR(t[0], (double(c) + 0.5) / double(w), 1e-6) << c << "," << r;
                EXPECT_NEAR(t[1], (double(h - 1 - r) + 0.5) / double(h), 1e-6) << c << "," << r;
                EXPECT_EQ(t[2], 0.0f);
            }
    }
}

TEST(PositionMapRaster, TexelsMatchTheEngineRaster)
{
    // The same faces drawn through the engine's texel rule mark the same
    // texels (rows flipped as in texture pages).
    const atlastest::SeamStrip strip = atlastest::makeSeamStrip(8);
    const typed_image<float> map(buildPositionMap(*strip.mesh, strip.pages));
    const uint64_t W = strip.width(), H = strip.height();
    std::vector<int> covered(W * H, 0);
    for (size_t f = 0; f < strip.mesh->faces.size(); ++f) {
        vector2<double> c[3];
        for (int k = 0; k < 3; ++k) {
            const auto& uv = strip.mesh->texCoords[strip.mesh->texFaces[f][k]];
            c[k] = rasterPoint(uv.x, uv.y, W, H);
        }
        rasterizeTriangle(c[0], c[1], c[2], 0, 0, int64_t(W), int64_t(H),
                          [&](int32_t x, int32_t y) { covered[(H - 1 - uint64_t(y)) * W + uint64_t(x)]++; });
    }
    int drawn = 0;
    for (uint64_t r = 0; r < H; ++r)
        for (uint64_t c = 0; c < W; ++c) {
            EXPECT_LE(covered[r * W + c], 1) << "a texel on a shared edge is drawn once";
            EXPECT_EQ(map.at(c, r, 3) == 1.0f, covered[r * W + c] == 1) << c << "," << r;
            drawn += covered[r * W + c];
        }
    EXPECT_EQ(drawn, 2 * 8 * 8);
    // Chart A's texel in page column 3n + i, raster row 1 + j shows the
    // point ((i + 0.5) / n, (j + 0.5) / n); chart B's is one unit further in x.
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const uint64_t row = H - 1 - uint64_t(1 + j);
            EXPECT_NEAR(map.at(uint64_t(24 + i), row, 0), (i + 0.5) / 8.0, 1e-6);
            EXPECT_NEAR(map.at(uint64_t(24 + i), row, 1), (j + 0.5) / 8.0, 1e-6);
            EXPECT_NEAR(map.at(uint64_t(4 + i), row, 0), 1.0 + (i + 0.5) / 8.0, 1e-6);
        }
}

TEST(PositionMapRaster, PagesOfDifferentSizesAndMissingPages)
{
    // Page 0 is 4 x 4, page 2 is 2 x 2; a face on page 1 (not a page of the
    // texture) draws nothing. Slots are 4 wide; the lower page sits at the
    // bottom of its slot.
    auto mesh = delighttest::makeTexturedQuad(0);
    const auto second = delighttest::makeTexturedQuad(2);
    const auto third = delighttest::makeTexturedQuad(1);
    for (const auto* m : {second.get(), third.get()}) {
        const auto base = uint32_t(mesh->vertices.size());
        const auto tbase = uint32_t(mesh->texCoords.size());
        for (const auto& v : m->vertices) mesh->vertices.push_back({v.x, v.y, v.z + 1.0f, 0});
        for (const auto& t : m->texCoords) mesh->texCoords.push_back(t);
        for (size_t f = 0; f < m->faces.size(); ++f) {
            mesh->faces.push_back({{m->faces[f][0] + base, m->faces[f][1] + base, m->faces[f][2] + base}});
            MeshTexFace tf = m->texFaces[f];
            for (int k = 0; k < 3; ++k) tf[k] += tbase;
            mesh->texFaces.push_back(tf);
        }
    }
    // Page 5 has no face: its slot stays empty.
    const typed_image<float> map(buildPositionMap(*mesh, {{0, {4, 4}}, {2, {2, 2}}, {5, {4, 4}}}));
    ASSERT_EQ(map.width(), 12u);
    for (uint64_t r = 0; r < 4; ++r)
        for (uint64_t c = 8; c < 12; ++c) EXPECT_EQ(map.at(c, r, 3), 0.0f);
    ASSERT_EQ(map.height(), 4u);
    int first = 0, second2 = 0;
    for (uint64_t r = 0; r < 4; ++r)
        for (uint64_t c = 0; c < 8; ++c) {
            if (map.at(c, r, 3) != 1.0f) continue;
            if (c < 4) ++first;
            else {
                ++second2;
                EXPECT_GE(r, 2u) << "the 2 x 2 page fills the bottom rows of its slot";
                EXPECT_LT(c, 6u) << "and the left columns";
                EXPECT_EQ(map.at(c, r, 2), 1.0f) << "a point of the face on page 2";
            }
        }
    EXPECT_EQ(first, 16);
    EXPECT_EQ(second2, 4);

    // A mesh without texture faces, and one without pages, draw nothing.
    Mesh bare;
    bare.vertices = mesh->vertices;
    bare.faces = mesh->faces;
    const typed_image<float> none(buildPositionMap(bare, {{0, {4, 4}}}));
    for (uint64_t r = 0; r < 4; ++r)
        for (uint64_t c = 0; c < 4; ++c) EXPECT_EQ(none.at(c, r, 3), 0.0f);
    EXPECT_TRUE(buildPositionMap(*mesh, {}).empty());
    // An empty page: a zero-sized slot that nothing is drawn into.
    const typed_image<float> withEmpty(buildPositionMap(*mesh, {{0, {4, 4}}, {2, {0, 0}}}));
    EXPECT_EQ(withEmpty.width(), 8u);
    for (uint64_t r = 0; r < 4; ++r)
        for (uint64_t c = 4; c < 8; ++c) EXPECT_EQ(withEmpty.at(c, r, 3), 0.0f);
}

TEST(PositionMapRaster, LaterFacesWinAndAttributesInterpolateLinearly)
{
    FrameBufferPositionMap map(4, 4, 1);
    map.setPage(0);
    RasterCorner a{-0.5, -0.5, {0, 0, 0}}, b{3.5, -0.5, {4, 0, 8}}, c{-0.5, 3.5, {0, 4, 0}};
    rasterizeToPositionMap(a, b, c, 0, 0, 4, 4, map);
    // The value is linear in raster x, y: attribute = (x + 0.5, y + 0.5, 2 (x + 0.5)).
    const typed_image<float>& img = map.image();
    EXPECT_EQ(img.at(0, 3, 3), 1.0f);
    EXPECT_NEAR(img.at(0, 3, 0), 0.5, 1e-6);
    EXPECT_NEAR(img.at(1, 2, 1), 1.5, 1e-6);
    EXPECT_NEAR(img.at(1, 2, 2), 3.0, 1e-6);
    RasterCorner d{-0.5, -0.5, {9, 9, 9}}, e{3.5, -0.5, {9, 9, 9}}, f{-0.5, 3.5, {9, 9, 9}};
    rasterizeToPositionMap(d, e, f, 0, 0, 4, 4, map);
    EXPECT_EQ(img.at(1, 2, 0), 9.0f);
    // Clipping: nothing outside the rectangle.
    FrameBufferPositionMap clipped(4, 4, 1);
    rasterizeToPositionMap(a, b, c, 1, 1, 2, 2, clipped);
    int count = 0;
    for (uint64_t r = 0; r < 4; ++r)
        for (uint64_t x = 0; x < 4; ++x) count += clipped.image().at(x, r, 3) == 1.0f;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(clipped.image().at(1, 2, 3), 1.0f);
}

} // namespace
} // namespace omb
