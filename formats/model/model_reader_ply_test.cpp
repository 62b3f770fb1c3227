#include "formats/model/model_reader_ply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "base/io/utf8_fstream.h"
#include "document/mesh/mesh.h"
#include "document/mesh/model.h"
#include "document/testing/temp_folder.h"
#include "formats/model/model_writer_ply.h"
#include "formats/testing/model_fixtures.h"

namespace omb {
namespace {

using testing::TempFolder;

Mesh parseText(const std::string& text)
{
    std::istringstream in(text);
    Mesh mesh;
    ModelReaderPLY reader;
    EXPECT_TRUE(reader.parse(mesh, in, ProgressCallback()));
    return mesh;
}

std::string parseError(const std::string& text)
{
    std::istringstream in(text);
    Mesh mesh;
    try {
        ModelReaderPLY().parse(mesh, in, ProgressCallback());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

const char* kTriangleHeader = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                              "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";

TEST(ModelReaderPLY, AsciiBodyIgnoresLineStructure)
{
    const Mesh a = parseText(std::string(kTriangleHeader) + "0 0 0 1 0 0 0 1 0 3 0 1 2\n");
    const Mesh b = parseText(std::string(kTriangleHeader) + "0\n0 0\n1 0 0 0\n1\n0 3 0\n1 2");
    ASSERT_EQ(a.vertices.size(), 3u);
    ASSERT_EQ(a.faces.size(), 1u);
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.faces, b.faces);
    EXPECT_EQ(a.vertices[1].x, 1.0f);
    EXPECT_EQ(a.faces[0], (MeshFace{{0, 1, 2}}));
    EXPECT_FALSE(a.hasUV());
    EXPECT_FALSE(a.hasVertexColors());
}

TEST(ModelReaderPLY, PolygonsBecomeFansAndShortFacesVanish)
{
    const std::string text = "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\n"
                             "property float z\nelement face 4\nproperty list uchar int vertex_indices\n"
                             "property uint camera\nend_header\n"
                             "0 0 0 1 0 0 1 1 0 0 1 0 2 2 0\n4 0 1 2 3 7\n5 0 1 2 3 4 8\n2 0 1 9\n1 4 10\n";
    const Mesh m = parseText(text);
    const std::vector<MeshFace> expected = {{{0, 1, 2}}, {{0, 2, 3}}, {{0, 1, 2}}, {{0, 2, 3}}, {{0, 3, 4}}};
    EXPECT_EQ(m.faces, expected);
    EXPECT_EQ(m.faceCameras(), (std::vector<uint32_t>{7, 7, 8, 8, 8}));
}

TEST(ModelReaderPLY, FaceTexcoordsWithPages)
{
    const std::string text = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                             "property float z\nelement face 2\nproperty list uchar int vertex_indices\n"
                             "property list uchar float texcoord\nproperty int texnumber\nend_header\n"
                             "0 0 0 1 0 0 1 1 0 0 1 0\n"
                             "4 0 1 2 3 8 0 0 1 0 1 1 0 1 1\n"  // quad with 8 values: two triangles
                             "4 0 1 2 3 6 0 0 1 0 1 1 0\n";     // 6 values for 4 corners: dropped
    const Mesh m = parseText(text);
    ASSERT_EQ(m.faces.size(), 2u);
    ASSERT_TRUE(m.hasUV());
    EXPECT_EQ(m.texCoords.size(), 4u);  // six corners merged into four distinct coordinates
    EXPECT_EQ(m.texFaces[0].page, 1);
    for (size_t f = 0; f < 2; ++f)
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = m.vertices[m.faces[f].v[k]];
            const vector2<float>& t = m.texCoords[m.texFaces[f].t[k]];
            EXPECT_EQ(v.x, t.x);
            EXPECT_EQ(v.y, t.y);
        }
}

TEST(ModelReaderPLY, PerVertexTexcoordsWeldAndKeepColours)
{
    // Vertices 0 and 3 share a position; the weld keeps one, with its colour.
    const std::string text = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                             "property float z\nproperty uchar blue\nproperty uchar green\nproperty uchar red\n"
                             "property uchar alpha\nproperty float texture_u\nproperty float texture_v\n"
                             "property int texnumber\nelement face 2\nproperty list uchar int vertex_indices\n"
                             "end_header\n"
                             "5 0 0 10 11 12 255 0.1 0.2 2\n1 0 0 20 21 22 255 0.3 0.4 2\n"
                             "0 1 0 30 31 32 255 0.5 0.6 2\n5 0 0 10 11 12 255 0.7 0.8 3\n"
                             "3 0 1 2\n3 3 2 1\n";
    const Mesh m = parseText(text);
    ASSERT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.vertices[0].x, 0.0f);  // sorted by x, then y
    EXPECT_EQ(m.vertices[2].x, 5.0f);
    ASSERT_TRUE(m.hasVertexColors());
    EXPECT_EQ(m.colors().dataType, DataType8u);
    EXPECT_EQ(m.colors().channels, 3u);
    EXPECT_EQ(m.colors().roles[ChannelRed], 2);
    EXPECT_EQ(m.colors().roles[ChannelBlue], 0);
    EXPECT_EQ(m.colors().rgb8(2), (vector3<uint8_t>{12, 11, 10}));
    EXPECT_EQ(m.colors().rgb8(0), (vector3<uint8_t>{32, 31, 30}));
    EXPECT_EQ(m.faces[0], (MeshFace{{2, 1, 0}}));
    EXPECT_EQ(m.faces[1], (MeshFace{{2, 0, 1}}));
    ASSERT_TRUE(m.hasUV());
    EXPECT_EQ(m.texFaces[0].page, 2);
    EXPECT_EQ(m.texFaces[1].page, 3);
    EXPECT_EQ(m.texCoords[m.texFaces[1].t[0]].x, 0.7f);
}

TEST(ModelReaderPLY, FloatColourTypeWinsForEveryChannel)
{
    const std::string text = "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                             "property float z\nproperty float red\nproperty uchar green\nproperty uchar nir\n"
                             "property float confidence\nend_header\n0 0 0 0.5 200 7 0.25\n";
    const Mesh m = parseText(text);
    EXPECT_EQ(m.colors().dataType, DataType32f);
    EXPECT_EQ(m.colors().channels, 3u);
    EXPECT_EQ(m.colors().roles[ChannelNearInfrared], 2);
    EXPECT_EQ(m.colors().valueAsDouble(0, 1), 200.0);
    EXPECT_TRUE(m.hasVertexConfidence());
    EXPECT_EQ(m.vertices[0].confidence, 0.25f);
}

TEST(ModelReaderPLY, DamagedFilesFailWithClearErrors)
{
    const std::string header = kTriangleHeader;
    EXPECT_EQ(parseError(header + "0 0 0 1 0 0 0 1 0 3 0 1 5\n"), "Invalid PLY file: face 0 uses vertex 5 of 3");
    EXPECT_EQ(parseError(header + "0 0 0 1 0 0 0 1 0 3 0 -1 2\n"), "Invalid PLY file: face 0 uses vertex -1 of 3");
    EXPECT_EQ(parseError(header + "0 0 0 1 0 0 0 1 0 3 0 1\n"),
              "Invalid PLY file: the data end at item 0 of the 1 of element \"face\"");
    const std::string pages = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                              "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                              "property list uchar float texcoord\nproperty int texnumber\nend_header\n"
                              "0 0 0 1 0 0 0 1 0 3 0 1 2 6 0 0 0 0 0 0 ";
    EXPECT_EQ(parseError(pages + "-1"), "Invalid PLY file: face 0 has texture page -1");
    EXPECT_EQ(parseError(pages + "70000"), "Invalid PLY file: face 0 has texture page 70000");
    EXPECT_EQ(parseError(pages + "3"), "");
}

// The same mesh in the three encodings reads identically.
TEST(ModelReaderPLY, BigEndianAndAsciiMatchLittleEndian)
{
    auto model = testing::makeCube(2, true);
    model->mesh()->setHasVertexConfidence(true);
    for (size_t i = 0; i < 8; ++i) model->mesh()->vertices[i].confidence = float(i) / 8;
    ModelWriterPLY writer;
    writer.saveConfidence = true;
    std::ostringstream little;
    writer.writeMesh(*model, little, "m.ply", ProgressCallback());
    writer.binary = false;
    writer.precision = 9;
    std::ostringstream ascii;
    writer.writeMesh(*model, ascii, "m.ply", ProgressCallback());

    // Big-endian copy of the little-endian body: swap every value by its size.
    std::string le = little.str();
    const size_t bodyAt = le.find("end_header\n") + 11;
    std::string be = le.substr(0, bodyAt);
    be.replace(be.find("binary_little_endian"), 20, "binary_big_endian");
    const char* p = le.data() + bodyAt;
    auto swapped = [&](size_t n) {
        std::string v(p, n);
        std::reverse(v.begin(), v.end());
        p += n;
        return v;
    };
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 7; ++k) be += k >= 3 && k < 6 ? std::string(1, *p++) : swapped(4);  // xyz rgb conf
    for (int f = 0; f < 12; ++f) {
        be += *p++;
        for (int k = 0; k < 3; ++k) be += swapped(4);
        be += *p++;
        for (int k = 0; k < 6; ++k) be += swapped(4);
        be += swapped(4);
    }
    ASSERT_EQ(p, le.data() + le.size());

