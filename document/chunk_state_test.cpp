// Loading and saving chunks, and the frame and asset folders they own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "document/asset.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/testing/fake_document_io.h"
#include "document/testing/temp_folder.h"

namespace omb {
namespace {

namespace fs = std::filesystem;
using testing::InstalledDocumentIO;
using testing::TestAsset;

// A project folder "<temp>/project.files" with one stored chunk "0".
struct Project {
    Project()
    {
        fs::create_directories(data + "/0");
        chunk->setPath(data + "/0/chunk.zip");
        chunk->setModifiedFlag(false, false);
    }
    testing::TempFolder temp;
    std::string data = temp / "project.files";
    std::shared_ptr<Chunk> chunk = makeChunk();
};

void touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "data";
}

TEST(Chunk, NewFrameFoldersLiveUntilSavedOrDropped)
{
    InstalledDocumentIO installed;
    Project project;
    const std::string folder = project.data + "/0/2";
    project.chunk->addFrame(2, nullptr);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(project.chunk->frame(2)->path(), folder + "/frame.zip");
    EXPECT_EQ(project.chunk->newFrameFolders(), (std::vector<std::string>{folder}));

    // A chunk that was never stored gives its frames no folder.
    EXPECT_EQ(makeChunk()->addFrame()->path(), "");

    // Dropping the chunk without saving removes the folder.
    project.chunk.reset();
    EXPECT_FALSE(fs::exists(folder));
}

TEST(Chunk, SavedFramesKeepTheirFoldersAndRemovedOnesGoAtTheNextSave)
{
    InstalledDocumentIO installed;
    Project project;
    project.chunk->addFrame();
    project.chunk->addFrame();
    project.chunk->save();
    EXPECT_EQ(installed.io->chunkWrites.load(), 1);
    EXPECT_TRUE(fs::exists(project.data + "/0/1/frame.zip"));
    EXPECT_TRUE(project.chunk->newFrameFolders().empty());
    EXPECT_FALSE(project.chunk->isModified(true));

    project.chunk->removeFrame(0);
    EXPECT_EQ(project.chunk->removedFrameFolders(), (std::vector<std::string>{project.data + "/0/0"}));
    EXPECT_TRUE(fs::exists(project.data + "/0/0"));
    project.chunk->save();
    EXPECT_FALSE(fs::exists(project.data + "/0/0"));
    EXPECT_TRUE(fs::exists(project.data + "/0/1"));
    EXPECT_TRUE(project.chunk->removedFrameFolders().empty());

    project.chunk.reset();
    EXPECT_TRUE(fs::exists(project.data + "/0/1/frame.zip"));
}

TEST(Chunk, AFailedSaveKeepsTheFolderLists)
{
    InstalledDocumentIO installed;
    Project project;
    project.chunk->addFrame(0, nullptr);
    project.chunk->save();
    project.chunk->removeFrame(0);
    project.chunk->addFrame(1, nullptr);
    installed.io->failWrite = true;
    EXPECT_THROW(project.chunk->save(), file_io_error);
    EXPECT_EQ(project.chunk->newFrameFolders(), (std::vector<std::string>{project.data + "/0/1"}));
    EXPECT_EQ(project.chunk->removedFrameFolders(), (std::vector<std::string>{project.data + "/0/0"}));
    EXPECT_TRUE(fs::exists(project.data + "/0/0"));
    // Dropping the unsaved state still removes the new frame's folder.
    project.chunk.reset();
    EXPECT_FALSE(fs::exists(project.data + "/0/1"));
    EXPECT_TRUE(fs::exists(project.data + "/0/0"));
}

TEST(Chunk, LoadOnDemandReadsOnceAndRetriesAfterAFailure)
{
    InstalledDocumentIO installed;
    Project project;
    project.chunk->setLoaded(false);
    installed.io->failRead = true;
    EXPECT_THROW(project.chunk->load(), file_io_error);
    EXPECT_FALSE(project.chunk->isLoaded());

    installed.io->failRead = false;
    installed.io->onReadChunk = [](Chunk& c) { c.setLabel("read"); };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { project.chunk->load(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(installed.io->chunkReads.load(), 2);
    EXPECT_TRUE(project.chunk->isLoaded());
    EXPECT_FALSE(project.chunk->isModified(false));
    EXPECT_EQ(project.chunk->label(), "read");
}

TEST(Chunk, ReloadingDiscardsTheFoldersOfUnsavedFrames)
{
    InstalledDocumentIO installed;
    Project project;
    project.chunk->addFrame(4, nullptr);
    ASSERT_TRUE(fs::exists(project.data + "/0/4"));
    project.chunk->setLoaded(false);
    project.chunk->load();
    EXPECT_FALSE(fs::exists(project.data + "/0/4"));
    EXPECT_TRUE(project.chunk->newFrameFolders().empty());

    // A loaded chunk does not touch its folders.
    project.chunk->addFrame(5, nullptr);
    project.chunk->load();
    EXPECT_TRUE(fs::exists(project.data + "/0/5"));
}

// Frame and asset folders come from project documents and may name any
// place on disk: only the project's own folders with the names this program
// gives them are ever removed.
TEST(Chunk, RemovedFrameWithAForeignFolderLeavesItAlone)
{
    InstalledDocumentIO installed;
    Project project;
    const std::string victim = project.temp / "victim";
    touch(victim + "/7/keep.txt");
    touch(project.data + "/0/precious/keep.txt");
    auto outside = project.chunk->addFrame(7, nullptr);
    outside->setPath(victim + "/7/frame.zip");
    auto inside = project.chunk->addFrame(8, nullptr);
    inside->setPath(project.data + "/0/precious/frame.zip");
    auto dotted = project.chunk->addFrame(9, nullptr);
    dotted->setPath(project.data + "/0/../../victim/9/frame.zip");
    touch(victim + "/9/keep.txt");
    project.chunk->save();
    project.chunk->removeFrames({7, 8, 9});
    project.chunk->save();
    EXPECT_TRUE(fs::exists(victim + "/7/keep.txt"));
    EXPECT_TRUE(fs::exists(victim + "/9/keep.txt"));
    EXPECT_TRUE(fs::exists(project.data + "/0/precious/keep.txt"));
}

// Makes a folder the current one for a scope.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

struct AssetCase {
    const char* name;
    std::string (*storagePath)(const std::string& data, const std::string& victim);
};

const AssetCase assetCases[] = {
    {"absolute", [](const std::string&, const std::string& victim) { return victim + "/model/model.zip"; }},
    {"dotdot",
     [](const std::string& data, const std::string&) { return data + "/0/0/../../../victim/model/model.zip"; }},
    {"relative", [](const std::string&, const std::string&) { return std::string("../victim/model/model.zip"); }},
    {"own name", [](const std::string& data, const std::string&) { return data + "/0/0/keep/model.zip"; }},
};

TEST(Frame, ReplaceAndSaveNeverRemovesFoldersOutsideTheProject)
{
    for (const AssetCase& c : assetCases) {
        SCOPED_TRACE(c.name);
        InstalledDocumentIO installed;
        Project project;
        const std::string victim = project.temp / "victim";
        const std::string stored = c.storagePath(project.data, victim);
        CurrentFolder inData(project.data); // for the relative case
        touch(stored);
        auto frame = project.chunk->addFrame(0, nullptr);
        project.chunk->save();
        project.chunk->addModel(0);
        frame->setAsset(23, 0, std::make_shared<TestAsset>(23, stored));
        project.chunk->save();

        // Replace the asset and save: the old folder is obsolete.
        touch(project.data + "/0/0/model.1/model.zip");
        frame->setAsset(23, 0, std::make_shared<TestAsset>(23, project.data + "/0/0/model.1/model.zip"));
        project.chunk->save();
        EXPECT_TRUE(fs::exists(stored));

        // Put the foreign asset in again and drop the unsaved state.
        frame->setAsset(23, 0, std::make_shared<TestAsset>(23, stored));
        project.chunk.reset();
        frame.reset();
        EXPECT_TRUE(fs::exists(stored));
    }
}

TEST(Frame, ReplaceAndSaveRemovesTheProjectsOwnAssetFolders)
{
    InstalledDocumentIO installed;
    Project project;
    auto frame = project.chunk->addFrame(0, nullptr);
    project.chunk->save();
    project.chunk->addModel(0);
    const std::string first = frame->dataFolder("model");
    touch(first + "/model.zip");
    frame->setAsset(23, 0, std::make_shared<TestAsset>(23, first + "/model.zip"));
    project.chunk->save();

    const std::string second = frame->dataFolder("model");
    EXPECT_EQ(second, first + ".1");
    touch(second + "/model.zip");
    frame->setAsset(23, 0, std::make_shared<TestAsset>(23, second + "/model.zip"));
    // Not before the frame was written.
    EXPECT_TRUE(fs::exists(first));
    project.chunk->save();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second + "/model.zip"));

    // An asset put in and never saved goes with the frame.
    const std::string third = frame->dataFolder("model");
    touch(third + "/model.zip");
    frame->setAsset(23, 0, std::make_shared<TestAsset>(23, third + "/model.zip"));
    project.chunk.reset();
    frame.reset();
    EXPECT_FALSE(fs::exists(third));
    EXPECT_TRUE(fs::exists(second + "/model.zip"));
}

TEST(Frame, LinksInsideTheProjectAreNotFollowed)
{
    InstalledDocumentIO installed;
    Project project;
    const std::string victim = project.temp / "victim";
    touch(victim + "/keep.txt");
    auto frame = project.chunk->addFrame(0, nullptr);
    project.chunk->save();
    project.chunk->addModel(0);
    fs::create_directory_symlink(victim, project.data + "/0/0/model");
    frame->setAsset(23, 0, std::make_shared<TestAsset>(23, project.data + "/0/0/model/model.zip"));
    project.chunk->save();
    frame->setAsset(23, 0, nullptr);
    project.chunk->save();
    EXPECT_TRUE(fs::exists(victim + "/keep.txt"));
}

} // namespace
} // namespace omb

