#include "document/mesh/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "base/parallelism.h"
#include "document/mesh/testing/mesh_fixtures.h"

using namespace omb;
using omb::testing::makeCube;
using omb::testing::makeQuadStrip;

namespace {

// Translates by (1, 2, 3); throws for a point with x == bad.
struct ShiftTransformer {
    double bad = std::numeric_limits<double>::quiet_NaN();
    vector3<double> transform(const vector3<double>& p) const
    {
        if (p.x == bad) throw std::runtime_error("out of range");
        return {p.x + 1, p.y + 2, p.z + 3};
    }
};

} // namespace

TEST(Mesh, NewMeshPresence)
{
    Mesh m;
    EXPECT_FALSE(m.hasUV());
    EXPECT_FALSE(m.hasFaceCameras());
    EXPECT_TRUE(m.hasVertexColors());
    EXPECT_FALSE(m.hasVertexConfidence());
    EXPECT_EQ(m.texturePageCount(), 1u);
    EXPECT_TRUE(m.boundingBox().isEmpty());
    EXPECT_EQ(m.boundingBox().min.x, std::numeric_limits<float>::max());
    EXPECT_EQ(m.colors().dataType, DataType8u);
}

TEST(Mesh, UVPresenceAndPages)
{
    auto m = makeCube();
    m->texCoords = {{0, 0}};
    m->faces.resize(4);
    m->texFaces = {{{0, 0, 0}, 0}, {{0, 0, 0}, 2}, {{0, 0, 0}, 1}};
    EXPECT_FALSE(m->hasUV());
    try {
        m->requireUV();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Missing uv coordinates");
    }
    EXPECT_EQ(m->texturePageCount(), 3u);
    m->texFaces = {{{0, 0, 0}, -1}};
    EXPECT_EQ(m->texturePageCount(), 1u);
}

TEST(Mesh, ColourPresenceByCount)
{
    Mesh m;
    m.vertices.resize(10);
    EXPECT_FALSE(m.hasVertexColors());
    m.colors().resize(10);
    EXPECT_TRUE(m.hasVertexColors());
    m.colors().resize(9);
    EXPECT_FALSE(m.hasVertexColors());
}

TEST(Mesh, CloneIsDeep)
{
    auto m = makeQuadStrip();
    auto c = m->clone();
    EXPECT_TRUE(c->hasVertexConfidence());
    c->vertices[0].x = 42;
    c->colors().bytes[0] = 99;
    c->faceCameras()[0] = 1;
    EXPECT_EQ(m->vertices[0].x, 0);
    EXPECT_EQ(m->colors().bytes[0], 0);
    EXPECT_EQ(m->faceCameras()[0], 3u);
    EXPECT_EQ(c->texFaces, m->texFaces);
}

TEST(Mesh, BoundingBoxes)
{
    auto m = makeCube();
    m->vertices.push_back({std::nanf(""), 5, -1, 0});
    const bbox3<float> f = m->boundingBox();
    EXPECT_EQ(f.min, (vector3<float>{0, 0, -1}));
    EXPECT_EQ(f.max, (vector3<float>{1, 5, 1}));
    // Projectively every coordinate of a NaN vertex is NaN: it enters nowhere.
    m->vertices.back().x = 0.5f;
    const bbox3<double> d = m->boundingBox(matrix4x4<double>::identity());
    EXPECT_EQ(d.min, (vector3<double>{0, 0, -1}));
    EXPECT_EQ(d.max, (vector3<double>{1, 5, 1}));
    matrix4x4<double> scale = matrix4x4<double>::identity();
    scale(3, 3) = 0.5; // projective: w = 0.5 doubles every coordinate
    EXPECT_EQ(m->boundingBox(scale).max, (vector3<double>{2, 10, 2}));
    const bbox3<double> t = m->boundingBox(ShiftTransformer{});
    EXPECT_EQ(t.min, (vector3<double>{1, 2, 2}));
    EXPECT_EQ(t.max, (vector3<double>{2, 7, 4}));
    EXPECT_THROW(m->boundingBox(ShiftTransformer{1.0}), std::runtime_error);
    EXPECT_TRUE(Mesh().boundingBox(ShiftTransformer{}).isEmpty());
}

TEST(Mesh, BoundingBoxDoesNotDependOnThreads)
{
    Mesh m;
    for (int i = 0; i < 300000; ++i)
        m.vertices.push_back({float(std::sin(i * 0.37)) * 100, float(i % 977) - 400.5f, float(std::cos(i)), 0});
    m.vertices[123456].x = -0.0f;
    const bbox3<float> parallel = m.boundingBox();
    ThreadParallelismScope serial(false);
    const bbox3<float> single = m.boundingBox();
    EXPECT_EQ(std::memcmp(&parallel, &single, sizeof(parallel)), 0);
}

TEST(Mesh, ColoursAsRGB8)
{
    Mesh m;
    m.vertices.resize(2);
    m.colors().create(2, ChannelLayout::fromPreset(ChannelLayout::PresetBGR), DataType16u);
    m.colors().setRgb8(0, {255, 128, 0});
    m.colors().setRgb8(1, {1, 2, 3});
    EXPECT_EQ(m.colorsRGB8(), (std::vector<vector3<uint8_t>>{{255, 128, 0}, {1, 2, 3}}));
    m.setColorsRGB8({{9, 8, 7}});
    EXPECT_EQ(m.colors().dataType, DataType8u);
    EXPECT_EQ(m.colors().size(), 1u);
    EXPECT_EQ(m.colors().bytes, (std::vector<uint8_t>{9, 8, 7}));
}

TEST(Mesh, FiltersRenumberAndDropFaces)
{
    auto m = makeQuadStrip();
    m->filterVertices({0, 0, 0, 0, 0, 0}, false);
    EXPECT_EQ(m->vertices.size(), 6u);
    EXPECT_EQ(m->faces.size(), 4u);
    m->filterVertices({1, 1, 1, 1, 1, 0}, true); // drop vertex 5: face 3 goes
    EXPECT_EQ(m->faces.size(), 3u);
    EXPECT_EQ(m->texFaces.size(), 4u); // not touched
    m->filterTexCoords({1, 1, 1, 1, 0, 1, 1, 1}, true);
    EXPECT_EQ(m->texFaces.size(), 3u);
    EXPECT_EQ(m->texFaces[2].page, 1);
    EXPECT_EQ(m->texFaces[2], (MeshTexFace{{4, 5, 6}, 1}));
    m->filterVertices({0, 0, 0, 0, 0}, true);
    EXPECT_TRUE(m->vertices.empty());
    EXPECT_TRUE(m->faces.empty());
}
