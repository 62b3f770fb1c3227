#include "formats/model/mesh_entry_coding.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/io/zip_writer.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh.h"
#include "document/mesh/mesh_entry_codec.h"
#include "document/mesh/mesh_model.h"
#include "document/testing/older_archive.h"
#include "formats/testing/model_fixtures.h"

namespace omb {
namespace {

// Every test of the model formats runs with the PLY coder installed, as the
// application has it: a test that saves a model archive writes "mesh.ply".
class PlyCoderEnvironment : public ::testing::Environment {
public:
    void SetUp() override { installMeshEntryCoding(); }
};
[[maybe_unused]] ::testing::Environment* const plyCoderEnvironment =
    ::testing::AddGlobalTestEnvironment(new PlyCoderEnvironment);

TEST(MeshEntryCoding, StoredMeshRoundTrip)
{
    const auto codec = meshEntryCodec();
    ASSERT_NE(codec, nullptr);
    auto model = testing::makeCube(2, true);
    Mesh& m = *model->mesh();
    m.faceCameras() = std::vector<uint32_t>(12, 7);
    m.setHasVertexConfidence(true);
    m.vertices[3].confidence = 0.5f;
    MeshEntryWriteOptions options;
    options.vertexColors = options.vertexConfidence = options.faceCameras = true;
    std::stringstream stored;
    ASSERT_TRUE(codec->writeMesh(stored, *model, options));
    EXPECT_EQ(stored.str().rfind("ply\nformat binary_little_endian 1.0\n", 0), 0u);

    Mesh back;
    ASSERT_TRUE(codec->readMesh(stored, "mesh.ply", back, ProgressCallback()));
    EXPECT_EQ(back.vertices, m.vertices);
    EXPECT_EQ(back.faces, m.faces);
    EXPECT_EQ(back.faceCameras(), m.faceCameras());
    EXPECT_EQ(back.colorsRGB8(), m.colorsRGB8());
    EXPECT_TRUE(back.hasVertexConfidence());
    EXPECT_EQ(back.texFaces.size(), 12u);

    std::stringstream draco("DRACO");
    Mesh none;
    EXPECT_FALSE(codec->readMesh(draco, "mesh.drc", none, ProgressCallback()));
}

// Stored meshes of a few hundred bytes whose header declares billions of
// items that take no bytes: a project holding one opens (or fails) at once.
class HostileStoredMesh : public testing::OlderArchiveTest {
protected:
    static std::string storedMesh(const std::string& elements)
    {
        const float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        return "ply\nformat binary_little_endian 1.0\n" + elements +
               "element vertex 3\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
               "property list uchar int vertex_indices\nend_header\n" +
               std::string(reinterpret_cast<const char*>(xyz), sizeof xyz) +
               std::string("\x03\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00", 13);
    }
    const std::string emptyItems = storedMesh("element junk 4611686018427387903\n");
    const std::string emptyVertices = storedMesh("element vertex 4611686018427387903\n");
};

TEST_F(HostileStoredMesh, SingleFileProject)
{
    const auto workspace = load("<document><chunk/></document>", {{"mesh1.ply", emptyItems}});
    const auto model = std::dynamic_pointer_cast<MeshModel>(
        workspace->loadedChunks().front()->frames().front()->activeAsset(MeshModel::kTypeIndex));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->model()->faces.size(), 1u);

    // The last "vertex" element is the one read; the first, without
    // properties, has nothing to skip.
    EXPECT_EQ(loadError("<document><chunk/></document>", {{"mesh1.ply", emptyVertices}}), "");
    EXPECT_EQ(loadError("<document><chunk/></document>",
                        {{"mesh1.ply", "ply\nformat ascii 1.0\nelement vertex 4611686018427387903\nend_header\n"}}),
              "Invalid PLY file: the 4611686018427387903 items of element \"vertex\" hold no readable property");
}

TEST_F(HostileStoredMesh, ModelArchive)
{
    const std::string path = folder / "model.zip";
    for (const std::string* mesh : {&emptyItems, &emptyVertices}) {
        ZipWriter zip;
        zip.create(path);
        zip.writeFile("mesh.ply", *mesh, false);
        zip.writeFile("doc.xml", "<model version=\"1.6.0\"><mesh path=\"mesh.ply\"/></model>", true);
        zip.close();
        auto model = makeSharedMeshModel(path);
        model->load(ProgressCallback());
        EXPECT_EQ(model->model()->faces.size(), 1u);
    }
}

} // namespace
} // namespace omb