namespace omb {
namespace {

// Frames are removed (chunk mutex, then frame mutex) while other threads put
// assets into the same frames (which ask the chunk for records) and filter
// the chunk's records by their active bit. With one lock order everywhere
// this ends; run under ThreadSanitizer as well.
TEST(Chunk, RemovingFramesWhileAssetsAreStored)
{
    auto chunk = makeChunk();
    constexpr int frameCount = 40;
    for (int k = 0; k < frameCount; ++k) chunk->addFrame(k, nullptr);
    for (int k = 0; k < 4; ++k) chunk->addModel(k);
    const auto frames = chunk->frames();

    std::thread storer([&] {
        for (int round = 0; round < 5; ++round)
            for (const auto& f : frames)
                for (int k = 0; k < 4; ++k) f->setAsset(23, k, std::make_shared<TestAsset>(23));
    });
    std::thread reader([&] {
        for (int round = 0; round < 200; ++round) {
            chunk->assetKeys(23, 0x4 | 0x1);
            for (const auto& f : chunk->frames()) f->assets(23, 0x4);
        }
    });
    for (int k = 0; k < frameCount; ++k) chunk->removeFrame(k);
    storer.join();
    reader.join();
    EXPECT_EQ(chunk->frameCount(), 0u);
    for (const auto& f : frames) EXPECT_LE(f->assets(23, 0).size(), 4u);
}

} // namespace
} // namespace omb
