#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "base/geom/oriented_box.h"
#include "base/parallelism.h"
#include "document/mesh/mesh.h"
#include "document/mesh/testing/mesh_fixtures.h"

using namespace omb;
using omb::testing::makeCube;
using omb::testing::makeQuadStrip;

namespace {

const matrix4x4<float> kIdentity = matrix4x4<float>::identity();

std::shared_ptr<Mesh> colouredTriangle(DataType type)
{
    auto m = std::make_shared<Mesh>();
    m->vertices = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    m->faces = {{{0, 1, 2}}};
    m->colors().create(3, ChannelLayout::fromPreset(ChannelLayout::PresetRGB), type);
    m->setHasVertexConfidence(true);
    return m;
}

std::string assertionText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const assertion_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(MeshAppend, EmptyOtherChangesNothing)
{
    auto m = makeCube();
    m->colors().resize(3); // damaged: would fail the size check
    const auto before = m->clone();
    m->append(Mesh(), kIdentity, 0);
    EXPECT_EQ(m->vertices, before->vertices);
    EXPECT_EQ(m->colors().size(), 3u);
}

TEST(MeshAppend, ColourRules)
{
    Mesh empty;
    empty.append(*colouredTriangle(DataType8u), kIdentity, 0);
    EXPECT_EQ(empty.colors().size(), 3u);
    EXPECT_TRUE(empty.hasVertexConfidence());

    Mesh plain; // three vertices, no colours
    plain.vertices.resize(3);
    plain.append(*colouredTriangle(DataType8u), kIdentity, 0);
    EXPECT_EQ(plain.colors().size(), 0u);
    EXPECT_FALSE(plain.hasVertexColors());
    EXPECT_FALSE(plain.hasVertexConfidence());

    auto bytes = colouredTriangle(DataType8u);
    bytes->append(*colouredTriangle(DataType32f), kIdentity, 0);
    EXPECT_EQ(bytes->colors().size(), 0u);
    auto same = colouredTriangle(DataType8u);
    same->append(*colouredTriangle(DataType8u), kIdentity, 0);
    EXPECT_EQ(same->colors().size(), 6u);
    EXPECT_TRUE(same->hasVertexConfidence());
}

TEST(MeshAppend, ColourSizeChecksComeFirst)
{
    auto dst = makeCube();
    dst->colors().resize(2);
    const auto before = dst->clone();
    EXPECT_EQ(assertionText([&] { dst->append(*makeCube(), kIdentity, 0); }),
              "Assertion \"Invalid destination colors size.\" failed at line 288");
    EXPECT_EQ(dst->vertices.size(), before->vertices.size());
    auto src = makeCube();
    src->colors().resize(2);
    EXPECT_EQ(assertionText([&] { makeCube()->append(*src, kIdentity, 0); }),
              "Assertion \"Invalid appended colors size.\" failed at line 290");
}

TEST(MeshAppend, TransformOnlyTheAppendedVertices)
{
    auto m = makeCube();
    auto other = makeCube();
    m->append(*other, kIdentity, 0);
    EXPECT_EQ(std::memcmp(&m->vertices[8], &other->vertices[0], 8 * sizeof(MeshVertex)), 0);
    EXPECT_EQ(m->faces[12][0], other->faces[0][0] + 8);
    matrix4x4<float> nan = kIdentity;
    nan(0, 3) = std::nanf("");
    m->append(*other, nan, 0);
    EXPECT_TRUE(std::isnan(m->vertices[16].x));
    EXPECT_EQ(m->vertices[0].x, 0.0f);
    matrix4x4<float> shift = kIdentity;
    shift(2, 3) = 10;
    m->append(*other, shift, 0);
    EXPECT_EQ(m->vertices[24 + 7].z, 11.0f);
    EXPECT_EQ(m->vertices[24 + 7].confidence, other->vertices[7].confidence);
}

TEST(MeshAppend, TextureDataAndPages)
{
    auto a = makeQuadStrip();
    a->append(*makeQuadStrip(), kIdentity, 2);
    ASSERT_TRUE(a->hasUV());
    EXPECT_EQ(a->texCoords.size(), 16u);
    std::vector<int32_t> pages;
    for (const auto& t : a->texFaces) pages.push_back(t.page);
    EXPECT_EQ(pages, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(a->texFaces[4][0], 8u);
    EXPECT_EQ(a->faceCameras(), (std::vector<uint32_t>{3, 3, 7, 7, 3, 3, 7, 7}));

    auto noUV = makeCube();
    noUV->append(*makeQuadStrip(), kIdentity, 0);
    EXPECT_FALSE(noUV->hasUV());
    EXPECT_TRUE(noUV->texCoords.empty());
    EXPECT_TRUE(noUV->faceCameras().empty());

    Mesh empty;
    empty.append(*makeQuadStrip(), kIdentity, 0);
    EXPECT_TRUE(empty.hasUV());
    EXPECT_FALSE(empty.hasFaceCameras()); // this mesh had none
}

TEST(MeshNormals, UnitNormalsAndIsolatedVertices)
{
    auto m = makeQuadStrip();
    m->vertices.push_back({5, 5, 5, 0});
    std::vector<vector3<float>> n;
    m->computeVertexNormals(n);
    ASSERT_EQ(n.size(), 7u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(n[i], (vector3<float>{0, 0, 1})) << i;
    EXPECT_EQ(n[6], (vector3<float>{0, 0, 1}));
    m->faces.push_back({{0, 1, 99}}); // skipped
    m->computeVertexNormals(n);
    EXPECT_EQ(n[0], (vector3<float>{0, 0, 1}));

    auto cube = makeCube();
    cube->computeVertexNormals(n);
    const float c = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(n[7].x, c, 1e-6);
    EXPECT_NEAR(n[0].x, -c, 1e-6);
}

TEST(MeshNormals, SameForAnyThreadCount)
{
    Mesh m;
    const int grid = 300;
    for (int y = 0; y < grid; ++y)
        for (int x = 0; x < grid; ++x)
            m.vertices.push_back({float(x), float(y), float(std::sin(x * 0.1) * std::cos(y * 0.07)), 0});
    for (uint32_t y = 0; y + 1 < grid; ++y)
        for (uint32_t x = 0; x + 1 < grid; ++x) {
            const uint32_t i = y * grid + x;
            m.faces.push_back({{i, i + 1, i + grid}});
            m.faces.push_back({{i + 1, i + grid + 1, i + grid}});
        }
    std::vector<vector3<float>> a, b;
    m.computeVertexNormals(a);
    {
        ThreadParallelismScope serial(false);
        m.computeVertexNormals(b);
    }
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])), 0);
}

