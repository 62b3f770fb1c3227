#include <gtest/gtest.h>

#include <fstream>

#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh_model.h"
#include "document/testing/older_archive.h"
#include "document/testing/project_fixtures.h"

namespace omb {
namespace {

class ArchiveDocument : public testing::OlderArchiveTest {};

TEST_F(ArchiveDocument, ChunksOfTheOlderDocumentForms)
{
    const auto workspace = load(R"(<document>
        <chunk active="true"/><chunk label="named" enabled="false"/><assembly active="true"/>
        <model><mesh path=""/></model></document>)");
    const auto chunks = workspace->loadedChunks();
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0]->label(), "Chunk 1");
    EXPECT_TRUE(chunks[0]->enabled());
    EXPECT_EQ(chunks[1]->label(), "named");
    EXPECT_FALSE(chunks[1]->enabled());
    EXPECT_EQ(chunks[2]->label(), "Merged model");
    EXPECT_EQ(chunks[3]->label(), "Merged model4");
    ASSERT_EQ(chunks[3]->frameCount(), 1u);
    EXPECT_EQ(workspace->activeChunk(), chunks[2]);

    const auto listed = load(R"(<document version="1.2.0"><chunks next_id="5" active_id="9">
        <chunk id="9"/><chunk/></chunks></document>)");
    const auto keyed = listed->loadedChunks();
    ASSERT_EQ(keyed.size(), 2u);
    EXPECT_EQ(keyed[0]->key(), 9);
    EXPECT_EQ(keyed[1]->key(), 10);
    EXPECT_EQ(listed->activeChunk(), keyed[0]);
}

TEST_F(ArchiveDocument, FramesWithAndWithoutKeys)
{
    const auto chunk = load(R"(<document version="1.2.0"><chunks><chunk id="0"><frames next_id="3">
        <frame/><frame id="7"/><frame/></frames></chunk></chunks></document>)")
                           ->loadedChunks()
                           .front();
    std::vector<int> keys;
    for (const auto& frame : chunk->frames()) keys.push_back(frame->key());
    EXPECT_EQ(keys, (std::vector<int>{3, 7, 8}));
    EXPECT_EQ(chunk->nextFrameKey(), 9);
    EXPECT_EQ(loadError(R"(<document version="1.2.0"><chunks><chunk id="0"><frames><frame id="-2"/></frames>
        </chunk></chunks></document>)"),
              "Invalid frame.id: -2");
}

TEST_F(ArchiveDocument, TextureListKeepsItsNextKey)
{
    testing::InstalledRawMeshCodec codec;
    const auto workspace = load(R"(<document version="2.2.0"><chunks><chunk id="0"><frames><frame id="0">
        <model><mesh path=""/><textures next_id="9"><texture id="4" type="normals" active="true"/></textures></model>
        </frame></frames></chunk></chunks></document>)");
    const auto model = std::dynamic_pointer_cast<MeshModel>(
        workspace->loadedChunks().front()->frames().front()->activeAsset(MeshModel::kTypeIndex));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->nextTextureKey(), 9);
    ASSERT_TRUE(model->textureByKey(4));
    EXPECT_EQ(model->textureByKey(4)->type(), Model::NormalMap);
}

TEST_F(ArchiveDocument, ArchivesThatDoNotOpen)
{
    const std::string notZip = folder / "text.obz";
    { std::ofstream(notZip) << "not an archive"; }
    auto workspace = Workspace::create();
    ProjectArchiveReader reader(workspace);
    try {
        reader.load(notZip, ProgressCallback());
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Can't open archive: " + notZip);
    }
    const std::string noDocument = folder / "nodoc.obz";
    {
        ZipWriter zip;
        zip.create(noDocument);
        zip.writeFile("model0.ply", "x", true);
        zip.close();
    }
    try {
        reader.load(noDocument, ProgressCallback());
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Can't find file: doc.xml in " + noDocument);
    }
    struct Case {
        const char* doc;
        const char* error;
    };
    for (const Case c : {Case{"", "Empty XML data"}, Case{"<document", "XML syntax error"},
                         Case{"<project/>", "Invalid project file"},
                         Case{"<document version='2.3.2.1'/>", "Unsupported project version"}}) {
        EXPECT_EQ(loadError(c.doc).rfind(c.error, 0), 0u) << c.doc << ": " << loadError(c.doc);
    }
    EXPECT_EQ(loadError("<document version='2.3.2'/>"), "");
}

} // namespace
} // namespace omb
