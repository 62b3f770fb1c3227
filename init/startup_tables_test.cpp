#include "init/startup_tables.h"

#include <gtest/gtest.h>

#include "base/io/zip_reader.h"
#include "document/mesh/mesh.h"
#include "document/mesh/mesh_entry_codec.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/testing/mesh_fixtures.h"
#include "document/testing/temp_folder.h"
#include "document/xml/document_context.h"

namespace omb {
namespace {

// After start-up a saved model archive keeps its mesh as binary PLY, and the
// model opens again with every array of its mesh.
TEST(StartupTables, SavedModelsKeepTheirMeshAsPly)
{
    setMeshEntryCodec(nullptr);
    registerStartupTables();
    ASSERT_NE(meshEntryCodec(), nullptr);

    testing::TempFolder dir;
    const std::shared_ptr<Mesh> mesh = testing::makeQuadStrip();
    auto model = makeSharedMeshModel();
    model->setModel(mesh);
    const std::string path = dir / "model.zip";
    model->writeArchive(path, ProgressCallback());

    ZipReader zip;
    zip.open(path);
    std::string stored;
    zip.readFile("mesh.ply", stored);
    EXPECT_EQ(stored.rfind("ply\nformat binary_little_endian 1.0\n", 0), 0u) << stored.substr(0, 200);

    auto back = makeSharedMeshModel(path);
    back->load(ProgressCallback());
    const MeshPtr read = back->model();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->vertices, mesh->vertices);
    EXPECT_EQ(read->faces, mesh->faces);
    EXPECT_EQ(read->faceCameras(), mesh->faceCameras());
    EXPECT_EQ(read->colorsRGB8(), mesh->colorsRGB8());
    EXPECT_EQ(read->texFaces.size(), mesh->texFaces.size());
}

// After start-up a project document opens up to the highest version that
// this program stamps on what it saves, and no further.
TEST(StartupTables, ProjectDocumentsOpenUpToTheWrittenVersion)
{
    const DocumentVersion before = supportedDocumentVersion();
    registerStartupTables();
    EXPECT_EQ(supportedDocumentVersion(), kHighestWrittenDocumentVersion);
    EXPECT_NO_THROW(checkProjectVersion(std::string("2.3.0")));
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(checkProjectVersion(std::string("2.3.1")), std::runtime_error);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Software version 2.3.1 or later is required to open this file.\n");
    setSupportedDocumentVersion(before);
}

} // namespace
} // namespace omb