TEST(MeshRemoveFaces, DropsUnusedVerticesCoordsAndCameras)
{
    auto m = makeQuadStrip();
    m->vertices.push_back({9, 9, 9, 0}); // used by no face
    m->colors().resize(7);
    m->removeFaces({0, 0, 0, 0});
    EXPECT_EQ(m->vertices.size(), 6u);
    EXPECT_EQ(m->colors().size(), 6u);

    m->removeFaces({0, 0, 1, 1}); // the second quad goes
    EXPECT_EQ(m->faces.size(), 2u);
    EXPECT_EQ(m->vertices.size(), 4u);
    EXPECT_EQ(m->colors().size(), 4u);
    EXPECT_EQ(m->colors().bytes[9], 30);
    EXPECT_EQ(m->texCoords.size(), 4u);
    EXPECT_EQ(m->texFaces.size(), 2u);
    EXPECT_EQ(m->faceCameras(), (std::vector<uint32_t>{3, 3}));

    auto n = makeQuadStrip();
    n->removeFaces({1, 1, 0, 0}); // the first quad goes: renumbered
    EXPECT_EQ(n->faces[0], (MeshFace{{0, 2, 1}}));
    EXPECT_EQ(n->texFaces[0], (MeshTexFace{{0, 2, 1}, 1}));
    EXPECT_EQ(n->vertices[0].x, 1.0f);
}

