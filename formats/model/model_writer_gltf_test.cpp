#include "formats/model/model_writer_gltf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "crs/coordinate_transformer.h"
#include "document/mesh/mesh.h"
#include "document/testing/temp_folder.h"
#include "formats/gltf/gltf_document.h"
#include "formats/model/model_reader_gltf.h"
#include "formats/testing/model_fixtures.h"
#include "base/testing/outside_tools.h"

namespace omb {
namespace {

using testing::TempFolder;

GltfDocument build(ModelWriterGLTF& w, const Model& model)
{
    GltfDocument d;
    EXPECT_TRUE(w.buildDocument(model, d, w.transformer, ProgressCallback()));
    return d;
}

TEST(ModelWriterGLTF, PagesBecomeMeshesWithMaterials)
{
    auto model = testing::makeCube(1);
    for (MeshTexFace& t : model->mesh()->texFaces) t.page = int32_t((&t - model->mesh()->texFaces.data()) % 3) * 3;
    for (int p : {0, 3, 6}) model->setTextureImage(uint64_t(p), testing::makePage(ImageFormatJPEG, p), Model::DiffuseMap);
    ModelWriterGLTF w;
    EXPECT_EQ(w.supportedFeatures(), 102);
    w.textureFormat = ImageFormatJPEG;
    const GltfDocument d = build(w, *model);
    const Json::Value& j = d.json;
    EXPECT_EQ(j["asset"]["generator"].asString(), "Kovrant Prismalon");
    EXPECT_EQ(j["meshes"].size(), 3u);
    EXPECT_EQ(j["nodes"].size(), 3u);
    EXPECT_EQ(j["images"].size(), 3u);
    EXPECT_EQ(j["materials"].size(), 3u);
    EXPECT_EQ(j["samplers"].size(), 1u);
    EXPECT_EQ(writeJsonCompact(j["samplers"][0]), "{\"minFilter\":9729}");
    EXPECT_EQ(j["images"][0]["mimeType"].asString(), "image/jpeg");
    EXPECT_EQ(writeJsonCompact(j["scenes"]), "[{\"nodes\":[0,1,2]}]");
    // Stored JPEG pages are embedded byte for byte.
    const std::string image = d.viewSlice(j["images"][1]["bufferView"].asUInt(), 0).bytes();
    EXPECT_EQ(image, blobToString(model->textureImage(3, Model::DiffuseMap)));
    // Each page's primitive holds only its own corners: 4 faces, 12 corners.
    EXPECT_EQ(j["accessors"][j["meshes"][0]["primitives"][0]["indices"].asUInt()]["count"].asUInt(), 12u);

    // No texture format: no images, samplers or materials; no UV: one mesh.
    ModelWriterGLTF plain;
    EXPECT_FALSE(build(plain, *model).json.isMember("images"));
    plain.saveUV = false;
    EXPECT_EQ(build(plain, *model).json["meshes"].size(), 1u);
    // A mesh without faces: asset only.
    Model empty;
    EXPECT_EQ(writeJsonCompact(build(plain, empty).json), "{\"asset\":{\"generator\":\"Kovrant Prismalon\",\"version\":\"2.0\"}}");
}

TEST(ModelWriterGLTF, IndexWidthAvoidsThePrimitiveRestartValue)
{
    for (uint32_t vertices : {65535u, 65536u}) {
        Model model;
        Mesh& m = *model.mesh();
        m.vertices.resize(vertices);
        for (uint32_t i = 0; i + 2 < vertices; i += 3) m.faces.push_back({{i, i + 1, i + 2}});
        m.faces.push_back({{0, vertices - 2, vertices - 1}});
        ModelWriterGLTF w;
        const GltfDocument d = build(w, model);
        const Json::Value& indices = d.json["accessors"][0];
        EXPECT_EQ(indices["max"][0].asUInt(), vertices - 1);
        // Largest index 65534: 16 bits; 65535 would be the restart value, so 32 bits.
        EXPECT_EQ(indices["componentType"].asInt(), vertices == 65535 ? 5123 : 5125) << vertices;
    }
}

TEST(ModelWriterGLTF, OffsetNodeAndTextureFormatsGltfCannotName)
{
    auto model = testing::makeCube(1);
    model->setTextureImage(0, testing::makePage(ImageFormatJPEG, 1), Model::DiffuseMap);
    ModelWriterGLTF w;
    w.setOffset({10, 0, 0});
    w.textureFormat = ImageFormatTIFF;
    const GltfDocument d = build(w, *model);
    EXPECT_EQ(writeJsonCompact(d.json["nodes"][0]), "{\"children\":[1],\"translation\":[10.0,0.0,0.0]}");
    EXPECT_EQ(writeJsonCompact(d.json["scenes"]), "[{\"nodes\":[0]}]");
    EXPECT_EQ(d.json["images"][0]["mimeType"].asString(), "image/png");
    const std::string image = d.viewSlice(d.json["images"][0]["bufferView"].asUInt(), 0).bytes();
    EXPECT_EQ(detectImageFormatOfBlob(blobFromString(image)), ImageFormatPNG);
    EXPECT_FLOAT_EQ(d.json["accessors"][1]["min"][0].asFloat(), -10.0f);
}

TEST(ModelWriterGLTF, AtlasesPackEqualPages)
{
    auto four = testing::makeCube(4);
    for (uint64_t p = 0; p < 4; ++p)
        four->setTextureImage(p, testing::makePage(ImageFormatPNG, int(p), 1024, 1024), Model::DiffuseMap);
    ModelWriterGLTF w;
    w.textureFormat = ImageFormatPNG;
    const Model merged = w.buildTextureAtlases(*four);
    EXPECT_EQ(merged.texturePages(Model::DiffuseMap), (std::set<uint64_t>{0}));
    const ImageInfo info = readImageInfoOfBlob(merged.textureImage(0, Model::DiffuseMap));
    EXPECT_EQ(info.width, 2048u);
    EXPECT_EQ(info.height, 2048u);
    // Page 0 goes top left: (u, v) -> (u/2, v/2 + 1/2); page 3 bottom right.
    const Mesh& a = *four->mesh();
    const Mesh& b = *merged.mesh();
    for (size_t f = 0; f < a.texFaces.size(); ++f) {
        const int32_t page = a.texFaces[f].page;
        const vector2<float> c = a.texCoords[a.texFaces[f].t[0]];
        const vector2<float> d = b.texCoords[b.texFaces[f].t[0]];
        EXPECT_EQ(b.texFaces[f].page, 0);
        EXPECT_FLOAT_EQ(d.x, 0.5f * c.x + (page % 2 ? 0.5f : 0.0f));
        EXPECT_FLOAT_EQ(d.y, 0.5f * c.y + (page < 2 ? 0.5f : 0.0f));
    }

    auto three = testing::makeCube(3);
    for (uint64_t p = 0; p < 3; ++p)
        three->setTextureImage(p, testing::makePage(ImageFormatPNG, int(p), 512, 256), Model::DiffuseMap);
    const Model column = w.buildTextureAtlases(*three);
    const ImageInfo ci = readImageInfoOfBlob(column.textureImage(0, Model::DiffuseMap));
    EXPECT_EQ(ci.width, 512u);
    EXPECT_EQ(ci.height, 768u);

    // Unequal sizes: unchanged.
    three->setTextureImage(2, testing::makePage(ImageFormatPNG, 2, 256, 256), Model::DiffuseMap);
    EXPECT_EQ(w.buildTextureAtlases(*three).mesh(), three->mesh());
}

TEST(ModelWriterGLTF, RoundTripThroughOurReader)
{
    auto model = testing::makeCube(2, true);
    model->setTextureImage(0, testing::makePage(ImageFormatPNG, 0), Model::DiffuseMap);
    model->setTextureImage(1, testing::makePage(ImageFormatPNG, 1), Model::DiffuseMap);
    ModelWriterGLTF w;
    w.textureFormat = ImageFormatPNG;
    w.saveNormals = true;
    FileMap files;
    ASSERT_TRUE(w.writeToMemory(*model, &files, "m.glb", ProgressCallback()));
    EXPECT_FALSE(w.writeToMemory(*model, &files, "m.glb", ProgressCallback()));

    {
        const std::string bytes = files.at("m.glb");
        Model back;
        std::istringstream in(bytes);
        ModelReaderGLTF reader;
        ASSERT_TRUE(readGlbScene(reader, back, in, matrix4x4<double>::identity()));
        const Mesh& m = *back.mesh();
        EXPECT_EQ(m.faces.size(), 12u);
        EXPECT_TRUE(m.hasUV());
        EXPECT_EQ(back.texturePages(Model::DiffuseMap), (std::set<uint64_t>{0, 1}));
        // Every face's corners sit where the original's did, with the same coordinates.
        std::multiset<std::tuple<float, float, float, long, long>> a, b;
        auto q = [](float x) { return std::lround(x * 1e5); };
        for (size_t f = 0; f < 12; ++f)
            for (int k = 0; k < 3; ++k) {
                const Mesh& o = *model->mesh();
                const MeshVertex& ov = o.vertices[o.faces[f].v[k]];
                const vector2<float> ot = o.texCoords[o.texFaces[f].t[k]];
                a.insert({ov.x, ov.y, ov.z, q(ot.x), q(ot.y)});
                const MeshVertex& bv = m.vertices[m.faces[f].v[k]];
                const vector2<float> bt = m.texCoords[m.texFaces[f].t[k]];
                b.insert({bv.x, bv.y, bv.z, q(bt.x), q(bt.y)});
            }
        EXPECT_EQ(a, b);
    }
}

TEST(ModelWriterGLTF, DracoCompressedPrimitives)
{
    auto model = testing::makeCube(2, true);
    ModelWriterGLTF w;
    w.dracoCompression = true;
    w.saveNormals = true;
    const GltfDocument d = build(w, *model);
    EXPECT_EQ(writeJsonCompact(d.json["extensionsRequired"]), "[\"KHR_draco_mesh_compression\"]");
    for (const Json::Value& a : d.json["accessors"]) EXPECT_FALSE(a.isMember("bufferView"));
    EXPECT_EQ(d.json["bufferViews"].size(), 2u);  // one Draco block per page
    const Json::Value& ext = d.json["meshes"][0]["primitives"][0]["extensions"]["KHR_draco_mesh_compression"];
    EXPECT_TRUE(ext["attributes"].isMember("POSITION"));
    EXPECT_TRUE(ext["attributes"].isMember("COLOR_0"));

    FileMap files;
    ASSERT_TRUE(w.writeToMemory(*model, &files, "d.glb", ProgressCallback()));
    Model back;
    std::istringstream in(files.at("d.glb"));
    ModelReaderGLTF reader;
    ASSERT_TRUE(readGlbScene(reader, back, in, matrix4x4<double>::identity()));
    const Mesh& m = *back.mesh();
    EXPECT_EQ(m.faces.size(), 12u);
    EXPECT_TRUE(m.hasUV());
    // 14-bit positions over a unit box: within a ten-thousandth.
    for (const MeshFace& f : m.faces)
        for (uint32_t v : f.v)
            for (float c : {m.vertices[v].x, m.vertices[v].y, m.vertices[v].z})
                EXPECT_NEAR(c, std::round(c), 1e-3);
}

// Every GLB we write passes the Khronos validator without errors.
TEST(ModelWriterGLTF, ValidatorAcceptsOurFiles)
{
    if (testing::gltfValidatorFolder().empty())
        OMB_SKIP_OR_FAIL("the npm gltf-validator is not in build/tools (scripts/install-deps installs it)");
    TempFolder dir;
    auto textured = testing::makeCube(2, true);
    textured->setTextureImage(0, testing::makePage(ImageFormatPNG, 0), Model::DiffuseMap);
    textured->setTextureImage(1, testing::makePage(ImageFormatJPEG, 1), Model::DiffuseMap);
    struct Case {
        const char* name;
        int format;
        bool normals, unlit, merge;
        std::array<double, 3> offset;
    } cases[] = {
        {"plain", 0, false, false, false, {0, 0, 0}},
        {"jpeg", ImageFormatJPEG, true, false, false, {0, 0, 0}},
        {"png_offset", ImageFormatPNG, false, true, false, {5, 6, 7}},
        {"tiff", ImageFormatTIFF, true, false, true, {0, 0, 0}},
        {"draco", ImageFormatPNG, true, false, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ModelWriterGLTF w;
        w.textureFormat = c.format;
        w.saveNormals = c.normals;
        w.unlitMaterials = c.unlit;
        w.mergeTexturePages = c.merge;
        w.offset = c.offset;
        w.dracoCompression = std::string(c.name) == "draco";
        const std::string path = dir / (std::string(c.name) + ".glb");
        ASSERT_TRUE(w.writeFile(*textured, path, ProgressCallback()));
        const std::string report = testing::validateGlb(path);
        EXPECT_EQ(report.rfind("errors 0 ", 0), 0u) << c.name << ": " << report;
    }
    // A large mesh with 32-bit indices.
    Model big;
    Mesh& m = *big.mesh();
    for (uint32_t i = 0; i < 70000; ++i) m.vertices.push_back({float(i % 300), float(i / 300), float(i % 7), 0});
    for (uint32_t i = 0; i + 2 < 70000; i += 3) m.faces.push_back({{i, i + 1, i + 2}});
    ModelWriterGLTF w;
    ASSERT_TRUE(w.writeFile(big, dir / "big.glb", ProgressCallback()));
    const std::string report = testing::validateGlb(dir / "big.glb");
    EXPECT_EQ(report.rfind("errors 0 ", 0), 0u) << report;
}

// assimp reads our GLB with our counts.
TEST(ModelWriterGLTF, AssimpReadsOurFiles)
{
    if (!testing::haveProgram("assimp")) OMB_SKIP_OR_FAIL("assimp (assimp-utils) is not installed");
    TempFolder dir;
    ModelWriterGLTF w;
    ASSERT_TRUE(w.writeFile(*testing::makeCube(1, true), dir / "c.glb", ProgressCallback()));
    std::string info;
    ASSERT_EQ(testing::runCommand("assimp info '" + (dir / "c.glb") + "'", info), 0) << info;
    EXPECT_EQ(testing::assimpCount(info, "Faces"), 12) << info;
    EXPECT_EQ(testing::assimpCount(info, "Vertices"), 36) << info;
}

} // namespace
} // namespace omb
