#include "formats/tasks/sample_model.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh_model.h"
#include "formats/model/model_reader_obj.h"
#include "formats/tasks/task_import_model.h"
#include "formats/testing/model_fixtures.h"
#include "image/io/image_format.h"
#include "image/io/image_info.h"
#include "base/testing/outside_tools.h"

namespace omb {
namespace {

// The generator's sphere: 40 bands of 80 segments.
constexpr size_t kSampleFaces = 6240;
constexpr size_t kSampleVertices = 3122;

std::string sampleFolder()
{
    const char* build = std::getenv("OMB_BUILD_DIR");
    return build ? std::string(build) + "/apps" : std::string();
}

TEST(SampleModel, GeneratedModelReadsBackWithItsCounts)
{
    const std::string folder = sampleFolder();
    if (folder.empty()) OMB_SKIP_OR_FAIL("OMB_BUILD_DIR is not set (run the tests through ctest)");
    const std::string path = bundledSampleModelPath(folder);
    ASSERT_FALSE(path.empty()) << "no sample model in " << folder;
    EXPECT_TRUE(isModelFilePath(path));

    Model model;
    ASSERT_TRUE(ModelReaderOBJ().read(model, path, ProgressCallback()));
    EXPECT_EQ(model.mesh()->faces.size(), kSampleFaces);
    EXPECT_EQ(model.mesh()->vertices.size(), kSampleVertices);
    EXPECT_TRUE(model.mesh()->hasUV());
    ASSERT_EQ(model.texturePageCount(Model::DiffuseMap), 1u);
    const ImageInfo info = readImageInfoOfBlob(model.textureImage(0, Model::DiffuseMap));
    EXPECT_EQ(info.width, 1024u);
    EXPECT_EQ(info.height, 1024u);
    EXPECT_EQ(info.channels, 3u);

    // Through the import task as the application opens it.
    auto chunk = makeChunk();
    chunk->addFrame();
    TaskImportModel task(importModelParamsForPath(path));
    ::testing::internal::CaptureStdout();
    task.runChunk(chunk, ProgressCallback());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Texture: 1024 x 1024, 3 bands, uint8"), std::string::npos) << log;
    const auto imported = std::dynamic_pointer_cast<MeshModel>(chunk->activeFrame()->activeAsset(MeshModel::kTypeIndex));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->statistics().faceCount, kSampleFaces);

    if (!testing::haveProgram("assimp")) OMB_SKIP_OR_FAIL("assimp (assimp-utils) is not installed");
    std::string out;
    ASSERT_EQ(testing::runCommand("assimp info '" + path + "'", out), 0) << out;
    EXPECT_EQ(testing::assimpCount(out, "Faces"), long(kSampleFaces)) << out;
}

TEST(SampleModel, ModelFilesAreKnownByExtension)
{
    const struct {
        const char* path;
        bool model;
    } cases[] = {{"a/b.OBJ", true}, {"x.ply", true}, {"x.glb", true}, {"x.gltf", false},
                 {"x.3ds", false},  {"p.cvz", false}, {"noext", false}};
    for (const auto& c : cases) EXPECT_EQ(isModelFilePath(c.path), c.model) << c.path;
    EXPECT_EQ(bundledSampleModelPath("/nonexistent"), "");
}

} // namespace
} // namespace omb