TEST(MeshRemoveFaces, StaleMaskIsRefused)
{
    auto m = makeQuadStrip();
    EXPECT_THROW(m->removeFaces({0, 0, 1}), assertion_error);
    m->faces[1][2] = 77;
    EXPECT_THROW(m->removeFaces({0, 0, 0, 0}), assertion_error);
    EXPECT_EQ(m->faces.size(), 4u);
    EXPECT_NO_THROW(m->removeFaces({0, 1, 0, 0})); // the bad face is the one removed
}

TEST(MeshSelection, GrowAndShrink)
{
    auto m = makeQuadStrip();
    std::vector<uint8_t> sel = {1, 0, 0, 0};
    ASSERT_TRUE(m->growFaceSelection(sel, 1));
    EXPECT_EQ(sel, (std::vector<uint8_t>{1, 1, 1, 0})); // face 2 shares vertex 2
    ASSERT_TRUE(m->shrinkFaceSelection(sel, 1));
    EXPECT_EQ(sel, (std::vector<uint8_t>{1, 0, 0, 0})); // faces touching face 3's vertices go
    std::vector<uint8_t> none;
    EXPECT_FALSE(Mesh().growFaceSelection(none, 1));
    std::vector<uint8_t> same = sel;
    EXPECT_TRUE(m->growFaceSelection(same, 0));
    EXPECT_EQ(same, sel);
    std::vector<uint8_t> stale = {1};
    EXPECT_THROW(m->growFaceSelection(stale, 1), assertion_error);
}

TEST(MeshExtract, Faces)
{
    auto m = makeQuadStrip();
    auto e = m->extractFaces({2, 0, 2});
    ASSERT_EQ(e->faces.size(), 3u);
    EXPECT_EQ(e->faces[0], e->faces[2]);
    EXPECT_EQ(e->vertices.size(), 5u); // vertices 0, 1, 2, 3, 4
    EXPECT_EQ(e->colors().size(), 5u);
    EXPECT_FALSE(e->hasUV());
    EXPECT_FALSE(e->hasVertexConfidence());
    EXPECT_EQ(e->vertices[4].confidence, m->vertices[4].confidence);
    EXPECT_THROW(m->extractFaces({0, 4}), assertion_error);
}

TEST(MeshExtract, Page)
{
    auto m = makeQuadStrip();
    auto p = m->extractPage(1);
    EXPECT_EQ(p->faces.size(), 2u);
    EXPECT_EQ(p->vertices.size(), 4u);
    EXPECT_EQ(p->texCoords.size(), 4u);
    EXPECT_EQ(p->texFaces[0].page, 0);
    EXPECT_EQ(p->texFaces[1], (MeshTexFace{{1, 2, 3}, 0}));
    EXPECT_EQ(p->colors().size(), 4u);

    auto q = makeQuadStrip();
    q->texFaces.resize(3); // only the first 3 faces are looked at
    EXPECT_EQ(q->extractPage(1)->faces.size(), 1u);
}

TEST(MeshExtract, RegionCropsToTheBox)
{
    auto m = makeQuadStrip();
    const OrientedBox box{matrix3x3<double>::identity(), {0.5, 0.5, 0}, {1.0, 2, 2}};
    auto r = m->extractRegion(box, 0);
    EXPECT_FALSE(r->hasUV());
    const bbox3<float> b = r->boundingBox();
    EXPECT_EQ(b.min, (vector3<float>{0, 0, 0}));
    EXPECT_EQ(b.max, (vector3<float>{1, 1, 0}));
    // Faces touching the box at x = 1 are taken and cut there: with
    // threshold 0 the touching corners are kept and slivers remain, with a
    // small threshold they lie in the band and the faces go.
    EXPECT_EQ(r->faces.size(), 5u);
    EXPECT_EQ(m->extractRegion(box, 0.01)->faces.size(), 2u);
}
