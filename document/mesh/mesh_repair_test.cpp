#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "base/geom/oriented_box.h"
#include "document/mesh/mesh.h"
#include "document/mesh/testing/mesh_fixtures.h"

using namespace omb;
using omb::testing::makeQuadStrip;

namespace {

std::string repairOutput(Mesh& m)
{
    ::testing::internal::CaptureStdout();
    m.repair();
    return ::testing::internal::GetCapturedStdout();
}

// Every other operation accepts the mesh and keeps it consistent.
void expectUsable(const Mesh& repaired)
{
    auto m = repaired.clone();
    std::vector<vector3<float>> normals;
    m->computeVertexNormals(normals);
    EXPECT_EQ(normals.size(), m->vertices.size());
    EXPECT_LE(m->texturePageCount(), uint32_t(Mesh::kTexturePageLimit));
    std::vector<uint32_t> all;
    for (uint32_t f = 0; f < m->faces.size(); ++f) all.push_back(f);
    EXPECT_NO_THROW(m->extractFaces(all));
    if (m->hasUV()) {
        EXPECT_NO_THROW(m->extractPage(0));
    }
    std::vector<uint8_t> sel(m->faces.size(), 0);
    if (!sel.empty()) sel[0] = 1;
    m->growFaceSelection(sel, 1);
    m->shrinkFaceSelection(sel, 1);
    m->append(*repaired.clone(), matrix4x4<float>::identity(), m->texturePageCount());
    m->cropToRegion(OrientedBox{matrix3x3<double>::identity(), {0.5, 0.5, 0}, {1.5, 3, 3}}, 0.0, false);
    m->cropToRegion(OrientedBox{matrix3x3<double>::identity(), {0.2, 0.2, 0}, {0.3, 0.3, 3}}, 0.0, true);
    std::vector<uint8_t> mask(m->faces.size(), 0);
    for (size_t f = 0; f < mask.size(); f += 2) mask[f] = 1;
    EXPECT_NO_THROW(m->removeFaces(mask));
    for (const MeshFace& f : m->faces)
        for (int k = 0; k < 3; ++k) EXPECT_LT(f[k], m->vertices.size());
    if (m->hasUV()) {
        for (const MeshTexFace& t : m->texFaces)
            for (int k = 0; k < 3; ++k) EXPECT_LT(t[k], m->texCoords.size());
    }
    ::testing::internal::CaptureStdout();
    m->repair(); // nothing left to fix
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

struct BrokenCase {
    const char* name;
    std::function<void(Mesh&)> damage;
    std::string expected;
    std::function<void(const Mesh&)> check;
};

} // namespace

TEST(MeshRepair, ConsistentMeshStaysBitIdentical)
{
    auto m = makeQuadStrip();
    const auto before = m->clone();
    EXPECT_EQ(repairOutput(*m), "");
    EXPECT_EQ(m->vertices, before->vertices);
    EXPECT_EQ(m->faces, before->faces);
    EXPECT_EQ(m->texFaces, before->texFaces);
    EXPECT_EQ(m->texCoords, before->texCoords);
    EXPECT_EQ(m->faceCameras(), before->faceCameras());
    EXPECT_EQ(m->colors(), before->colors());
}

TEST(MeshRepair, TableOfBrokenMeshes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<BrokenCase> cases = {
        {"no texture coordinates", [](Mesh& m) { m.texCoords.clear(); }, "",
         [](const Mesh& m) { EXPECT_TRUE(m.texFaces.empty()); }},
        {"texture face count", [](Mesh& m) { m.texFaces.pop_back(); }, "Warning: UV faces count mismatch fixed\n",
         [](const Mesh& m) {
             EXPECT_TRUE(m.texFaces.empty());
             EXPECT_TRUE(m.texCoords.empty());
         }},
        {"camera count", [](Mesh& m) { m.faceCameras().pop_back(); },
         "Warning: Assigned cameras count mismatch fixed\n",
         [](const Mesh& m) { EXPECT_TRUE(m.faceCameras().empty()); }},
        {"vertex indices", [](Mesh& m) { m.faces[1] = {{0, 7, 9}}; }, "Warning: 2 invalid vertex indices fixed\n",
         [](const Mesh& m) { EXPECT_EQ(m.faces[1], (MeshFace{{0, 0, 0}})); }},
        {"coordinates",
         [inf](Mesh& m) { m.vertices[2] = {1, inf, std::nanf(""), 0.5f}; },
         "Warning: 1 vertices with invalid (NaN) coordinates fixed\n",
         [](const Mesh& m) { EXPECT_EQ(m.vertices[2], (MeshVertex{0, 0, 0, 0.5f})); }},
        {"uv indices", [](Mesh& m) { m.texFaces[3][2] = 8; }, "Warning: 1 invalid uv indices fixed\n",
         [](const Mesh& m) { EXPECT_EQ(m.texFaces[3][2], 0u); }},
        {"no vertices",
         [](Mesh& m) {
             m.vertices.clear();
             m.colors().bytes.clear();
         },
         "Warning: UV faces count mismatch fixed\nWarning: Assigned cameras count mismatch fixed\n",
         [](const Mesh& m) {
             EXPECT_TRUE(m.faces.empty());
             EXPECT_TRUE(m.texFaces.empty());
         }},
        {"page numbers",
         [](Mesh& m) {
             m.texFaces[0].page = 2147483647;
             m.texFaces[1].page = -3;
         },
         "Warning: 2 invalid texture page indices fixed\n",
         [](const Mesh& m) {
             EXPECT_EQ(m.texFaces[0].page, 0);
             EXPECT_EQ(m.texFaces[1].page, 0);
             EXPECT_EQ(m.texturePageCount(), 2u);
         }},
        {"camera values", [](Mesh& m) { m.faceCameras()[2] = 0xFFFFFFFFu; }, "Warning: 1 invalid camera indices fixed\n",
         [](const Mesh& m) { EXPECT_EQ(m.faceCameras()[2], 0u); }},
        {"several at once",
         [](Mesh& m) {
             m.faces[0][0] = 100;
             m.vertices[5].x = std::nanf("");
             m.faceCameras().push_back(1);
         },
         "Warning: Assigned cameras count mismatch fixed\n"
         "Warning: 1 invalid vertex indices fixed\n"
         "Warning: 1 vertices with invalid (NaN) coordinates fixed\n",
         [](const Mesh&) {}},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = makeQuadStrip();
        c.damage(*m);
        EXPECT_EQ(repairOutput(*m), c.expected);
        c.check(*m);
        expectUsable(*m);
    }
}

TEST(MeshRepair, FacesWithoutVerticesLoseTextureData)
{
    Mesh m;
    m.faces = {{{0, 1, 2}}, {{1, 2, 3}}};
    m.texCoords = {{0, 0}};
    m.texFaces = {{{0, 0, 0}, 0}, {{0, 0, 0}, 0}};
    EXPECT_EQ(repairOutput(m), "Warning: UV faces count mismatch fixed\n");
    EXPECT_TRUE(m.faces.empty());
    EXPECT_TRUE(m.texCoords.empty());
}
