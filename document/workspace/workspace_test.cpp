#include "document/workspace/workspace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/io/zip_reader.h"
#include "base/io/zip_writer.h"
#include "base/xml/xml_io.h"
#include "crs/coordinate_operation_context.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/component.h"
#include "document/frame_objects.h"
#include "document/group.h"
#include "document/marker_base.h"
#include "document/sensor.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/testing/project_fixtures.h"
#include "document/testing/temp_folder.h"

namespace omb {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::vector<std::string> labels(Workspace& w)
{
    std::vector<std::string> out;
    for (const auto& c : w.chunks()) out.push_back(c->label());
    return out;
}

TEST(Workspace, AddChunkNumbersLabelsAndActivatesTheFirst)
{
    auto w = Workspace::create();
    std::vector<int> masks;
    const size_t id = Workspace::modifiedSignal().connect([&](Workspace*, int m) { masks.push_back(m); });
    auto first = w->addChunk();
    EXPECT_EQ(first->key(), 0);
    EXPECT_EQ(first->label(), "Chunk 1");
    EXPECT_EQ(first->frameCount(), 1u);
    EXPECT_EQ(w->activeChunk(), first);
    EXPECT_NE(std::find(masks.begin(), masks.end(), WorkspaceChange::chunkList), masks.end());
    first->setLabel("Chunk 7");
    w->addChunk()->setLabel("Chunk x");
    w->addChunk()->setLabel("Chunk");
    EXPECT_EQ(w->addChunk()->label(), "Chunk 8");
    Workspace::modifiedSignal().disconnect(id);
    try {
        w->addChunkWithKey(0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Duplicate element keys not allowed");
    }
    EXPECT_EQ(w->chunkCount(), 4u);
}

TEST(Workspace, RemovingTheActiveChunkFallsBackToTheFirst)
{
    auto w = Workspace::create();
    auto a = w->addChunk();
    auto b = w->addChunk();
    w->setActiveChunk(b);
    w->removeChunk(b->key());
    EXPECT_EQ(w->activeChunkKey(), -1);
    EXPECT_EQ(w->activeChunk(), a);
    EXPECT_EQ(w->nextChunkKey(), 2);
}

TEST(Workspace, SortAndMoveSelectedChunks)
{
    auto w = Workspace::create();
    auto c10 = w->addChunk();
    c10->setLabel("Chunk 10");
    auto c2 = w->addChunk();
    c2->setLabel("Chunk 2");
    w->sortChunks();
    EXPECT_EQ(labels(*w), (std::vector<std::string>{"Chunk 2", "Chunk 10"}));

    struct Case {
        std::vector<std::string> selected;
        std::string target;
        std::vector<std::string> expected;
    };
    const Case cases[] = {{{"B", "C"}, "D", {"A", "D", "B", "C"}},
                          {{"A"}, "C", {"B", "C", "A", "D"}},
                          {{"C"}, "A", {"C", "A", "B", "D"}}};
    for (const Case& c : cases) {
        auto ws = Workspace::create();
        std::map<std::string, std::shared_ptr<Chunk>> byLabel;
        for (const char* l : {"A", "B", "C", "D"}) {
            auto chunk = ws->addChunk();
            chunk->setLabel(l);
            byLabel[l] = chunk;
        }
        for (const auto& s : c.selected) byLabel[s]->setSelected(true);
        ws->moveSelectedChunks(byLabel[c.target]);
        EXPECT_EQ(labels(*ws), c.expected);
    }
}

TEST(Workspace, SortedChunksStayAndEmitNothing)
{
    auto w = Workspace::create();
    w->addChunk()->setLabel("Chunk 2");
    w->addChunk()->setLabel("Chunk 10");
    w->setModified(false, false);
    int emitted = 0;
    const size_t id = Workspace::modifiedSignal().connect([&](Workspace*, int) { ++emitted; });
    w->sortChunks();
    Workspace::modifiedSignal().disconnect(id);
    EXPECT_EQ(labels(*w), (std::vector<std::string>{"Chunk 2", "Chunk 10"}));
    EXPECT_EQ(emitted, 0);
    EXPECT_FALSE(w->isModified(false));
}

TEST(Workspace, DuplicateAndAppendChunks)
{
    auto w = Workspace::create();
    auto first = w->addChunk();
    w->setModified(false, false);
    EXPECT_EQ(w->duplicateChunk(7), nullptr);
    EXPECT_EQ(w->chunkCount(), 1u);
    EXPECT_FALSE(w->isModified(false));

    const auto copy = w->duplicateChunk(first->key());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->key(), 1);
    EXPECT_EQ(copy->label(), "Copy of Chunk 1");
    EXPECT_EQ(w->activeChunk(), copy);

    auto other = Workspace::create();
    other->addChunk()->setLabel("Site");
    other->addChunk()->setLabel("Other");
    struct Recorder : ProgressCallback {
        mutable std::vector<double> reported;
        void progress(double p) const override { reported.push_back(p); }
    } progress;
    const std::vector<double>& reported = progress.reported;
    w->appendWorkspace(other, {1}, progress);
    EXPECT_EQ(labels(*w), (std::vector<std::string>{"Chunk 1", "Copy of Chunk 1", "Other"}));
    EXPECT_EQ(w->chunkAt(2)->key(), 2);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 100);
    w->appendWorkspace(other, {}, ProgressCallback());
    EXPECT_EQ(w->chunkCount(), 5u);
    try {
        w->appendWorkspace(nullptr, {}, ProgressCallback());
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Null document");
    }
}