    const Mesh a = parseText(le);
    for (const std::string& other : {be, ascii.str()}) {
        const Mesh b = parseText(other);
        EXPECT_EQ(a.vertices, b.vertices);
        EXPECT_EQ(a.faces, b.faces);
        EXPECT_EQ(a.texFaces, b.texFaces);
        EXPECT_EQ(a.colors(), b.colors());
        // Texture coordinates of ascii files carry six decimals.
        ASSERT_EQ(a.texCoords.size(), b.texCoords.size());
        for (size_t i = 0; i < a.texCoords.size(); ++i) {
            EXPECT_NEAR(a.texCoords[i].x, b.texCoords[i].x, 5e-7);
            EXPECT_NEAR(a.texCoords[i].y, b.texCoords[i].y, 5e-7);
        }
    }
    EXPECT_EQ(a.vertices, model->mesh()->vertices);
    EXPECT_EQ(a.faces, model->mesh()->faces);
}

TEST(ModelReaderPLY, TexturesLoadBesideTheFileAndPagesKeepTheirNumbers)
{
    TempFolder dir;
    auto model = testing::makeCube(3);
    model->setTextureImage(0, testing::makePage(ImageFormatPNG, 1), Model::DiffuseMap);
    model->setTextureImage(2, testing::makePage(ImageFormatPNG, 3), Model::DiffuseMap);
    ModelWriterPLY writer;
    writer.textureFormat = ImageFormatPNG;
    ASSERT_TRUE(writer.writeFile(*model, dir / "m.ply", ProgressCallback()));
    EXPECT_TRUE(std::filesystem::exists(dir / "m.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "m2.png"));

    Model back;
    ModelReaderPLY reader;
    ASSERT_TRUE(reader.read(back, dir / "m.ply", ProgressCallback()));
    EXPECT_EQ(reader.textureFiles, (std::vector<std::string>{"m.png", "", "m2.png"}));
    EXPECT_EQ(back.texturePages(Model::DiffuseMap), (std::set<uint64_t>{0, 2}));
    EXPECT_EQ(blobToString(back.textureImage(2, Model::DiffuseMap)),
              blobToString(model->textureImage(2, Model::DiffuseMap)));

    // A missing texture prints one error line and the read goes on.
    std::filesystem::remove(dir / "m.png");
    Model again;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(ModelReaderPLY().read(again, dir / "m.ply", ProgressCallback()));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Error: Can't open file", 0), 0u) << err;
    EXPECT_EQ(again.texturePages(Model::DiffuseMap), (std::set<uint64_t>{2}));
}

// A stream that cannot tell its size, as an archive entry may be.
class OneWayBuffer : public std::streambuf {
public:
    explicit OneWayBuffer(std::string text) : text_(std::move(text)) { setg(text_.data(), text_.data(), text_.data() + text_.size()); }

private:
    std::string text_;
};

std::string triangleBinary(const std::string& extraHeader, const std::string& extraBody = "")
{
    std::string body;
    const float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    body.append(reinterpret_cast<const char*>(xyz), sizeof xyz);
    body += std::string("\x03\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00", 13);
    return "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
           "property float z\nelement face 1\nproperty list uchar int vertex_indices\n" +
           extraHeader + "end_header\n" + body + extraBody;
}

// Elements of billions of items that take no bytes were skipped item by item
// (and a list of unknown items grown item by item): each is done at once now,
// from a file or from a stream of unknown size alike.
TEST(ModelReaderPLY, ItemsWithoutBytesNeverLoopOrAllocate)
{
    const std::string huge = "4611686018427387903";
    struct Case {
        const char* what;
        std::string text;
        size_t faces; // npos: refused
    };
    const Case cases[] = {
        {"element without properties", triangleBinary("element junk " + huge + "\n"), 1},
        {"element of unknown types", triangleBinary("element junk " + huge + "\nproperty int64 a\nproperty quad b\n"), 1},
        {"ascii element without properties",
         std::string(kTriangleHeader).replace(std::string(kTriangleHeader).find("end_header"), 0, "element junk " + huge + "\n") +
             "0 0 0 1 0 0 0 1 0 3 0 1 2\n",
         1},
        {"face element without properties",
         "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
         "element face " + huge + "\nend_header\n" + std::string(12, '\0'),
         0},
        {"corner list of unknown items",
         "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list int int64 vertex_indices\nend_header\n" + std::string(12, '\0') +
             std::string("\xff\xff\xff\x7f", 4),
         0},
        {"vertex element without properties",
         "ply\nformat binary_little_endian 1.0\nelement vertex " + huge + "\nend_header\n", std::string::npos},
        {"vertex element of unknown types",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty int64 x\nproperty int64 y\nend_header\n1 2 3 4 5 6\n",
         std::string::npos},
    };
    for (const Case& c : cases) {
        for (const bool oneWay : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (oneWay ? ", stream of unknown size" : ", file"));
            OneWayBuffer buffer(c.text);
            std::istringstream file(c.text);
            std::istream stream(&buffer);
            Mesh mesh;
            if (c.faces == std::string::npos) {
                EXPECT_THROW(ModelReaderPLY().parse(mesh, oneWay ? stream : file, ProgressCallback()), std::runtime_error);
                continue;
            }
            ASSERT_TRUE(ModelReaderPLY().parse(mesh, oneWay ? stream : file, ProgressCallback()));
            EXPECT_EQ(mesh.faces.size(), c.faces);
        }
    }
    EXPECT_EQ(parseError("ply\nformat binary_little_endian 1.0\nelement vertex 5\nend_header\n"),
              "Invalid PLY file: the 5 items of element \"vertex\" hold no readable property");
}

// Cancels at the n-th checkpoint.
class CancelAt : public ProgressCallback {
public:
    explicit CancelAt(int n) : left_(n) {}
    void checkpoint() const override
    {
        if (--left_ <= 0) throw aborted();
    }

private:
    mutable int left_;
};

TEST(ModelReaderPLY, EveryElementLoopCanBeCancelled)
{
    const std::string vertices = "ply\nformat binary_little_endian 1.0\nelement vertex 1000\nproperty float x\n"
                                 "property float y\nproperty float z\nend_header\n" + std::string(12000, '\0');
    const std::string faces = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
                              "property float y\nproperty float z\nelement face 1000\nproperty list uchar int "
                              "vertex_indices\nend_header\n" + std::string(36 + 1000, '\0');
    const std::string others = "ply\nformat binary_little_endian 1.0\nelement junk 100000\nproperty uchar a\n"
                               "end_header\n" + std::string(100000, '\0');
    for (const std::string* text : {&vertices, &faces, &others}) {
        OneWayBuffer buffer(*text);
        std::istream in(&buffer);
        Mesh mesh;
        EXPECT_THROW(ModelReaderPLY().parse(mesh, in, CancelAt(2)), aborted) << text->substr(0, 80);
    }
}

TEST(ModelReaderPLY, NotAPlyFile)
{
    std::istringstream in("solid cube\n");
    Mesh mesh;
    EXPECT_FALSE(ModelReaderPLY().parse(mesh, in, ProgressCallback()));
    Model model;
    const MeshPtr before = model.mesh();
    std::istringstream in2("");
    EXPECT_FALSE(ModelReaderPLY().readModel(model, in2, ProgressCallback()));
    EXPECT_EQ(model.mesh(), before);
}

} // namespace
} // namespace omb
