#include <gtest/gtest.h>

#include "base/io/zip_reader.h"
#include "base/xml/xml_io.h"
#include "crs/coordinate_system.h"
#include "document/archive/project_archive_reader.h"
#include "document/archive/project_archive_writer.h"
#include "document/chunk.h"
#include "document/testing/temp_folder.h"
#include "document/workspace/workspace.h"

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
    const CoordinateSystem wgs84(4978);
    chunk->setCrs(wgs84);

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

} // namespace
} // namespace omb