TEST(Workspace, GridListsAndUnloadWarning)
{
    TempFolder folder;
    for (const char* name : {"a", "b", "c"}) std::ofstream(folder / name) << "grid";
    auto w = Workspace::create();
    auto before = std::make_shared<CoordinateOperationContext>();
    before->addGrid(folder / "a");
    before->addGrid(folder / "b");
    w->setGeoids(before);
    w->dropPendingFiles(true, true);
    auto after = std::make_shared<CoordinateOperationContext>();
    after->addGrid(folder / "b");
    after->addGrid(folder / "c");
    w->setGeoids(after);
    EXPECT_EQ(w->removedFiles(), (std::vector<std::string>{folder / "a"}));
    EXPECT_EQ(w->createdFiles(), (std::vector<std::string>{folder / "c"}));
    w->dropPendingFiles(true, true);

    ::testing::internal::CaptureStdout();
    w->unload();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Warning: unloading modified document\n");
    ::testing::internal::CaptureStdout();
    w->unload();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(Workspace, BlockedSignalsStillMarkModified)
{
    auto w = Workspace::create();
    w->setModified(false, false);
    int emitted = 0;
    const size_t id = Workspace::modifiedSignal().connect([&](Workspace*, int) { ++emitted; });
    w->setSignalsBlocked(true);
    w->markModified();
    Workspace::modifiedSignal().disconnect(id);
    EXPECT_TRUE(w->isModified(false));
    EXPECT_EQ(emitted, 0);
}

TEST(WorkspaceProject, SaveWithoutFolderFails)
{
    auto w = Workspace::create();
    try {
        w->save();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Empty files path");
    }
    EXPECT_EQ(w->geoidsFolder(), "");
    EXPECT_EQ(w->lockPath(), "");
    EXPECT_TRUE(w->tryLock(false));
}

TEST(WorkspaceProject, SaveAsWritesTheFolderLayoutAndOpensAgain)
{
    TempFolder folder;
    testing::InstalledRawMeshCodec codec;
    auto w = testing::makeProject();
    const std::string project = folder / "site.cvx";
    auto saved = w->saveAs(project, ProgressCallback());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(fs::exists(folder / "site.files/project.zip"));
    EXPECT_TRUE(fs::exists(folder / "site.files/0/chunk.zip"));
    EXPECT_TRUE(fs::exists(folder / "site.files/0/0/frame.zip"));
    EXPECT_FALSE(fs::exists(folder / "site.files/project.zip.tmp"));
    const auto root = parseXmlFile(project);
    EXPECT_EQ(root->name(), "document");
    EXPECT_EQ(root->attribute("version", std::string()), "1.2.0");
    EXPECT_EQ(root->attribute("path", std::string()), "{projectname}.files/project.zip");
    EXPECT_EQ(w->path(), ""); // the current document keeps its own place
    saved.reset();

    // A renamed project file finds its folder through "{projectname}".
    fs::rename(project, folder / "other.cvx");
    fs::rename(folder / "site.files", folder / "other.files");
    auto opened = Workspace::create();
    ASSERT_TRUE(opened->open(folder / "other.cvx"));
    EXPECT_EQ(opened->documentPath(), folder / "other.files/project.zip");
    ASSERT_EQ(opened->chunkCount(), 1u);
    const auto chunk = opened->loadedChunk(0);
    EXPECT_EQ(chunk->label(), "Chunk 1");
    const auto frame = chunk->loadedFrameAt(0);
    const auto model = std::dynamic_pointer_cast<MeshModel>(frame->activeAsset(MeshModel::kTypeIndex));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->assetBase()->label(), "Scan");
    EXPECT_EQ(model->pageIndexes(Model::DiffuseMap), (std::set<size_t>{0, 1}));
    EXPECT_EQ(blobToString(model->pageImage(1, Model::DiffuseMap)), testing::tinyPng());
    EXPECT_EQ(opened->meta().get("Info/Comment"), "a test project");
    EXPECT_FALSE(opened->isModified(true));
}

