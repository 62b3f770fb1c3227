#include "formats/model/texture_loading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>

#include "base/fs/path.h"
#include "document/mesh/mesh.h"
#include "document/testing/temp_folder.h"
#include "formats/testing/model_fixtures.h"

namespace omb {
namespace {

TEST(TextureLoading, ResolveReferencedPath)
{
    EXPECT_EQ(resolveReferencedPath("tex.png", "models/house.obj"), "models/tex.png");
    EXPECT_EQ(resolveReferencedPath("tex.png", "house.obj"), "tex.png");
    EXPECT_EQ(resolveReferencedPath("tex.png", ""), "tex.png");
    EXPECT_EQ(resolveReferencedPath("tex.png", "C:\\m\\house.obj"), "C:\\m\\tex.png");
    EXPECT_EQ(resolveReferencedPath("sub/../t/tex.png", "a/b/m.obj"), "a/b/t/tex.png");
    EXPECT_EQ(resolveReferencedPath("../tex.png", "a/b/m.obj"), "a/tex.png");
    EXPECT_EQ(resolveReferencedPath("sub/tex.png", "/data/m.obj"), "/data/sub/tex.png");
    EXPECT_EQ(resolveReferencedPath("/abs/./tex.png", "/data/m.obj"), "/abs/tex.png");
}

TEST(TextureLoading, LoadTextureFile)
{
    testing::TempFolder dir;
    Model model;
    const ImageBlob png = testing::makePage(ImageFormatPNG, 4);
    std::ofstream(dir / "t.png") << blobToString(png);
    std::ofstream(dir / "t.txt") << "plain text";
    loadTextureFile(model, Model::NormalMap, 5, dir / "t.png");
    EXPECT_EQ(blobToString(model.textureImage(5, Model::NormalMap)), blobToString(png));
    try {
        loadTextureFile(model, Model::DiffuseMap, 0, dir / "t.txt");
        FAIL();
    } catch (const file_io_error& e) {
        EXPECT_EQ(std::string(e.what()), "Can't load texture: " + (dir / "t.txt"));
    }
    EXPECT_THROW(loadTextureFile(model, 0, 0, dir / "none.png"), file_io_error);
    EXPECT_THROW(loadTextureFile(model, 0, 0, dir / ""), file_io_error);
    EXPECT_FALSE(model.hasTexture(Model::DiffuseMap));
}

TEST(TextureLoading, MergeDuplicateTexCoords)
{
    Mesh m;
    m.texCoords = {{0.5f, 0.5f}, {0.1f, 0.9f}, {0.5f, 0.5f}};
    m.texFaces = {{{0, 1, 2}, 3}};
    mergeDuplicateTexCoords(m);
    EXPECT_EQ(m.texCoords, (std::vector<vector2<float>>{{0.1f, 0.9f}, {0.5f, 0.5f}}));
    EXPECT_EQ(m.texFaces[0], (MeshTexFace{{1, 0, 1}, 3}));
}

// Many coordinates over a few values, signed zeros and infinities included:
// the merged list is the sorted distinct values, and every corner keeps its
// coordinate.
TEST(TextureLoading, MergeDuplicateTexCoordsAtScale)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {-inf, -2.5f, -0.0f, 0.0f, 1e-30f, 0.25f, 0.5f, 1.0f, 3e5f, inf};
    std::mt19937 random(3);
    Mesh m;
    for (uint32_t i = 0; i < 30000; ++i) {
        m.texCoords.push_back({values[random() % 10], values[random() % 10]});
        if (i % 3 == 2) m.texFaces.push_back({{i - 2, i - 1, i}, int32_t(i % 5)});
    }
    const Mesh before = m;
    mergeDuplicateTexCoords(m);
    auto less = [](const vector2<float>& a, const vector2<float>& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    for (size_t i = 1; i < m.texCoords.size(); ++i) EXPECT_TRUE(less(m.texCoords[i - 1], m.texCoords[i])) << i;
    EXPECT_EQ(m.texCoords.size(), 81u);  // nine distinct values in each coordinate (the zeros are equal)
    for (size_t f = 0; f < m.texFaces.size(); ++f) {
        EXPECT_EQ(m.texFaces[f].page, before.texFaces[f].page);
        for (int k = 0; k < 3; ++k) {
            const vector2<float>& was = before.texCoords[before.texFaces[f].t[k]];
            const vector2<float>& now = m.texCoords[m.texFaces[f].t[k]];
            EXPECT_TRUE(was.x == now.x && was.y == now.y) << f;
        }
    }
}

// NaN coordinates (from a damaged file) sort after the numbers and never
// merge; the rest merge as usual.
TEST(TextureLoading, MergeDuplicateTexCoordsWithNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Mesh m;
    m.texCoords = {{nan, 0.0f}, {0.5f, 0.5f}, {nan, 0.0f}, {0.5f, 0.5f}, {0.1f, nan}, {0.1f, 0.2f}};
    m.texFaces = {{{0, 1, 2}, 0}, {{3, 4, 5}, 0}};
    mergeDuplicateTexCoords(m);
    ASSERT_EQ(m.texCoords.size(), 5u);
    EXPECT_EQ(m.texCoords[0], (vector2<float>{0.1f, 0.2f}));
    EXPECT_TRUE(std::isnan(m.texCoords[1].y));
    EXPECT_EQ(m.texCoords[2], (vector2<float>{0.5f, 0.5f}));
    EXPECT_TRUE(std::isnan(m.texCoords[3].x) && std::isnan(m.texCoords[4].x));
    EXPECT_EQ(m.texFaces[0].t[1], 2u);
    EXPECT_EQ(m.texFaces[1].t[0], 2u);
    EXPECT_NE(m.texFaces[0].t[0], m.texFaces[0].t[2]);
    EXPECT_EQ(m.texFaces[1].t[1], 1u);
    EXPECT_EQ(m.texFaces[1].t[2], 0u);
}

TEST(TextureLoading, UdimLayout)
{
    auto faceOn = [](Mesh& m, float u, float v, int32_t page) {
        const uint32_t t = uint32_t(m.texCoords.size());
        m.texCoords.insert(m.texCoords.end(), {{u, v}, {u + 0.01f, v}, {u, v + 0.01f}});
        m.faces.push_back({{0, 0, 0}});
        m.texFaces.push_back({{t, t + 1, t + 2}, page});
    };
    {
        // Coordinates reaching exactly 1 leave the model alone.
        Model model;
        Mesh& m = *model.mesh();
        m.vertices.resize(1);
        faceOn(m, 0.99f, 0.5f, 0);
        m.texCoords[1].x = 1.0f;
        const std::vector<vector2<float>> before = m.texCoords;
        decodeUdimLayout(model);
        EXPECT_EQ(m.texCoords, before);
    }
    {
        // Two materials: page 0 on tile 1, page 1 on tile 0; a centroid at u = -0.5 is tile 0.
        Model model;
        Mesh& m = *model.mesh();
        m.vertices.resize(1);
        faceOn(m, 1.5f, 0.2f, 0);
        faceOn(m, 0.5f, 0.2f, 1);
        faceOn(m, -0.5f, 0.2f, 1);
        model.setTextureImage(0, testing::makePage(ImageFormatPNG, 0), Model::DiffuseMap);
        model.setTextureImage(1, testing::makePage(ImageFormatPNG, 1), Model::DiffuseMap);
        model.setTextureImage(4, testing::makePage(ImageFormatPNG, 9), Model::NormalMap);
        const ImageBlob old0 = model.textureImage(0, Model::DiffuseMap);
        const ImageBlob old1 = model.textureImage(1, Model::DiffuseMap);
        decodeUdimLayout(model);
        EXPECT_EQ(m.texFaces[0].page, 1);
        EXPECT_EQ(m.texFaces[1].page, 0);
        EXPECT_EQ(m.texFaces[2].page, 0);
        EXPECT_EQ(blobToString(model.textureImage(0, Model::DiffuseMap)), blobToString(old1));
        EXPECT_EQ(blobToString(model.textureImage(1, Model::DiffuseMap)), blobToString(old0));
        EXPECT_TRUE(model.hasTextureImage(4, Model::NormalMap));
        EXPECT_NEAR(m.texCoords[0].x, 0.5f, 1e-6);
    }
}

} // namespace
} // namespace omb
