#include "delighting/engine/color_averages.h"

#include <gtest/gtest.h>

#include <cmath>

#include "delighting/engine/texel_passes.h"
#include "delighting/testing/delighting_fixtures.h"

using namespace omb;

TEST(ColorAverages, FaceAverages)
{
    // Left half of an 8 x 8 page red, right half blue: the quad's two faces
    // each average what they cover; a face on a missing page has no colour.
    PageImages pages;
    makeConstantImage(pages[0], 8, 8, {0, 0, 1});
    for (uint64_t y = 0; y < 8; ++y)
        for (uint64_t x = 0; x < 4; ++x) {
            pages[0].at(x, y, 0) = 1.0f;
            pages[0].at(x, y, 2) = 0.0f;
        }
    auto mesh = delighttest::makeTexturedQuad();
    mesh->texFaces.push_back({{0, 1, 2}, 3});
    mesh->faces.push_back({{0, 1, 2}});
    DelightingContext ctx(&pages, nullptr, mesh, 1.5f, 1.5f, 1.0f, nullptr);
    const vector3<float> lower = faceAverageColor(ctx, 0, pages);
    // Face 0 is the lower-left triangle: 36 texels, 26 of them red.
    EXPECT_NEAR(lower.x, 26.0f / 36.0f, 1e-6f);
    EXPECT_NEAR(lower.x + lower.z, 1.0f, 1e-6f);
    EXPECT_TRUE(isUnsetColor(faceAverageColor(ctx, 2, pages)));
    const std::vector<vector3<float>> all = faceAverageColors(ctx, pages, nullptr);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], lower);
    EXPECT_TRUE(isUnsetColor(all[2]));
}

TEST(ColorAverages, FacesSmallerThanATexel)
{
    // On a 4 x 4 page, faces that hold no texel centre read the texel holding
    // their centre; a face of zero area reads nothing. Coordinates beyond
    // the page read it as it repeats.
    PageImages pages;
    makeConstantImage(pages[0], 4, 4, {0, 0, 0});
    for (uint64_t y = 0; y < 4; ++y)
        for (uint64_t x = 0; x < 4; ++x) pages[0].at(x, y, 0) = float(10 * x + (3 - y)) / 100.0f;
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    const struct {
        vector2<float> a, b, c;
        float expected; // red of the texel read, < 0: no colour
    } cases[] = {
        {{0.30f, 0.55f}, {0.33f, 0.55f}, {0.30f, 0.58f}, 0.12f},  // inside texel (1, 2)
        {{2.30f, -0.45f}, {2.33f, -0.45f}, {2.30f, -0.42f}, 0.12f}, // the same, two tiles right, one down
        {{0.95f, 0.05f}, {0.99f, 0.05f}, {0.95f, 0.09f}, 0.30f},  // texel (3, 0)
        {{0.30f, 0.55f}, {0.40f, 0.55f}, {0.50f, 0.55f}, -1.0f},  // zero area
        {{0.30f, 0.55f}, {0.30f, 0.55f}, {0.30f, 0.55f}, -1.0f},  // one point
    };
    for (const auto& c : cases) {
        mesh->texCoords.push_back(c.a);
        mesh->texCoords.push_back(c.b);
        mesh->texCoords.push_back(c.c);
        const auto k = static_cast<uint32_t>(mesh->texCoords.size() - 3);
        mesh->faces.push_back({{0, 1, 2}});
        mesh->texFaces.push_back({{k, k + 1, k + 2}, 0});
    }
    DelightingContext ctx(&pages, nullptr, mesh, 1.5f, 1.5f, 1.0f, nullptr);
    for (size_t f = 0; f < std::size(cases); ++f) {
        const vector3<float> average = faceAverageColor(ctx, f, pages);
        if (cases[f].expected < 0.0f)
            EXPECT_TRUE(isUnsetColor(average)) << f;
        else
            EXPECT_FLOAT_EQ(average.x, cases[f].expected) << f;
    }
}

TEST(ColorAverages, DominantColorWeights)
{
    // Two face averages: one at the target luminance (weight 1), one black
    // (weight (1 - t)^4); a face without colour takes no part.
    const vector3<float> grey{0.7f, 0.7f, 0.7f};
    const vector3<float> d = weightedDominantColor({grey, {0, 0, 0}, kUnsetColor}, 0.7f);
    const double w = std::pow(1.0 - 0.7, 4.0);
    EXPECT_NEAR(w, 0.0081, 1e-9);
    EXPECT_NEAR(d.x, 0.7 / (1.0 + w), 1e-6);
    EXPECT_NEAR(weightedDominantColor({{0, 0, 0}}, 0.3f).x, 0.0f, 0.0f);
    EXPECT_EQ(weightedDominantColor({kUnsetColor, kUnsetColor}, 0.3f), (vector3<float>{0, 0, 0}));
    EXPECT_EQ(weightedDominantColor({}, 0.7f), (vector3<float>{0, 0, 0}));
    EXPECT_NEAR(delightLuminance({1, 0, 0}), 0.21f, 1e-7f);
    EXPECT_NEAR(delightLuminance({0.5f, 0.5f, 0.5f}), 0.5f, 1e-7f);

    // A mesh without texture faces: black, and the stage is still reported.
    PageImages pages;
    makeConstantImage(pages[0], 4, 4, {1, 1, 1});
    auto mesh = delighttest::makeTexturedQuad();
    mesh->texFaces.clear();
    delighttest::RecordingProgress progress;
    DelightingContext ctx(&pages, nullptr, mesh, 1.5f, 1.5f, 1.0f, &progress);
    ctx.stage_weight = 10;
    EXPECT_EQ(dominantColor(ctx, pages, 0.7f), (vector3<float>{0, 0, 0}));
    EXPECT_EQ(ctx.progress_done, 10.0);
}