// A project saved as a new one is no longer linked to the cloud service:
// neither the document nor its photos keep their links; the source keeps them.
TEST(WorkspaceProject, SaveAsDropsTheCloudLinks)
{
    TempFolder folder;
    testing::InstalledRawMeshCodec codec;
    auto w = testing::makeProject();
    w->setMeta("Project/CloudId", "42");
    w->setMeta("Project/CloudSyncPending", "true");
    auto chunk = w->loadedChunks().front();
    auto camera = chunk->addCamera();
    auto photo = std::make_shared<Photo>();
    photo->setPath(folder / "IMG_1.JPG");
    MetaData meta;
    meta.set("File/CloudPath", "cloud://IMG_1.JPG");
    meta.set("Exif/Make", "Maker");
    photo->setMeta(meta);
    chunk->frames().front()->camera(camera->key())->setPhoto(photo);

    auto saved = w->saveAs(folder / "p.cvx", ProgressCallback());
    EXPECT_FALSE(saved->meta().contains("Project/CloudId"));
    EXPECT_FALSE(saved->meta().contains("Project/CloudSyncPending"));
    const auto savedPhoto = saved->loadedChunk(chunk->key())->loadedFrameAt(0)->camera(camera->key())->photo();
    ASSERT_TRUE(savedPhoto);
    EXPECT_FALSE(savedPhoto->meta().contains("File/CloudPath"));
    EXPECT_EQ(savedPhoto->meta().get("Exif/Make"), "Maker");
    EXPECT_TRUE(w->meta().contains("Project/CloudId"));
    EXPECT_TRUE(photo->meta().contains("File/CloudPath"));

    // What was written has no links either.
    saved.reset();
    auto opened = Workspace::create();
    ASSERT_TRUE(opened->open(folder / "p.cvx"));
    EXPECT_FALSE(opened->meta().contains("Project/CloudId"));
    const auto openedPhoto = opened->loadedChunk(chunk->key())->loadedFrameAt(0)->camera(camera->key())->photo();
    ASSERT_TRUE(openedPhoto);
    EXPECT_FALSE(openedPhoto->meta().contains("File/CloudPath"));
}

TEST(WorkspaceProject, RemovedChunkFolderGoesOnlyWithTheSave)
{
    TempFolder folder;
    testing::InstalledRawMeshCodec codec;
    auto w = testing::makeProject();
    w->addChunk();
    auto project = w->saveAs(folder / "p.cvx", ProgressCallback());
    project->tryLock(false);
    project->removeChunk(1);
    EXPECT_TRUE(fs::exists(folder / "p.files/1"));
    project->save();
    EXPECT_FALSE(fs::exists(folder / "p.files/1"));

    auto added = project->addChunk();
    const std::string newFolder = folder / ("p.files/" + std::to_string(added->key()));
    EXPECT_TRUE(fs::exists(newFolder));
    project.reset(); // closed without saving
    EXPECT_FALSE(fs::exists(newFolder));
}

TEST(WorkspaceProject, LockIsHeldOnceAndReleased)
{
    TempFolder folder;
    testing::InstalledRawMeshCodec codec;
    auto project = testing::makeProject()->saveAs(folder / "p.cvx", ProgressCallback());
    EXPECT_TRUE(project->isReadOnly());
    EXPECT_TRUE(project->tryLock(false));
    EXPECT_FALSE(project->isReadOnly());
    EXPECT_TRUE(fs::exists(folder / "p.files/lock"));
    EXPECT_FALSE(project->lockOwner().empty());
    project->releaseLock();
    EXPECT_TRUE(project->isReadOnly());
    EXPECT_FALSE(fs::exists(folder / "p.files/lock"));
}

