#include "formats/model/model_writer.h"

#include <gtest/gtest.h>

#include "document/testing/temp_folder.h"
#include "formats/model/model_writer_ply.h"
#include "formats/testing/model_fixtures.h"

namespace omb {
namespace {

TEST(ModelWriter, TextureFileNames)
{
    ModelWriter w;
    EXPECT_EQ(w.textureFileName("model.obj", 0, Model::DiffuseMap), "");
    w.textureFormat = ImageFormatJPEG;
    struct Case {
        const char* path;
        uint64_t page;
        int type;
        const char* expected;
    } cases[] = {
        {"model.obj", 0, Model::DiffuseMap, "model.jpg"},
        {"model.obj", 3, Model::DiffuseMap, "model3.jpg"},
        {"model.obj", 1, Model::NormalMap, "model_normal1.jpg"},
        {"model.obj", 0, Model::OcclusionMap, "model_occlusion.jpg"},
        {"model.obj", 0, Model::DisplacementMap, "model_displacement.jpg"},
        {"out/model", 7, Model::DiffuseMap, "out/model7.jpg"},
        {"my.project/model", 0, Model::DiffuseMap, "my.project/model.jpg"},  // a dotted folder is no extension
        {"C:\\v1.2\\scan", 2, Model::DiffuseMap, "C:\\v1.2\\scan2.jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(w.textureFileName(c.path, c.page, c.type), c.expected) << c.path;
    w.pageSeparator = "_";
    EXPECT_EQ(w.textureFileName("model.obj", 3, 0), "model_3.jpg");
    w.saveUdim = true;
    EXPECT_EQ(w.textureFileName("model.obj", 0, 0), "model.1001.jpg");
    EXPECT_EQ(w.textureFileName("model.obj", 7, 0), "model.1008.jpg");
}

TEST(ModelWriter, UdimTilesAndPolygonFans)
{
    EXPECT_EQ(ModelWriter::udimTile(0), std::make_pair(0, 0));
    EXPECT_EQ(ModelWriter::udimTile(9), std::make_pair(9, 0));
    EXPECT_EQ(ModelWriter::udimTile(10), std::make_pair(0, 1));
    EXPECT_EQ(ModelWriter::udimTile(23), std::make_pair(3, 2));
    EXPECT_EQ(ModelWriter::udimTile(-4), std::make_pair(0, 0));

    Model model;
    Mesh& m = *model.mesh();
    m.vertices.resize(4);
    m.faces = {{{0, 1, 2}}, {{0, 2, 3}}};
    EXPECT_TRUE(ModelWriter::canWritePolygons(model, 4));
    EXPECT_TRUE(ModelWriter::canWritePolygons(model, 3));
    EXPECT_FALSE(ModelWriter::canWritePolygons(model, 2));
    m.texCoords.resize(4);
    m.texFaces = {{{0, 1, 2}, 0}, {{0, 2, 3}, 1}};  // pages differ
    EXPECT_FALSE(ModelWriter::canWritePolygons(model, 4));
    m.texFaces.clear();
    m.faces = {{{0, 1, 2}}, {{2, 3, 0}}};
    EXPECT_FALSE(ModelWriter::canWritePolygons(model, 4));
    m.faces.push_back({{0, 1, 2}});
    EXPECT_FALSE(ModelWriter::canWritePolygons(model, 4));
    m.faces.clear();
    EXPECT_FALSE(ModelWriter::canWritePolygons(model, 4));
}

TEST(ModelWriter, TexturePagesGoToEveryTarget)
{
    testing::TempFolder dir;
    auto model = testing::makeCube(1);
    model->setTextureImage(0, testing::makePage(ImageFormatPNG, 0), Model::DiffuseMap);
    model->setTextureImage(3, testing::makePage(ImageFormatPNG, 3, 8, 8, 4), Model::DiffuseMap);
    model->setTextureImage(0, testing::makePage(ImageFormatPNG, 5), Model::OcclusionMap);
    ModelWriterPLY w;  // diffuse pages only
    w.textureFormat = ImageFormatPNG;

    FileMap files;
    ASSERT_TRUE(w.writeTextures(*model, WriteTarget{&files, nullptr}, "t.ply", ProgressCallback()));
    EXPECT_EQ(files.size(), 2u);
    // Page 0 is already PNG: stored unchanged? Only with alpha kept; without, re-encoded.
    const any_image page3 = decodeImageBlob(blobFromString(files.at("t3.png")));
    EXPECT_EQ(page3.channels(), 3u);  // alpha dropped
    // A page already in the format and without alpha is stored unchanged.
    EXPECT_EQ(files.at("t.png"), blobToString(model->textureImage(0, Model::DiffuseMap)));
    EXPECT_FALSE(w.writeTextures(*model, WriteTarget{&files, nullptr}, "t.ply", ProgressCallback()));

    w.saveAlpha = true;
    ASSERT_TRUE(w.writeTextures(*model, WriteTarget{}, dir / "t.ply", ProgressCallback()));
    EXPECT_EQ(omb::utf8::readTextFile(dir / "t3.png"), blobToString(model->textureImage(3, Model::DiffuseMap)));
    EXPECT_FALSE(std::filesystem::exists(dir / "t_occlusion.png"));

    // A model with only an occlusion map writes nothing and succeeds.
    Model occlusionOnly;
    occlusionOnly.setTextureImage(0, testing::makePage(ImageFormatPNG, 5), Model::OcclusionMap);
    FileMap none;
    EXPECT_TRUE(w.writeTextures(occlusionOnly, WriteTarget{&none, nullptr}, "o.ply", ProgressCallback()));
    EXPECT_TRUE(none.empty());

    // Pages in JPEG when asked; an empty page fails.
    w.textureFormat = ImageFormatJPEG;
    FileMap jpegs;
    ASSERT_TRUE(w.writeTextures(*model, WriteTarget{&jpegs, nullptr}, "j.ply", ProgressCallback()));
    EXPECT_EQ(detectImageFormatOfBlob(blobFromString(jpegs.at("j.jpg"))), ImageFormatJPEG);
    EXPECT_FALSE(w.writeTexturePage(*model, 0, 1, WriteTarget{&jpegs, nullptr}, "x.jpg"));
    EXPECT_FALSE(w.writeTexturePage(*model, 0, 0, WriteTarget{&jpegs, nullptr}, "x.unknown"));
}

TEST(ModelWriter, BaseWritesNothing)
{
    ModelWriter w;
    FileMap files;
    EXPECT_EQ(w.supportedFeatures(), 0);
    EXPECT_FALSE(w.writeToMemory(*testing::makeCube(), &files, "x", ProgressCallback()));
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(addMemoryFile(files, "a", "1"));
    EXPECT_FALSE(addMemoryFile(files, "a", "2"));
    EXPECT_EQ(files["a"], "1");
}

} // namespace
} // namespace omb
