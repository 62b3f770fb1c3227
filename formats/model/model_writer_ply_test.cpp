#include "formats/model/model_writer_ply.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/io/zip_reader.h"
#include "base/io/zip_writer.h"
#include "document/mesh/mesh.h"
#include "document/testing/temp_folder.h"
#include "formats/model/model_reader_ply.h"
#include "formats/testing/model_fixtures.h"
#include "base/testing/outside_tools.h"

namespace omb {
namespace {

using testing::TempFolder;

std::string header(const std::string& text)
{
    return text.substr(0, text.find("end_header\n") + 11);
}

std::string written(ModelWriterPLY& writer, const Model& model, const std::string& path = "m.ply")
{
    std::ostringstream out;
    EXPECT_TRUE(writer.writeMesh(model, out, path, ProgressCallback()));
    return out.str();
}

TEST(ModelWriterPLY, HeaderFollowsTheOptionsAndTheModel)
{
    ModelWriterPLY w;
    EXPECT_EQ(w.supportedFeatures(), 1767);
    const auto one = testing::makeCube(1);
    EXPECT_EQ(header(written(w, *one)), "ply\nformat binary_little_endian 1.0\nelement vertex 8\n"
                                        "property float x\nproperty float y\nproperty float z\n"
                                        "element face 12\nproperty list uchar int vertex_indices\n"
                                        "property list uchar float texcoord\nend_header\n");
    const auto two = testing::makeCube(2, true);
    two->setTextureImage(0, testing::makePage(ImageFormatPNG, 0), Model::DiffuseMap);
    two->setTextureImage(2, testing::makePage(ImageFormatPNG, 2), Model::DiffuseMap);
    w.binary = false;
    w.saveNormals = true;
    w.textureFormat = ImageFormatJPEG;
    EXPECT_EQ(header(written(w, *two, "out/scan.v2.ply")),
              "ply\nformat ascii 1.0\ncomment TextureFile scan.v2.jpg\ncomment TextureFile\n"
              "comment TextureFile scan.v22.jpg\nelement vertex 8\n"
              "property double x\nproperty double y\nproperty double z\n"
              "property double nx\nproperty double ny\nproperty double nz\n"
              "property uchar red\nproperty uchar green\nproperty uchar blue\n"
              "element face 12\nproperty list uchar int vertex_indices\n"
              "property list uchar float texcoord\nproperty int texnumber\nend_header\n");
}

TEST(ModelWriterPLY, AsciiLinesAndUdimShift)
{
    Model model;
    Mesh& m = *model.mesh();
    m.vertices = {{0, 0, 0, 0}, {1.5, 0, 0, 0}, {0, 1, 0, 0}};
    m.faces = {{{0, 1, 2}}};
    m.faceCameras() = {5};
    ModelWriterPLY w;
    w.binary = false;
    w.saveFaceCameras = true;
    w.precision = 2;
    std::string text = written(w, model);
    EXPECT_EQ(text.substr(text.find("end_header\n") + 11), "0.00 0.00 0.00\n1.50 0.00 0.00\n0.00 1.00 0.00\n3 0 1 2 5\n");

    m.faceCameras().clear();
    m.texCoords = {{0.25f, 0.5f}};
    m.texFaces = {{{0, 0, 0}, 12}};
    w.saveUdim = true;
    text = written(w, model);
    EXPECT_NE(text.find("3 0 1 2 6 2.250000 1.500000 2.250000 1.500000 2.250000 1.500000 12\n"), std::string::npos)
        << text;
}

TEST(ModelWriterPLY, RgbaColoursAndTheirEightBitForm)
{
    auto model = testing::makeCube(1, true, false);
    ColorArray rgba;
    rgba.create(8, ChannelLayout::fromPreset(ChannelLayout::PresetRGBA), DataType8u);
    model->mesh()->colors() = rgba;
    ModelWriterPLY w;
    EXPECT_NE(header(written(w, *model)).find("property uchar red\nproperty uchar green\nproperty uchar blue\n"
                                              "property uchar color\nelement face"),
              std::string::npos);
    w.colorsRgb8bit = true;
    EXPECT_NE(header(written(w, *model)).find("property uchar blue\nelement face"), std::string::npos);
    ColorArray wide;
    wide.create(8, ChannelLayout::fromPreset(ChannelLayout::PresetRGB), DataType64u);
    model->mesh()->colors() = wide;
    w.colorsRgb8bit = false;
    std::ostringstream out;
    EXPECT_THROW(w.writeMesh(*model, out, "m.ply", ProgressCallback()), std::runtime_error);
}

TEST(ModelWriterPLY, EmptyMeshAndMissingMesh)
{
    Model model;
    ModelWriterPLY w;
    EXPECT_EQ(written(w, model), "ply\nformat binary_little_endian 1.0\nelement vertex 0\nproperty float x\n"
                                 "property float y\nproperty float z\nelement face 0\n"
                                 "property list uchar int vertex_indices\nend_header\n");
    model.setMesh(nullptr);
    std::ostringstream out;
    EXPECT_THROW(w.writeMesh(model, out, "m.ply", ProgressCallback()), std::runtime_error);
}

TEST(ModelWriterPLY, TargetsAndRoundTrip)
{
    TempFolder dir;
    auto model = testing::makeCube(2, true);
    model->mesh()->faceCameras() = std::vector<uint32_t>(12, 3);
    ModelWriterPLY w;
    w.saveFaceCameras = true;

    // In-memory map: a second write under the same name fails and keeps the first.
    FileMap files;
    ASSERT_TRUE(w.writeToMemory(*model, &files, "a.ply", ProgressCallback()));
    const std::string first = files["a.ply"];
    EXPECT_FALSE(w.writeToMemory(testing::makeCube(1).operator*(), &files, "a.ply", ProgressCallback()));
    EXPECT_EQ(files["a.ply"], first);

    // Archive entry, read back through the archive.
    {
        ZipWriter zip;
        zip.create(dir / "m.zip");
        ASSERT_TRUE(w.writeEntry(*model, &zip, "sub/mesh.ply", ProgressCallback()));
        zip.close();
    }
    ZipReader zip;
    zip.open(dir / "m.zip");
    Model back;
    ASSERT_TRUE(ModelReaderPLY().readEntry(back, zip, "sub/mesh.ply", ProgressCallback()));
    const Mesh& m = *back.mesh();
    EXPECT_EQ(m.vertices, model->mesh()->vertices);
    EXPECT_EQ(m.faces, model->mesh()->faces);
    EXPECT_EQ(m.faceCameras(), model->mesh()->faceCameras());
    EXPECT_EQ(m.colorsRGB8(), model->mesh()->colorsRGB8());
    ASSERT_TRUE(m.hasUV());
    for (size_t f = 0; f < 12; ++f) {
        EXPECT_EQ(m.texFaces[f].page, model->mesh()->texFaces[f].page);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(m.texCoords[m.texFaces[f].t[k]], model->mesh()->texCoords[model->mesh()->texFaces[f].t[k]]);
    }
}

// assimp reads what we write, in both encodings, with our counts.
TEST(ModelWriterPLY, AssimpReadsOurFiles)
{
    if (!testing::haveProgram("assimp")) OMB_SKIP_OR_FAIL("assimp (assimp-utils) is not installed");
    TempFolder dir;
    auto model = testing::makeCube(1, true);
    for (bool binary : {true, false}) {
        ModelWriterPLY w;
        w.binary = binary;
        const std::string path = dir / (binary ? "b.ply" : "a.ply");
        ASSERT_TRUE(w.writeFile(*model, path, ProgressCallback()));
        std::string info;
        ASSERT_EQ(testing::runCommand("assimp info '" + path + "'", info), 0) << info;
        EXPECT_EQ(testing::assimpCount(info, "Faces"), 12) << info;
        EXPECT_EQ(testing::assimpCount(info, "Vertices"), 8) << info;
    }
}

// PLY files written by assimp read with assimp's counts.
TEST(ModelWriterPLY, WeReadAssimpFiles)
{
    if (!testing::haveProgram("assimp")) OMB_SKIP_OR_FAIL("assimp (assimp-utils) is not installed");
    TempFolder dir;
    std::ofstream(dir / "q.obj") << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                    "f 1/1 2/2 3/3 4/4\nf 1/1 2/2 5/3\n";
    for (const char* format : {"ply", "plyb"}) {
        const std::string out = dir / (std::string(format) + ".ply");
        std::string log;
        ASSERT_EQ(testing::runCommand("assimp export '" + (dir / "q.obj") + "' '" + out + "' -f" + format, log), 0)
            << log;
        std::string info;
        ASSERT_EQ(testing::runCommand("assimp info '" + out + "'", info), 0) << info;
        Model model;
        ASSERT_TRUE(ModelReaderPLY().read(model, out, ProgressCallback())) << format;
        EXPECT_EQ(long(model.mesh()->faces.size()), testing::assimpCount(info, "Faces")) << format;
        EXPECT_EQ(long(model.mesh()->vertices.size()), testing::assimpCount(info, "Vertices")) << format;
        EXPECT_TRUE(model.mesh()->hasUV()) << format;
    }
}

} // namespace
} // namespace omb