TEST(WorkspaceProject, OpenRefusesOtherFilesAndNewerVersions)
{
    TempFolder folder;
    std::ofstream(folder / "a.cvx") << "<project version=\"1.2.0\" path=\"x\"/>";
    std::ofstream(folder / "b.cvx") << "<document version=\"1.2.0\"/>";
    std::ofstream(folder / "c.cvx") << "<document version=\"9.0.0\" path=\"{projectname}.files/project.zip\"/>";
    auto w = Workspace::create();
    EXPECT_FALSE(w->open(folder / "a.cvx"));
    EXPECT_FALSE(w->open(folder / "b.cvx"));
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(w->open(folder / "c.cvx"), std::runtime_error);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Software version 9.0.0 or later is required to open this file.\n");
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST(WorkspaceProject, ChunkObjectsAndMarkerProjectionsComeBack)
{
    testing::TempFolder folder;
    testing::InstalledRawMeshCodec codec;
    auto w = Workspace::create();
    auto chunk = w->addChunk();
    auto sensor = chunk->addSensor();
    sensor->setLabel("front");
    auto group = chunk->addCameraGroup();
    group->setLabel("flight 1");
    auto camera = chunk->addCamera();
    camera->setLabel("IMG_1.JPG");
    camera->setSensor(sensor);
    camera->setGroup(group);
    auto a = chunk->addMarker();
    a->setLabel("point 1");
    auto b = chunk->addMarker();
    auto bar = chunk->addScalebar(a, b);
    bar->setLabel("bar");
    auto component = chunk->addComponent();
    component->setLabel("Component 1");
    MarkerProjection p;
    p.x = 10.5f;
    p.y = 20.25f;
    p.pinned = true;
    p.valid = true;
    p.time = 2.5;
    chunk->frames().front()->marker(a->key())->setProjection({6, camera->key()}, p);

    auto saved = w->saveAs(folder / "p.cvx", ProgressCallback());
    saved.reset();
    auto opened = Workspace::create();
    ASSERT_TRUE(opened->open(folder / "p.cvx"));
    const auto c = opened->loadedChunk(chunk->key());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->cameraCount(0), 1u);
    const auto cam = c->camera(camera->key());
    EXPECT_EQ(cam->label(), "IMG_1.JPG");
    ASSERT_TRUE(cam->sensor());
    EXPECT_EQ(cam->sensor()->label(), "front");
    ASSERT_TRUE(cam->group());
    EXPECT_EQ(cam->group()->label(), "flight 1");
    EXPECT_EQ(c->markerCount(0), 2u);
    EXPECT_EQ(c->marker(a->key())->label(), "point 1");
    ASSERT_EQ(c->scalebarCount(0), 1u);
    EXPECT_EQ(c->scalebars(0).front()->marker1()->key(), a->key());
    EXPECT_EQ(c->component(component->key())->label(), "Component 1");
    const auto frameMarker = c->loadedFrameAt(0)->marker(a->key());
    ASSERT_TRUE(frameMarker);
    EXPECT_EQ(frameMarker->projection({6, camera->key()}), p);
    // A projection with a time needs documents of 2.3.0.
    const auto root = parseXml([&] {
        ZipReader zip;
        zip.open(folder / "p.files/0/0/frame.zip");
        std::string text;
        zip.readFile("doc.xml", text);
        return text;
    }());
    EXPECT_EQ(root->attribute("version", std::string()), "2.3.0");
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST(Workspace, SelectedItemsOfAllChunks)
{
    auto w = Workspace::create();
    auto a = w->addChunk();
    auto b = w->addChunk();
    auto ca = a->addCamera();
    auto cb = b->addCamera();
    b->addCamera();
    ca->setSelected(true);
    cb->setSelected(true);
    EXPECT_EQ(w->selectedCameraCount(), 2u);
    w->setSelectedCamerasEnabled(false);
    EXPECT_FALSE(ca->enabled());
    EXPECT_FALSE(cb->enabled());
    w->removeSelectedCameras();
    EXPECT_EQ(a->cameraCount(0), 0u);
    EXPECT_EQ(b->cameraCount(0), 1u);
    EXPECT_EQ(w->selectedCameraCount(), 0u);
    w->setSelectedCamerasEnabled(true); // nothing selected: nothing changes
    EXPECT_TRUE(b->cameras(0).front()->enabled());
}

// Grid files named by a project document may lie anywhere: when the save
// commits their removal, only those inside the project's folder go.
TEST(WorkspaceProject, SaveNeverRemovesFilesOutsideTheProject)
{
    TempFolder folder;
    const std::string decoy = folder / "decoy.gtx";
    const std::string own = folder / "p.files/geoids/own.gtx";
    fs::create_directories(folder / "p.files/geoids");
    std::ofstream(decoy) << "not the project's";
    std::ofstream(own) << "grid";
    {
        auto w = Workspace::create();
        w->setDocumentPath(folder / "p.files/project.zip");
        auto grids = std::make_shared<CoordinateOperationContext>();
        grids->addGrid(decoy);
        grids->addGrid(own);
        w->setGeoids(grids);
        w->save();
    }
    // A new document reads the two paths from the archive and drops both.
    auto w = Workspace::create();
    w->setDocumentPath(folder / "p.files/project.zip");
    w->setLoaded(false);
    w->load();
    ASSERT_EQ(w->geoids()->gridPaths().size(), 2u);
    w->setGeoids(std::make_shared<CoordinateOperationContext>());
    ::testing::internal::CaptureStderr();
    w->save();
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::exists(decoy));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_NE(warnings.find("not removing"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("decoy.gtx"), std::string::npos) << warnings;
}

// A stale "<archive>.tmp" that is a dangling link is removed, not followed:
// the save writes neither the link's target nor leaves the archive a link.
TEST(WorkspaceProject, StaleTemporaryLinkIsRemovedNotFollowed)
{
    TempFolder folder;
    testing::InstalledRawMeshCodec codec;
    auto project = testing::makeProject()->saveAs(folder / "p.cvx", ProgressCallback());
    const std::string target = folder / "elsewhere.zip";
    const std::vector<std::string> archives = {folder / "p.files/project.zip", folder / "p.files/0/chunk.zip"};
    for (const std::string& archive : archives) fs::create_symlink(target, archive + ".tmp");
    project->setMeta("Info/Comment", "changed");
    project->loadedChunk(0)->setLabel("Changed");
    project->save();
    EXPECT_FALSE(fs::exists(target));
    for (const std::string& archive : archives) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(archive))) << archive;
        EXPECT_FALSE(fs::exists(fs::symlink_status(archive + ".tmp"))) << archive;
    }
    auto opened = Workspace::create();
    ASSERT_TRUE(opened->open(folder / "p.cvx"));
    EXPECT_EQ(opened->meta().get("Info/Comment"), "changed");
    EXPECT_EQ(opened->loadedChunk(0)->label(), "Changed");
}