TEST(ColorAverages, VertexColors)
{
    // The rounded box with one colour per side: every vertex colour is a
    // mix of the face averages around it, weighted towards faces facing its
    // way; a vertex used by no face has no colour.
    delighttest::RoundedBox box = delighttest::makeRoundedBox(6, 0.3f);
    box.mesh->vertices.push_back({5, 5, 5, 0});
    PageImages pages;
    makeConstantImage(pages[0], 64, 64, {0.5f, 0.5f, 0.5f});
    DelightingContext ctx(&pages, nullptr, box.mesh, 1.5f, 1.5f, 1.0f, nullptr);
    const std::vector<vector3<float>> colours = fillAverageVertexColors(ctx, pages, 1.5f);
    ASSERT_EQ(colours.size(), box.mesh->vertices.size());
    EXPECT_TRUE(isUnsetColor(colours.back()));
    for (size_t v = 0; v + 1 < colours.size(); ++v) EXPECT_NEAR(colours[v].x, 0.5f, 1e-5f) << v;

    // A vertex whose faces all face away from its normal has no colour;
    // faces without colour do not darken their vertices.
    std::vector<vector3<float>> averages(box.mesh->faces.size(), vector3<float>{1, 1, 1});
    for (size_t f = 0; f < averages.size(); f += 2) averages[f] = kUnsetColor;
    ctx.vertex_normals[0] = -ctx.vertex_normals[0];
    const std::vector<vector3<float>> flipped = fillAverageVertexColorsOfAverages(ctx, averages, 1.0f);
    EXPECT_TRUE(isUnsetColor(flipped[0]));
    for (size_t v = 1; v + 1 < flipped.size(); ++v) EXPECT_NEAR(flipped[v].x, 1.0f, 1e-6f) << v;
}

TEST(ColorAverages, NeighbourhoodSearch)
{
    // A strip of unit squares along x: from vertex 0 with a radius of r, the
    // faces whose centroids lie within r are collected as far as the walk
    // through near faces reaches.
    auto mesh = std::make_shared<Mesh>();
    const int n = 20;
    for (int i = 0; i <= n; ++i) {
        mesh->vertices.push_back({float(i), 0, 0, 0});
        mesh->vertices.push_back({float(i), 1, 0, 0});
    }
    for (int i = 0; i < n; ++i) {
        const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        mesh->faces.push_back({{a, c, d}});
        mesh->faces.push_back({{a, d, b}});
    }
    PageImages pages;
    DelightingContext ctx(&pages, nullptr, mesh, 1.5f, 1.5f, 1.0f, nullptr);
    detail::buildIncidence(ctx);
    std::vector<vector3<float>> centroids;
    for (const MeshFace& f : mesh->faces) {
        vector3<float> c{0, 0, 0};
        for (int k = 0; k < 3; ++k) c = c + mesh->vertices[f[k]].position();
        centroids.push_back(c / 3.0f);
    }
    const FaceNeighbourhood tables{mesh.get(), &ctx.cache().incidentOffsets, &ctx.cache().incidentFaces, &centroids};
    FaceSet set(mesh->faces.size());
    for (const float r : {0.5f, 1.0f, 3.0f, 10.0f}) {
        set.clear();
        collectFacesWithinRadius(r, mesh->vertices[0].position(), 0, set, tables, 0);
        size_t expected = 0;
        for (const auto& c : centroids) expected += std::sqrt(c.x * c.x + c.y * c.y) < r ? 1 : 0;
        EXPECT_EQ(set.faces.size(), expected) << r;
        for (const uint32_t f : set.faces) EXPECT_LT(std::sqrt(centroids[f].x * centroids[f].x + centroids[f].y * centroids[f].y), r);
    }
    // The depth limit: 51 levels of nesting reach 51 vertex steps at most.
    set.clear();
    collectFacesWithinRadius(1000.0f, mesh->vertices[0].position(), 0, set, tables, 49);
    EXPECT_LT(set.faces.size(), mesh->faces.size());
    EXPECT_GT(set.faces.size(), 0u);
}

TEST(ColorAverages, SameResultsOnAnyNumberOfThreads)
{
    const detail::SmallWorkTeamScope smallWork;
    // 4800 faces: the dominant colour sums more than one block of faces.
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(20, 0.4f);
    const delighttest::SyntheticScene scene = delighttest::makeSyntheticScene(box, 128);
    auto run = [&](bool parallel) {
        ThreadParallelismScope scope(parallel);
        DelightingContext ctx(&scene.lit, nullptr, box.mesh, 1.5f, 1.5f, 1.0f, nullptr);
        return std::make_pair(fillAverageVertexColors(ctx, scene.lit, 2.0f), dominantColor(ctx, scene.lit, 0.7f));
    };
    const auto one = run(false), many = run(true);
    EXPECT_EQ(one.first, many.first);
    EXPECT_EQ(one.second, many.second);
}
