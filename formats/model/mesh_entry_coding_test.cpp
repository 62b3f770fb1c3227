#include "formats/model/mesh_entry_coding.h"

#include <gtest/gtest.h>

#include <sstream>

#include "document/mesh/mesh.h"
#include "document/mesh/mesh_entry_codec.h"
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

} // namespace
} // namespace omb