std::vector<std::string> filesBelow(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Opening a large project reads its chunk and frame lists without touching
// the disk beyond the archives: no folder is made for the listed chunks and
// frames, and the lists load in time linear in their length.
TEST(WorkspaceProject, LargeProjectOpensWithoutWriting)
{
    TempFolder folder;
    testing::writeLargeProject(folder.path().string(), 2000, 100000);
    const std::vector<std::string> before = filesBelow(folder.path().string());
    auto w = Workspace::create();
    ASSERT_TRUE(w->open(folder / "p.cvx"));
    EXPECT_EQ(w->chunkCount(), 2000u);
    const auto chunk = w->loadedChunk(0);
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->frameCount(), 100000u);
    EXPECT_EQ(chunk->frameKeysInOrder().back(), 99999);
    EXPECT_EQ(filesBelow(folder.path().string()), before);
}

// Chunk and frame ids beyond the key range are refused, not clamped onto another key.
TEST(WorkspaceProject, OutOfRangeIdsAreRefused)
{
    const struct {
        const char* archive;
        const char* list;
        const char* item;
        const char* id;
        const char* message;
    } cases[] = {
        {"project.zip", "chunks", "chunk", "2147483648", "Invalid chunk.id: 2147483648"},
        {"project.zip", "chunks", "chunk", "-2", "Invalid chunk.id: -2"},
        {"0/chunk.zip", "frames", "frame", "2147483648", "Invalid frame.id: 2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.id);
        TempFolder folder;
        testing::writeLargeProject(folder.path().string(), 1, 1);
        testing::rewriteDoc(folder / (std::string("p.files/") + c.archive), [&](XmlElement& root) {
            root.findChild(c.list)->addChild(c.item)->setAttribute("id", std::string(c.id));
        });
        EXPECT_EQ(test::messageOf([&] {
                      auto w = Workspace::create();
                      w->open(folder / "p.cvx");
                      w->loadedChunk(0);
                  }),
                  c.message);
    }
}

} // namespace
} // namespace omb
