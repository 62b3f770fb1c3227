#include "formats/model/model_writer_obj.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/io/zip_reader.h"
#include "base/io/zip_writer.h"
#include "document/mesh/mesh.h"
#include "document/testing/temp_folder.h"
#include "formats/model/model_reader_obj.h"
#include "formats/model/texture_loading.h"
#include <sstream>
#include "formats/testing/model_fixtures.h"
#include "base/testing/outside_tools.h"

namespace omb {
namespace {

using testing::TempFolder;

FileMap writeToMap(ModelWriterOBJ& w, const Model& model, const std::string& path = "m.obj")
{
    FileMap files;
    EXPECT_TRUE(w.writeToMemory(model, &files, path, ProgressCallback()));
    return files;
}

TEST(ModelWriterOBJ, UntexturedModel)
{
    Model model;
    Mesh& m = *model.mesh();
    m.vertices = {{1.5f, -2, 0.25f, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}};
    m.faces = {{{0, 1, 2}}};
    m.setColorsRGB8({{255, 128, 0}, {0, 0, 0}, {1, 2, 3}});
    ModelWriterOBJ w;
    EXPECT_EQ(w.supportedFeatures(), 7013);
    FileMap files = writeToMap(w, model);
    EXPECT_EQ(files.at("m.obj"), "# \nmtllib m.mtl\nusemtl Solid\n"
                                 "v 1.500000 -2.000000 0.250000 1.000000 0.501961 0.000000\n"
                                 "v 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
                                 "v 0.000000 1.000000 0.000000 0.003922 0.007843 0.011765\n"
                                 "f 1 2 3\n");
    EXPECT_EQ(files.at("m.mtl"), "newmtl Solid\nKa 1.0 1.0 1.0\nKd 1.0 1.0 1.0\nKs 0.0 0.0 0.0\nd 1.0\nNs 0.0\n"
                                 "illum 0\n\n");
    w.precision = 3;
    w.saveNormals = true;
    w.saveColors = false;
    w.comment = "a\nb";
    files = writeToMap(w, model);
    EXPECT_EQ(files.at("m.obj"), "# a\n# b\nmtllib m.mtl\nusemtl Solid\nv 1.500 -2.000 0.250\nv 0.000 0.000 0.000\n"
                                 "v 0.000 1.000 0.000\nvn 0.164399 0.000000 -0.986394\nvn 0.164399 0.000000 -0.986394\n"
                                 "vn 0.164399 0.000000 -0.986394\nf 1//1 2//2 3//3\n");
}

TEST(ModelWriterOBJ, PagesMaterialsAndTextureFiles)
{
    auto model = testing::makeCube(3);
    model->setTextureImage(0, testing::makePage(ImageFormatJPEG, 0), Model::DiffuseMap);
    model->setTextureImage(2, testing::makePage(ImageFormatJPEG, 2), Model::DiffuseMap);
    model->setTextureImage(1, testing::makePage(ImageFormatJPEG, 5), Model::NormalMap);
    ModelWriterOBJ w;
    w.textureFormat = ImageFormatJPEG;
    FileMap files = writeToMap(w, *model, "my scan.obj");
    const std::string obj = files.at("my scan.obj");
    EXPECT_NE(obj.find("mtllib \"my scan.mtl\"\n"), std::string::npos);
    EXPECT_NE(obj.find("usemtl my_scan\nf 1/1 3/2 2/3\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("usemtl Solid\nf 1/4 4/5 3/6\n"), std::string::npos) << obj;  // page 1 has no diffuse image
    EXPECT_NE(obj.find("usemtl my_scan2\n"), std::string::npos);
    const std::string mtl = files.at("my scan.mtl");
    EXPECT_NE(mtl.find("newmtl my_scan\n"), std::string::npos);
    EXPECT_NE(mtl.find("map_Kd \"my scan.jpg\"\n"), std::string::npos);
    EXPECT_NE(mtl.find("newmtl my_scan1\nKa 1.0 1.0 1.0\nKd 1.0 1.0 1.0\nKs 0.0 0.0 0.0\nd 1.0\nNs 0.0\nillum 0\n"
                       "map_Bump \"my scan_normal1.jpg\"\n\n"),
              std::string::npos)
        << mtl;
    EXPECT_EQ(files.count("my scan.jpg") + files.count("my scan2.jpg") + files.count("my scan_normal1.jpg"), 3u);
    // Stored JPEG pages are written byte for byte.
    EXPECT_EQ(files.at("my scan2.jpg"), blobToString(model->textureImage(2, Model::DiffuseMap)));

    // A second export into the same map must fail rather than claim success.
    FileMap again = files;
    EXPECT_FALSE(w.writeToMemory(*model, &again, "my scan.obj", ProgressCallback()));
}

TEST(ModelWriterOBJ, QuadsStayQuadsUnlessTheFanBreaks)
{
    Model model;
    Mesh& m = *model.mesh();
    m.vertices.resize(6);
    m.faces = {{{0, 1, 2}}, {{0, 2, 3}}, {{1, 4, 5}}, {{1, 5, 2}}};
    model.setFaceSize(4);
    ModelWriterOBJ w;
    std::string obj = writeToMap(w, model).at("m.obj");
    EXPECT_NE(obj.find("f 1 2 3 4\nf 2 5 6 3\n"), std::string::npos) << obj;
    EXPECT_TRUE(w.polygonsKept);
    m.faces[3] = {{5, 1, 2}};
    obj = writeToMap(w, model).at("m.obj");
    EXPECT_NE(obj.find("f 1 2 3\nf 1 3 4\nf 2 5 6\nf 6 2 3\n"), std::string::npos) << obj;
    EXPECT_FALSE(w.polygonsKept);
}

TEST(ModelWriterOBJ, UdimRoundTripKeepsTilesInPlace)
{
    // Faces on tiles 0, 1 and 11 (u in [1, 2) and v in [1, 2)).
    Model model;
    Mesh& m = *model.mesh();
    m.vertices.resize(3);
    m.faces = {{{0, 1, 2}}, {{0, 1, 2}}, {{0, 1, 2}}};
    m.texCoords = {{0.1f, 0.1f}, {0.5f, 0.1f}, {0.1f, 0.5f}, {1.1f, 0.1f}, {1.5f, 0.1f}, {1.1f, 0.5f},
                   {1.1f, 1.1f}, {1.5f, 1.1f}, {1.1f, 1.5f}};
    m.texFaces = {{{0, 1, 2}, 0}, {{3, 4, 5}, 0}, {{6, 7, 8}, 0}};
    const std::vector<vector2<float>> original = m.texCoords;
    model.setTextureImage(0, testing::makePage(ImageFormatPNG, 0), Model::DiffuseMap);

    decodeUdimLayout(model);
    EXPECT_EQ(m.texFaces[0].page, 0);
    EXPECT_EQ(m.texFaces[1].page, 1);
    EXPECT_EQ(m.texFaces[2].page, 11);
    EXPECT_NEAR(m.texCoords[6].x, 0.1f, 1e-6);
    EXPECT_NEAR(m.texCoords[6].y, 0.1f, 1e-6);
    EXPECT_EQ(model.texturePages(Model::DiffuseMap), (std::set<uint64_t>{0, 1, 11}));

    ModelWriterOBJ w;
    w.saveUdim = true;
    w.textureFormat = ImageFormatPNG;
    const FileMap files = writeToMap(w, model);
    EXPECT_EQ(files.count("m.1012.png"), 1u);
    Model back;
    ModelReaderOBJ reader;
    std::istringstream in(files.at("m.obj"));
    ASSERT_TRUE(reader.parseObj(back, in, ProgressCallback()));
    for (size_t f = 0; f < 3; ++f)
        for (int k = 0; k < 3; ++k) {
            const vector2<float> a = original[3 * f + size_t(k)];
            const vector2<float> b = back.mesh()->texCoords[back.mesh()->texFaces[f].t[k]];
            EXPECT_NEAR(a.x, b.x, 1e-5);
            EXPECT_NEAR(a.y, b.y, 1e-5);
        }
}

TEST(ModelWriterOBJ, ArchiveAndDiskTargets)
{
    TempFolder dir;
    auto model = testing::makeCube(2);
    model->setTextureImage(1, testing::makePage(ImageFormatPNG, 1), Model::DiffuseMap);
    ModelWriterOBJ w;
    w.textureFormat = ImageFormatPNG;
    EXPECT_THROW(w.writeFile(*model, dir / "v1.0/scan.obj", ProgressCallback()), file_io_error);
    std::filesystem::create_directories(dir / "v1.0");
    ASSERT_TRUE(w.writeFile(*model, dir / "v1.0/scan.obj", ProgressCallback()));
    EXPECT_TRUE(std::filesystem::exists(dir / "v1.0/scan.mtl"));
    EXPECT_TRUE(std::filesystem::exists(dir / "v1.0/scan1.png"));
    {
        ZipWriter zip;
        zip.create(dir / "p.zip");
        ASSERT_TRUE(w.writeEntry(*model, &zip, "x/scan.obj", ProgressCallback()));
        zip.close();
    }
    ZipReader zip;
    zip.open(dir / "p.zip");
    EXPECT_TRUE(zip.hasFile("x/scan.mtl"));
    EXPECT_TRUE(zip.hasFile("x/scan1.png"));
    Model back;
    ASSERT_TRUE(ModelReaderOBJ().readEntry(back, zip, "x/scan.obj", ProgressCallback()));
    EXPECT_EQ(back.mesh()->faces.size(), 12u);  // grouped by page
    EXPECT_EQ(back.mesh()->texCoords.size(), 36u);
    EXPECT_EQ(back.texturePages(Model::DiffuseMap), (std::set<uint64_t>{1}));
}

// assimp reads what we write with our counts.
TEST(ModelWriterOBJ, AssimpReadsOurFiles)
{
    if (!testing::haveProgram("assimp")) OMB_SKIP_OR_FAIL("assimp (assimp-utils) is not installed");
    TempFolder dir;
    auto model = testing::makeCube(2, true);
    ModelWriterOBJ w;
    ASSERT_TRUE(w.writeFile(*model, dir / "c.obj", ProgressCallback()));
    std::string info;
    ASSERT_EQ(testing::runCommand("assimp info '" + (dir / "c.obj") + "'", info), 0) << info;
    EXPECT_EQ(testing::assimpCount(info, "Faces"), 12) << info;
    EXPECT_EQ(testing::assimpCount(info, "Vertices"), 36) << info;  // one per corner: no two share a coordinate
}

} // namespace
} // namespace omb
