#include "formats/model/model_reader_obj.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/io/zip_reader.h"
#include "base/io/zip_writer.h"
#include "crs/coordinate_transformer.h"
#include "document/mesh/mesh.h"
#include "document/testing/temp_folder.h"
#include "formats/model/model_format.h"
#include "formats/model/model_writer_obj.h"
#include "formats/testing/model_fixtures.h"
#include "base/testing/outside_tools.h"

namespace omb {
namespace {

using testing::TempFolder;

Model parse(const std::string& text, ModelReaderOBJ& reader)
{
    Model model;
    std::istringstream in(text);
    EXPECT_TRUE(reader.parseObj(model, in, ProgressCallback()));
    return model;
}

Model parse(const std::string& text)
{
    ModelReaderOBJ reader;
    return parse(text, reader);
}

TEST(ModelReaderOBJ, LineSplitting)
{
    EXPECT_EQ(splitObjLine("  f 1 2\t3 # comment"), (std::vector<std::string>{"f", "1", "2", "3"}));
    EXPECT_EQ(splitObjLine("map_Kd \"my # tex.png\" x"), (std::vector<std::string>{"map_Kd", "my # tex.png", "x"}));
    EXPECT_EQ(splitMtllibLine("mtllib a.mtl b.mtl"), (std::vector<std::string>{"mtllib", "a.mtl", "b.mtl"}));
    EXPECT_EQ(splitMtllibLine("mtllib my materials.mtl\r"), (std::vector<std::string>{"mtllib", "my materials.mtl"}));
    EXPECT_EQ(splitMapLine("map_Kd -s 1 1 1 tex.png").back(), "tex.png");
    EXPECT_EQ(splitMapLine("map_Kd my texture.png # c"), (std::vector<std::string>{"map_Kd", "my texture.png"}));
    EXPECT_EQ(splitMapLine("map_Kd \"my texture.png\"").back(), "my texture.png");
}

TEST(ModelReaderOBJ, PolygonsFansAndFaceSize)
{
    const Model quads = parse("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                              "f 1/1 2/2 3/3 4/4\nf -4/-4 -3/-3 -2/-2 -1/-1\n");
    const Mesh& m = *quads.mesh();
    ASSERT_EQ(m.faces.size(), 4u);
    EXPECT_EQ(m.faces[0], (MeshFace{{0, 1, 2}}));
    EXPECT_EQ(m.faces[1], (MeshFace{{0, 2, 3}}));
    EXPECT_EQ(m.faces[3], (MeshFace{{0, 2, 3}}));
    EXPECT_EQ(m.texFaces[1], (MeshTexFace{{0, 2, 3}, 0}));
    EXPECT_EQ(quads.faceSize(), 4);
    EXPECT_EQ(parse("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\nf 1 2 3\nf 1 2\n").faceSize(), 3);
}

TEST(ModelReaderOBJ, TextureNumbersAndMaterials)
{
    // 1//1 without vt lines: no texture data at all.
    EXPECT_TRUE(parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2//2 3//3\n").mesh()->texFaces.empty());
    // With vt lines the texture faces keep -1 for the repair of the import.
    const Model mixed = parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1//1 2//2 3//3\n");
    EXPECT_EQ(mixed.mesh()->texFaces[0].t[0], uint32_t(-1));

    ModelReaderOBJ reader;
    const Model m = parse("mtllib a.mtl b.mtl\nusemtl unused\nusemtl x\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                          "f 1 2 3\nusemtl y\nf 1 2 3\nusemtl x\nf 1 2 3\n",
                          reader);
    EXPECT_EQ(reader.materialNames, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(reader.materialLibraries, (std::vector<std::string>{"a.mtl", "b.mtl"}));
    EXPECT_EQ(m.mesh()->texFaces.size(), 0u);
}

TEST(ModelReaderOBJ, VertexColoursRoundSoEveryByteSurvives)
{
    const Model m = parse("v 1 2 3 1.0 0.5 0\nv 0 0 0 2 0 0\n");
    EXPECT_EQ(m.mesh()->colors().rgb8(0), (vector3<uint8_t>{255, 128, 0}));
    EXPECT_EQ(m.mesh()->colors().rgb8(1), (vector3<uint8_t>{254, 0, 0}));
    EXPECT_FALSE(parse("v 1 2 3 1 1 1\nv 0 0 0\n").mesh()->hasVertexColors() &&
                 !parse("v 1 2 3 1 1 1\nv 0 0 0\n").mesh()->colors().empty());

    // Every byte value through our writer and back.
    Model model;
    Mesh& mesh = *model.mesh();
    std::vector<vector3<uint8_t>> rgb;
    for (int i = 0; i < 256; ++i) {
        mesh.vertices.push_back({float(i), 0, 0, 0});
        rgb.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    }
    mesh.faces.push_back({{0, 1, 2}});
    mesh.setColorsRGB8(rgb);
    FileMap files;
    ModelWriterOBJ writer;
    ASSERT_TRUE(writer.writeToMemory(model, &files, "c.obj", ProgressCallback()));
    EXPECT_EQ(parse(files.at("c.obj")).mesh()->colorsRGB8(), rgb);
}

TEST(ModelReaderOBJ, TransformerAndShift)
{
    ModelReaderOBJ reader;
    reader.shiftFixed = false;
    const Model m = parse("v 100 200 300\nv 101 202 303\n", reader);
    EXPECT_EQ(m.mesh()->vertices[0].position(), (vector3<float>{0, 0, 0}));
    EXPECT_EQ(m.mesh()->vertices[1].position(), (vector3<float>{1, 2, 3}));
    EXPECT_EQ(reader.shift, (vector3<double>{100, 200, 300}));

    ModelReaderOBJ none;
    none.shiftFixed = false;
    parse("# nothing\n", none);
    EXPECT_FALSE(none.shiftFixed);
    EXPECT_EQ(none.shift, (vector3<double>{0, 0, 0}));

    ModelReaderOBJ tiny;
    EXPECT_FALSE(tiny.needsTransform());
    tiny.shift = {0, 0, 1e-300};
    EXPECT_TRUE(tiny.needsTransform());

    matrix4x4<double> scale = matrix4x4<double>::identity();
    scale(0, 0) = 2;
    CoordinateTransformer t(scale);
    ModelReaderOBJ mapped;
    mapped.transformer = &t;
    EXPECT_EQ(parse("v 4 1 1\n", mapped).mesh()->vertices[0].x, 2.0f);
}

TEST(ModelReaderOBJ, MaterialLibrariesAndTexturesFromFilesAndArchives)
{
    TempFolder dir;
    std::filesystem::create_directories(dir / "sub");
    const std::string obj = "mtllib \"my lib.mtl\"\nmtllib missing.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n"
                            "usemtl a\nf 1/1 2/1 3/1\nusemtl b\nf 1/1 2/1 3/1\nusemtl c\nf 1/1 2/1 3/1\n";
    const std::string mtl = "newmtl a\nmap_Kd sub/t a.png\nmap_Bump n.png\nnewmtl b\nmap_Kd bad.png\n"
                            "newmtl c\nmap_Kd \"sub/t a.png\"\nmap_ao n.png\n";
    const ImageBlob png = testing::makePage(ImageFormatPNG, 1);
    const ImageBlob normal = testing::makePage(ImageFormatPNG, 2);
    std::ofstream(dir / "m.obj") << obj;
    std::ofstream(dir / "my lib.mtl") << mtl;
    std::ofstream(dir / "sub/t a.png") << blobToString(png);
    std::ofstream(dir / "n.png") << blobToString(normal);
    std::ofstream(dir / "bad.png") << "not an image";

    auto check = [&](const Model& m, const std::string& err, bool fromArchive) {
        EXPECT_EQ(m.mesh()->faces.size(), 3u);
        EXPECT_EQ(blobToString(m.textureImage(0, Model::DiffuseMap)), blobToString(png));
        EXPECT_EQ(blobToString(m.textureImage(0, Model::NormalMap)), blobToString(normal));
        EXPECT_EQ(blobToString(m.textureImage(2, Model::DiffuseMap)), blobToString(png));
        EXPECT_EQ(blobToString(m.textureImage(2, Model::OcclusionMap)), blobToString(normal));
        // An archive entry is stored unchecked; a file must be an image.
        EXPECT_EQ(m.hasTextureImage(1, Model::DiffuseMap), fromArchive);
        EXPECT_NE(err.find("Error: "), std::string::npos) << err;
        EXPECT_NE(err.find("missing.mtl"), std::string::npos) << err;
    };

    Model fromFile;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(createModelReader(int(modelFormatFromPath("M.OBJ")))->read(fromFile, dir / "m.obj", ProgressCallback()));
    std::string err = ::testing::internal::GetCapturedStderr();
    check(fromFile, err, false);
    EXPECT_NE(err.find("Error: Can't load texture: " + (dir / "bad.png")), std::string::npos) << err;

    {
        ZipWriter zip;
        zip.create(dir / "a.zip");
        zip.writeFile("model/m.obj", obj, true);
        zip.writeFile("model/my lib.mtl", mtl, true);
        zip.writeFile("model/sub/t a.png", blobToString(png), true);
        zip.writeFile("model/n.png", blobToString(normal), true);
        zip.writeFile("model/bad.png", "not an image", true);
        zip.close();
    }
    ZipReader zip;
    zip.open(dir / "a.zip");
    Model fromArchive;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(ModelReaderOBJ().readEntry(fromArchive, zip, "model/m.obj", ProgressCallback()));
    err = ::testing::internal::GetCapturedStderr();
    check(fromArchive, err, true);
}

// Text with a byte-order mark: UTF-8, UTF-16 little- and big-endian, the
// OBJ and its material library, encoded by Python.
TEST(ModelReaderOBJ, TextWithByteOrderMarks)
{
    OMB_REQUIRE_TOOL("python3");
    TempFolder dir;
    const std::string texture = "t\xc3\xa9x \xf0\x9d\x95\x8f.png"; // "tex" with e acute, a blank and U+1D54F
    const std::string obj = "# box\r\nmtllib mat\xc3\xa9riaux.mtl\r\nv 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\n"
                            "vt 0 0\r\nusemtl m\xc3\xa9tal\r\nf 1/1 2/1 3/1 4/1\r\n";
    const std::string mtl = "newmtl m\xc3\xa9tal\nmap_Kd " + texture + "\n";
    std::ofstream(dir / "plain.txt") << obj;
    std::ofstream(dir / "plain.mtl.txt") << mtl;
    std::ofstream(dir / texture) << blobToString(testing::makePage(ImageFormatPNG, 4));
    for (const char* encoding : {"utf-8-sig", "utf-16-le", "utf-16-be"}) {
        SCOPED_TRACE(encoding);
        // The mark, then the text in the encoding.
        const std::string script = "import sys\nfor src, dst in ((sys.argv[1], sys.argv[2]), (sys.argv[3], sys.argv[4])):\n"
                                   "    t = open(src, encoding='utf-8', newline='').read()\n"
                                   "    e = sys.argv[5]\n"
                                   "    open(dst, 'wb').write(t.encode(e) if e == 'utf-8-sig' else ('\\ufeff' + t).encode(e))\n";
        std::ofstream(dir / "encode.py") << script;
        std::string log;
        ASSERT_EQ(testing::runCommand("python3 '" + (dir / "encode.py") + "' '" + (dir / "plain.txt") + "' '" +
                                          (dir / "box.obj") + "' '" + (dir / "plain.mtl.txt") + "' '" +
                                          (dir / "mat\xc3\xa9riaux.mtl") + "' " + encoding,
                                      log),
                  0)
            << log;
        Model model;
        ModelReaderOBJ reader;
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(reader.read(model, dir / "box.obj", ProgressCallback()));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(model.mesh()->vertices.size(), 4u);
        EXPECT_EQ(model.mesh()->faces.size(), 2u);
        EXPECT_EQ(reader.materialLibraries, (std::vector<std::string>{"mat\xc3\xa9riaux.mtl"}));
        EXPECT_EQ(reader.materialNames, (std::vector<std::string>{"m\xc3\xa9tal"}));
        EXPECT_TRUE(model.hasTextureImage(0, Model::DiffuseMap));
    }

    // Unpaired surrogates become U+FFFD, an odd last byte too; the lines
    // around them still read.
    const std::string broken("\xff\xfe" "g\0 \0\x00\xd8x\0\x00\xdc\n\0v\0 \0" "1\0 \0" "2\0 \0" "3\0\n\0v", 31);
    const Model m = parse(broken);
    ASSERT_EQ(m.mesh()->vertices.size(), 1u);
    EXPECT_EQ(m.mesh()->vertices[0].position(), (vector3<float>{1, 2, 3}));
}

TEST(ModelReaderOBJ, SideFilesAreBounded)
{
    TempFolder dir;
    std::ofstream(dir / "m.obj") << "mtllib /dev/zero\nmtllib " << (dir / "") << "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    Model model;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(ModelReaderOBJ().read(model, dir / "m.obj", ProgressCallback()));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: Can't open file: Not a regular file: /dev/zero"), std::string::npos) << err;
    EXPECT_EQ(model.mesh()->faces.size(), 1u);

    std::ofstream(dir / "long.obj") << "v " << std::string(ModelReaderOBJ::kMaxLineLength + 10, '1') << "\n";
    Model big;
    EXPECT_THROW(ModelReaderOBJ().read(big, dir / "long.obj", ProgressCallback()), std::runtime_error);
}

// OBJ files written by assimp read with assimp's counts.
TEST(ModelReaderOBJ, WeReadAssimpFiles)
{
    if (!testing::haveProgram("assimp")) OMB_SKIP_OR_FAIL("assimp (assimp-utils) is not installed");
    TempFolder dir;
    FileMap files;
    ModelWriterOBJ writer;
    ASSERT_TRUE(writer.writeToMemory(*testing::makeCube(1), &files, "c.obj", ProgressCallback()));
    std::ofstream(dir / "c.obj") << files.at("c.obj");
    std::ofstream(dir / "c.mtl") << files.at("c.mtl");
    std::string log;
    ASSERT_EQ(testing::runCommand("assimp export '" + (dir / "c.obj") + "' '" + (dir / "a.obj") + "' -fobj", log), 0)
        << log;
    std::string info;
    ASSERT_EQ(testing::runCommand("assimp info '" + (dir / "a.obj") + "'", info), 0) << info;
    Model model;
    ASSERT_TRUE(ModelReaderOBJ().read(model, dir / "a.obj", ProgressCallback()));
    EXPECT_EQ(long(model.mesh()->faces.size()), testing::assimpCount(info, "Faces"));
    EXPECT_EQ(model.mesh()->faces.size(), 12u);
    EXPECT_TRUE(model.mesh()->hasUV());
    // assimp counts the positions and texture coordinates it writes in comments.
    std::ifstream in(dir / "a.obj");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto stated = [&](const std::string& what) {
        const size_t at = text.find(" " + what + "\n");
        if (at == std::string::npos) return -1L;
        return std::strtol(text.c_str() + text.rfind("# ", at) + 2, nullptr, 10);
    };
    EXPECT_EQ(long(model.mesh()->vertices.size()), stated("vertex positions")) << text.substr(0, 300);
    EXPECT_EQ(long(model.mesh()->texCoords.size()), stated("UV coordinates")) << text.substr(0, 300);
}

} // namespace
} // namespace omb
