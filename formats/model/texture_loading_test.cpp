#include "formats/model/texture_loading.h"

#include <gtest/gtest.h>

#include <fstream>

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
