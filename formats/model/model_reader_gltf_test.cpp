#include "formats/model/model_reader_gltf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "document/mesh/mesh.h"
#include "document/mesh/model.h"
#include "document/testing/temp_folder.h"
#include "formats/gltf/gltf_document.h"
#include "formats/gltf/meshopt.h"
#include "formats/model/model_format.h"
#include "formats/model/model_writer_gltf.h"
#include "formats/testing/model_fixtures.h"

namespace omb {
namespace {

// A document with one triangle primitive per mesh; positions as floats.
struct Builder {
    GltfDocument d;

    int accessor(const void* data, size_t bytes, int componentType, const char* type, size_t count, int target,
                 uint64_t stride = 0)
    {
        Json::Value a;
        a["bufferView"] = d.addBufferView(data, bytes, target, stride);
        a["componentType"] = componentType;
        a["type"] = type;
        a["count"] = Json::UInt64(count);
        const int index = int(d.json["accessors"].size());
        d.json["accessors"].append(a);
        return index;
    }
    int triangleMesh(const std::vector<float>& positions, const std::vector<uint32_t>& indices, int mode = 4,
                     const std::vector<float>& uv = {})
    {
        Json::Value p;
        p["mode"] = mode;
        p["attributes"]["POSITION"] = accessor(positions.data(), positions.size() * 4, 5126, "VEC3",
                                               positions.size() / 3, 34962);
        if (!uv.empty())
            p["attributes"]["TEXCOORD_0"] = accessor(uv.data(), uv.size() * 4, 5126, "VEC2", uv.size() / 2, 34962);
        p["indices"] = accessor(indices.data(), indices.size() * 4, 5125, "SCALAR", indices.size(), 34963);
        Json::Value mesh;
        mesh["primitives"].append(p);
        const int index = int(d.json["meshes"].size());
        d.json["meshes"].append(mesh);
        return index;
    }
    bool read(Model& model)
    {
        d.json["asset"]["version"] = "2.0";
        std::ostringstream out;
        EXPECT_TRUE(d.writeGlb(out));
        std::istringstream in(out.str());
        ModelReaderGLTF reader;
        return readGlbScene(reader, model, in, matrix4x4<double>::identity());
    }
};

const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

Json::Value array(std::initializer_list<double> values)
{
    Json::Value a(Json::arrayValue);
    for (double v : values) a.append(v);
    return a;
}

TEST(ModelReaderGLTF, NodeTransformsApplyChildFirst)
{
    Builder b;
    b.triangleMesh(kTriangle, {0, 1, 2});
    Json::Value parent, child;
    parent["translation"] = array({10, 0, 0});
    parent["children"].append(1);
    child["scale"] = array({2, 2, 2});
    child["rotation"] = array({0, 0, std::sqrt(0.5), std::sqrt(0.5)});  // quarter turn about z
    child["mesh"] = 0;
    b.d.json["nodes"].append(parent);
    b.d.json["nodes"].append(child);
    b.d.json["scenes"][0]["nodes"].append(0);
    Model model;
    ASSERT_TRUE(b.read(model));
    const Mesh& m = *model.mesh();
    ASSERT_EQ(m.vertices.size(), 3u);
    EXPECT_NEAR(m.vertices[1].x, 10, 1e-6);  // (1, 0, 0) -> scaled (2, 0, 0) -> rotated (0, 2, 0) -> moved
    EXPECT_NEAR(m.vertices[1].y, 2, 1e-6);
    EXPECT_NEAR(m.vertices[2].x, 8, 1e-6);
}

TEST(ModelReaderGLTF, MatrixWinsAndScenesRepeatSharedNodes)
{
    Builder b;
    b.triangleMesh(kTriangle, {0, 1, 2});
    Json::Value node;
    node["matrix"] = array({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    node["translation"] = array({100, 100, 100});
    node["mesh"] = 0;
    node["children"].append(0);  // a cycle is read once
    b.d.json["nodes"].append(node);
    Json::Value twelve;
    twelve["matrix"] = array({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    twelve["mesh"] = 0;
    b.d.json["nodes"].append(twelve);
    b.d.json["scenes"][0]["nodes"].append(0);
    b.d.json["scenes"][0]["nodes"].append(0);
    b.d.json["scenes"][1]["nodes"].append(0);
    b.d.json["scenes"][1]["nodes"].append(1);
    Model model;
    ASSERT_TRUE(b.read(model));
    const Mesh& m = *model.mesh();
    ASSERT_EQ(m.faces.size(), 3u);
    EXPECT_EQ(m.vertices[0].position(), (vector3<float>{5, 6, 7}));
    EXPECT_EQ(m.vertices[3].position(), (vector3<float>{0, 0, 0}));  // 12 numbers: identity
    EXPECT_EQ(m.vertices[6].position(), (vector3<float>{5, 6, 7}));
}

TEST(ModelReaderGLTF, StripsAndNonIndexedPrimitives)
{
    Builder b;
    b.triangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 2, 0}, {0, 1, 2, 3, 4}, 5);
    Json::Value node;
    node["mesh"] = 0;
    b.d.json["nodes"].append(node);
    b.d.json["scenes"][0]["nodes"].append(0);
    Model model;
    ASSERT_TRUE(b.read(model));
    const std::vector<MeshFace> expected = {{{0, 1, 2}}, {{1, 3, 2}}, {{2, 3, 4}}};
    EXPECT_EQ(model.mesh()->faces, expected);

    Builder joined;
    joined.triangleMesh(kTriangle, {0, 1, 2, 2, 2, 0}, 5);  // repeated entries join strips: no face
    joined.d.json["nodes"].append(node);
    joined.d.json["scenes"][0]["nodes"].append(0);
    Model j;
    ASSERT_TRUE(joined.read(j));
    EXPECT_EQ(j.mesh()->faces.size(), 1u);

    Builder points;
    points.triangleMesh(kTriangle, {0, 1, 2}, 0);
    points.d.json["nodes"].append(node);
    points.d.json["scenes"][0]["nodes"].append(0);
    Model p;
    EXPECT_FALSE(points.read(p));
}

TEST(ModelReaderGLTF, DamagedPrimitivesFail)
{
    Json::Value node;
    node["mesh"] = 0;
    Builder outOfRange;
    outOfRange.triangleMesh(kTriangle, {0, 1, 3});
    outOfRange.d.json["nodes"].append(node);
    outOfRange.d.json["scenes"][0]["nodes"].append(0);
    Model a;
    EXPECT_FALSE(outOfRange.read(a));

    Builder shortData;
    shortData.triangleMesh(kTriangle, {0, 1, 2});
    shortData.d.json["accessors"][0]["count"] = 4;  // more positions than the view holds
    shortData.d.json["nodes"].append(node);
    shortData.d.json["scenes"][0]["nodes"].append(0);
    Model b;
    EXPECT_FALSE(shortData.read(b));

    Builder wrongType;
    wrongType.triangleMesh(kTriangle, {0, 1, 2});
    wrongType.d.json["meshes"][0]["primitives"][0]["indices"] = "zero";
    wrongType.d.json["nodes"].append(node);
    wrongType.d.json["scenes"][0]["nodes"].append(0);
    Model c;
    std::ostringstream out;
    wrongType.d.json["asset"]["version"] = "2.0";
    wrongType.d.writeGlb(out);
    std::istringstream in(out.str());
    ModelReaderGLTF reader;
    // JsonCpp's type error is an exception of the read, which read() turns into false.
    EXPECT_THROW(readGlbScene(reader, c, in, matrix4x4<double>::identity()), std::exception);
}

TEST(ModelReaderGLTF, TexturesAndTextureTransform)
{
    Builder b;
    b.triangleMesh(kTriangle, {0, 1, 2}, 4, {0, 0, 1, 0, 0, 1});
    const std::string png = blobToString(testing::makePage(ImageFormatPNG, 3));
    Json::Value image;
    image["bufferView"] = b.d.addBufferView(png.data(), png.size(), 0, 0);
    b.d.json["images"].append(image);
    Json::Value texture;
    texture["extensions"]["EXT_texture_webp"]["source"] = 0;
    b.d.json["textures"].append(texture);
    Json::Value material;
    material["pbrMetallicRoughness"]["baseColorTexture"]["index"] = 0;
    material["pbrMetallicRoughness"]["baseColorTexture"]["extensions"]["KHR_texture_transform"]["offset"] = array({0.5, 0});
    b.d.json["materials"].append(material);
    b.d.json["meshes"][0]["primitives"][0]["material"] = 0;
    Json::Value node;
    node["mesh"] = 0;
    b.d.json["nodes"].append(node);
    b.d.json["scenes"][0]["nodes"].append(0);
    Model model;
    ASSERT_TRUE(b.read(model));
    EXPECT_EQ(blobToString(model.textureImage(0, Model::DiffuseMap)), png);
    const Mesh& m = *model.mesh();
    ASSERT_TRUE(m.hasUV());
    EXPECT_FLOAT_EQ(m.texCoords[1].x, 1.5f);
    EXPECT_FLOAT_EQ(m.texCoords[1].y, 1.0f);  // v flipped: 1 - 0
    EXPECT_FLOAT_EQ(m.texCoords[2].y, 0.0f);
}

TEST(ModelReaderGLTF, MeshoptCompressedViews)
{
    Builder b;
    b.triangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 2, 1, 3});
    b.d.json["bufferViews"][0]["byteStride"] = 12;
    b.d.json["bufferViews"][1]["byteStride"] = 4;
    meshoptCompress(b.d);
    Json::Value node;
    node["mesh"] = 0;
    b.d.json["nodes"].append(node);
    b.d.json["scenes"][0]["nodes"].append(0);
    Model model;
    ASSERT_TRUE(b.read(model));
    EXPECT_EQ(model.mesh()->faces.size(), 2u);
    EXPECT_EQ(model.mesh()->vertices[3].position(), (vector3<float>{1, 1, 0}));
}

// A Draco primitive whose accessors do not agree with its block fails the
// read with a warning naming what the block declares (before the decoder
// runs) or decodes.
TEST(ModelReaderGLTF, DracoPrimitivesMustMatchTheirAccessors)
{
    ModelWriterGLTF w;
    w.dracoCompression = true;
    GltfDocument written;
    ASSERT_TRUE(w.buildDocument(*testing::makeCube(1), written, nullptr, ProgressCallback()));
    const Json::Value primitive = written.json["meshes"][0]["primitives"][0];
    const Json::ArrayIndex position = primitive["attributes"]["POSITION"].asUInt();
    const Json::ArrayIndex indices = primitive["indices"].asUInt();
    struct Case {
        const char* what;
        Json::ArrayIndex accessor;
        Json::UInt64 count;
        bool reads;
    };
    const Case cases[] = {
        {"as written", position, written.json["accessors"][position]["count"].asUInt64(), true},
        {"a billion points", position, 1000000000, false},
        {"one point more", position, written.json["accessors"][position]["count"].asUInt64() + 1, false},
        {"a billion corners", indices, 3000000000, false},
    };
    for (const Case& c : cases) {
        GltfDocument d = written;
        d.json["accessors"][c.accessor]["count"] = c.count;
        std::ostringstream out;
        ASSERT_TRUE(d.writeGlb(out));
        std::istringstream in(out.str());
        Model model;
        ModelReaderGLTF reader;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(readGlbScene(reader, model, in, matrix4x4<double>::identity()), c.reads) << c.what;
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (c.reads) {
            EXPECT_EQ(model.mesh()->faces.size(), 12u);
        } else {
            EXPECT_EQ(err.rfind("Warning: Draco data de", 0), 0u) << err;
        }
    }
}

TEST(ModelReaderGLTF, FilesAndFactory)
{
    testing::TempFolder dir;
    EXPECT_EQ(modelFormatFromPath("a.GLB"), ModelFormat::ModelFormatGLTF);
    auto reader = createModelReader(int(ModelFormat::ModelFormatGLTF));
    ASSERT_NE(reader, nullptr);
    Model model;
    EXPECT_FALSE(reader->read(model, dir / "missing.glb", ProgressCallback()));
    std::ofstream(dir / "v1.glb") << "glTF\x01\0\0\0";
    EXPECT_FALSE(reader->read(model, dir / "v1.glb", ProgressCallback()));
}

} // namespace
} // namespace omb
