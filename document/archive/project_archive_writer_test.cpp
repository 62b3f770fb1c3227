#include <gtest/gtest.h>

#include "base/io/io_test_support.h"
#include "base/io/zip_reader.h"
#include "base/xml/xml_io.h"
#include "crs/coordinate_system.h"
#include "document/archive/project_archive_reader.h"
#include "document/archive/project_archive_writer.h"
#include "document/chunk.h"
#include "document/testing/project_fixtures.h"
#include "document/testing/temp_folder.h"
#include "document/workspace/workspace.h"
#include "document/xml/elements.h"

namespace omb {
namespace {

std::string docXml(const std::string& archive)
{
    ZipReader zip;
    zip.open(archive);
    std::string text;
    zip.readFile("doc.xml", text);
    return text;
}

TEST(ProjectArchiveWriter, OlderTargetsKeepTheChunkSystemAndAccuracies)
{
    testing::TempFolder folder;
    auto workspace = Workspace::create();
    auto chunk = workspace->addChunk();
    ChunkAccuracy accuracy;
    accuracy.tiePoints = 2;
    accuracy.cameraLocation = {0.5, 0.5, 0.5};
    accuracy.markerLocation = {0.02, 0.02, 0.02};
    accuracy.scalebar = 0.3;
    accuracy.markerProjection = 0.7;
    chunk->setAccuracy(accuracy);
    ChunkTransform t;
    t.translation = {1, 2, 3};
    t.translationSet = t.rotationSet = true;
    t.setScale(2);
    chunk->setTransform(t);
    const CoordinateSystem wgs84(4326);
    chunk->setCrs(wgs84, defaultGlobalCrs(wgs84));

    for (const char* version : {"0.8.5", "1.0.0"}) {
        SCOPED_TRACE(version);
        ProjectArchiveWriter writer;
        ASSERT_TRUE(writer.setVersion(version));
        const std::string path = folder / (std::string(version) + ".obz");
        ASSERT_TRUE(writer.save(workspace, path, ProgressCallback()));
        const auto root = parseXml(docXml(path));
        const XmlElement* element = root->findChild("chunk");
        ASSERT_TRUE(element);
        std::vector<std::string> order;
        for (const XmlElement* child : element->children()) order.push_back(child->name());
        EXPECT_EQ(order, (std::vector<std::string>{"ground_control", "transform", "reference"})) << docXml(path);
        const XmlElement* groundControl = element->findChild("ground_control");
        if (std::string(version) == "0.8.5") {
            EXPECT_TRUE(groundControl->findChild("crs"));
            EXPECT_EQ(groundControl->findChildren("param").size(), 5u);
            EXPECT_TRUE(element->findChild("reference")->findChild("crs"));
        } else {
            EXPECT_TRUE(groundControl->findChild("reference"));
            EXPECT_EQ(groundControl->findChild("settings")->findChildren("property").size(), 5u);
        }

        auto opened = Workspace::create();
        ProjectArchiveReader reader(opened);
        reader.load(path, ProgressCallback());
        const auto back = opened->loadedChunks().front();
        EXPECT_EQ(back->accuracy(), accuracy);
        EXPECT_EQ(back->crsCopy2(), wgs84);
        EXPECT_EQ(back->transform().translation, t.translation);
        EXPECT_EQ(back->transform().scale, 2);
    }

    // A local chunk names no system.
    chunk->setCrs(CoordinateSystem(std::string("LOCAL")));
    ProjectArchiveWriter writer;
    writer.setVersion("1.0.0");
    ASSERT_TRUE(writer.save(workspace, folder / "local.obz", ProgressCallback()));
    const auto root = parseXml(docXml(folder / "local.obz"));
    EXPECT_FALSE(root->findChild("chunk")->findChild("reference"));
    EXPECT_FALSE(root->findChild("chunk")->findChild("ground_control")->findChild("reference"));
}

std::string zipListing(const std::string& archive)
{
    std::string out;
    omb::test::run("python3 -c \"import zipfile,sys\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): "
                   "print(i.filename, i.compress_type)\" '" + archive + "'",
                   &out);
    return out;
}

TEST(ProjectArchiveWriter, EntryNamesCompressionAndRepeatedSaves)
{
    OMB_REQUIRE_TOOL("python3");
    testing::InstalledRawMeshCodec codec;
    testing::TempFolder folder;
    auto workspace = testing::makeProject();
    const auto chunk = workspace->loadedChunks().front();
    testing::addTexturedModel(chunk->addFrame(), "Second");
    // A second model record in the first frame.
    auto third = makeSharedMeshModel();
    third->setModel(testing::makeQuadStrip());
    third->setPageImage(0, blobFromString(testing::tinyPng()), Model::DiffuseMap);
    third->setPageImage(1, blobFromString(testing::tinyPng()), Model::DiffuseMap);
    chunk->frames().front()->setAsset(MeshModel::kTypeIndex, chunk->addAsset(MeshModel::kTypeIndex, nullptr)->key(), third);

    ProjectArchiveWriter writer;
    ASSERT_TRUE(writer.save(workspace, folder / "a.obz", ProgressCallback()));
    ASSERT_TRUE(writer.save(workspace, folder / "b.obz", ProgressCallback()));
    // Models are numbered in writing order, frame by frame; pages are stored.
    const std::string expected = "doc.xml 8\n"
                                 "model0.ply 8\nmodel0_0.png 0\nmodel0_1.png 0\n"
                                 "model1.ply 8\nmodel1_0.png 0\nmodel1_1.png 0\n"
                                 "model2.ply 8\nmodel2_0.png 0\nmodel2_1.png 0\n";
    EXPECT_EQ(zipListing(folder / "a.obz"), expected);
    EXPECT_EQ(zipListing(folder / "b.obz"), expected);

    writer.setCompressionLevel(0);
    ASSERT_TRUE(writer.save(workspace, folder / "c.obz", ProgressCallback()));
    std::string stored = expected;
    for (size_t at; (at = stored.find(" 8\n")) != std::string::npos;) stored.replace(at, 3, " 0\n");
    EXPECT_EQ(zipListing(folder / "c.obz"), stored);

    // Below 1.6.0 the pages of the diffuse texture stand directly in the
    // model body; below 1.4.0 the model has no "id".
    ASSERT_TRUE(writer.setVersion("1.2.0"));
    ASSERT_TRUE(writer.save(testing::makeProject(), folder / "d.obz", ProgressCallback()));
    const auto root = parseXml(docXml(folder / "d.obz"));
    const XmlElement* model =
        root->findChild("chunks")->findChild("chunk")->findChild("frames")->findChild("frame")->findChild("model");
    ASSERT_TRUE(model);
    std::vector<std::string> body;
    for (const XmlElement* child : model->children()) {
        body.push_back(child->name());
        if (child->name() == "texture") body.back() += " " + child->attribute("path", std::string()) + " " +
                                                        child->attribute("id", std::string());
    }
    EXPECT_EQ(body, (std::vector<std::string>{"mesh", "texture model0_0.png 0", "texture model0_1.png 1", "meta"}));
    EXPECT_FALSE(model->hasAttribute("id"));
}

} // namespace
} // namespace omb
