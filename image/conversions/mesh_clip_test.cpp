#include "image/conversions/mesh_clip.h"

#include <gtest/gtest.h>

#include <array>

using namespace omb;

namespace {

// The least mesh clipMesh works on; removeFaces drops marked faces (and their
// texture faces and cameras) but keeps every vertex, so indices stay readable.
struct TinyMesh {
    struct Vertex {
        float x = 0, y = 0, z = 0, confidence = 0;
    };
    using Face = std::array<uint32_t, 3>;
    struct TexFace {
        uint32_t t[3];
        int32_t page;
        uint32_t& operator[](int k) { return t[k]; }
        uint32_t operator[](int k) const { return t[k]; }
    };
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    struct Coord {
        float x, y;
    };
    std::vector<Coord> texCoords;
    std::vector<TexFace> texFaces;
    std::vector<uint32_t> cameras;
    ColorArray colours;
    int removeCalls = 0;

    std::vector<uint32_t>& faceCameras() { return cameras; }
    ColorArray& colors() { return colours; }
    void removeFaces(const std::vector<uint8_t>& mask)
    {
        ++removeCalls;
        std::vector<Face> kept;
        std::vector<TexFace> keptTex;
        std::vector<uint32_t> keptCams;
        for (size_t f = 0; f < faces.size(); ++f) {
            if (mask[f]) continue;
            kept.push_back(faces[f]);
            if (texFaces.size() == faces.size()) keptTex.push_back(texFaces[f]);
            if (cameras.size() == faces.size()) keptCams.push_back(cameras[f]);
        }
        if (texFaces.size() == faces.size()) texFaces = keptTex;
        if (cameras.size() == faces.size()) cameras = keptCams;
        faces = kept;
    }
};

// Fixed sides and a fixed crossing fraction.
struct FixedCut {
    std::vector<uint8_t> sides;
    float t = 0.5f;
    uint8_t side(uint32_t i) const { return sides[i]; }
    float crossing(uint32_t, uint32_t) const { return t; }
};

TinyMesh triangle()
{
    TinyMesh m;
    m.vertices = {{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 2, 0, 1}};
    m.faces = {{0, 1, 2}};
    m.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    m.texFaces = {{{0, 1, 2}, 3}};
    m.cameras = {9};
    m.colours.assignRgb8({{10, 0, 0}, {11, 0, 0}, {12, 0, 0}});
    return m;
}

} // namespace

TEST(MeshClip, NothingToCutLeavesTheMeshAlone)
{
    TinyMesh m;
    m.vertices = {{0, 0, 0, 0}};
    clipMesh(m, FixedCut{{VertexRemove}});
    EXPECT_EQ(m.removeCalls, 0);
}

TEST(MeshClip, OneKeptCornerGivesOneTriangle)
{
    TinyMesh m = triangle();
    clipMesh(m, FixedCut{{VertexKeep, VertexRemove, VertexRemove}});
    ASSERT_EQ(m.faces.size(), 1u);
    // (cut 0-1, cut 2-0, 0)
    EXPECT_EQ(m.faces[0], (TinyMesh::Face{3, 4, 0}));
    EXPECT_EQ(m.vertices[3].x, 1.0f);
    EXPECT_EQ(m.vertices[3].confidence, 0.0f);
    EXPECT_EQ(m.texFaces[0].page, 3);
    EXPECT_EQ(m.texCoords[m.texFaces[0][0]].x, 0.5f);
    // uint8 colours 10 and 11 at t = 0.5 truncate to 10.
    EXPECT_EQ(m.colours.bytes[9], 10);
}

TEST(MeshClip, TwoKeptCornersGiveTwoTriangles)
{
    TinyMesh m = triangle();
    clipMesh(m, FixedCut{{VertexKeep, VertexKeep, VertexRemove}});
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.faces[0], (TinyMesh::Face{1, 3, 4}));
    EXPECT_EQ(m.faces[1], (TinyMesh::Face{1, 4, 0}));
    ASSERT_EQ(m.texFaces.size(), 2u);
    EXPECT_EQ(m.texFaces[1].page, 3);
    EXPECT_EQ(m.cameras, (std::vector<uint32_t>{9, 9}));
}

TEST(MeshClip, BandCorners)
{
    const std::vector<std::pair<std::vector<uint8_t>, size_t>> cases = {
        {{VertexKeep, VertexBand, VertexBand}, 1},
        {{VertexRemove, VertexBand, VertexBand}, 0},
        {{VertexBand, VertexBand, VertexBand}, 0},
    };
    for (const auto& [sides, faces] : cases) {
        TinyMesh m = triangle();
        clipMesh(m, FixedCut{sides});
        EXPECT_EQ(m.faces.size(), faces);
        EXPECT_EQ(m.vertices.size(), 3u);
    }
    TinyMesh m = triangle();
    clipMesh(m, FixedCut{{VertexKeep, VertexRemove, VertexBand}});
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_EQ(m.vertices.size(), 4u); // one cut vertex, through the band corner
    EXPECT_EQ(m.faces[0], (TinyMesh::Face{3, 2, 0}));
}

TEST(MeshClip, SharedEdgesShareTheNewVertexUnlessOnASeam)
{
    TinyMesh m;
    m.vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};
    m.faces = {{0, 1, 2}, {1, 3, 2}};
    m.texCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}};
    m.texFaces = {{{0, 1, 2}, 0}, {{1, 3, 2}, 0}};
    const FixedCut cut{{VertexKeep, VertexKeep, VertexRemove, VertexRemove}};
    TinyMesh shared = m;
    clipMesh(shared, cut);
    EXPECT_EQ(shared.vertices.size(), 4u + 3u); // on 2-0, 1-3 and the shared 1-2
    TinyMesh seam = m;
    seam.texFaces[1][2] = 4; // the shared edge 1-2 has other coordinates in face 1
    clipMesh(seam, cut);
    EXPECT_EQ(seam.vertices.size(), shared.vertices.size() + 1);
}

TEST(MeshClip, ColoursOnlyWhenOnePerVertex)
{
    TinyMesh m = triangle();
    m.colours.resize(2);
    clipMesh(m, FixedCut{{VertexKeep, VertexRemove, VertexRemove}});
    EXPECT_EQ(m.vertices.size(), 5u);
    EXPECT_EQ(m.colours.size(), 2u);
}

TEST(MeshClip, NoTextureDataWhenCountsDiffer)
{
    TinyMesh m = triangle();
    m.texFaces.push_back(m.texFaces[0]);
    clipMesh(m, FixedCut{{VertexKeep, VertexRemove, VertexRemove}});
    EXPECT_EQ(m.texCoords.size(), 3u);
    EXPECT_EQ(m.texFaces.size(), 2u);
}
