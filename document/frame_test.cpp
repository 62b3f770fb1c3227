#include "document/frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "document/asset.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame_objects.h"
#include "document/marker_base.h"
#include "document/null_object.h"
#include "document/sensor.h"
#include "document/testing/fake_document_io.h"
#include "document/testing/scoped_connection.h"
#include "document/testing/signal_log.h"
#include "document/testing/temp_folder.h"
#include "image/io/image_format.h"

namespace omb {
namespace {

namespace fs = std::filesystem;
using testing::SignalLog;
using testing::TestAsset;

std::vector<int> keysOf(const auto& objects)
{
    std::vector<int> keys;
    for (const auto& o : objects) keys.push_back(o->key());
    return keys;
}

TEST(Frame, NewFrameDefaults)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    EXPECT_EQ(frame->typeIndex(), 4);
    EXPECT_TRUE(frame->cameras(0).empty());
    EXPECT_TRUE(frame->markers(0).empty());
    EXPECT_TRUE(frame->scalebars(0).empty());
    EXPECT_EQ(frame->path(), "");
    EXPECT_EQ(frame->dataFolder("model"), "");
    EXPECT_TRUE(frame->isLoaded());
    EXPECT_TRUE(frame->isModified());
    EXPECT_EQ(&frame->mutex(), &chunk->addFrame()->mutex());
    EXPECT_EQ(frame->chunk(), chunk);
}

TEST(Frame, CameraListsFilterAndReorder)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    for (int k : {5, 9, 2}) chunk->addCamera(k, nullptr);
    EXPECT_EQ(keysOf(frame->camerasByKeys({2, 9})), (std::vector<int>{9, 2}));
    chunk->camera(9)->setEnabled(false);
    chunk->camera(2)->setSelected(true);
    chunk->camera(5)->setSelected(true);
    EXPECT_EQ(keysOf(frame->cameras(0)), (std::vector<int>{5, 9, 2}));
    EXPECT_EQ(keysOf(frame->cameras(0x1 | 0x4)), (std::vector<int>{5, 2}));
    EXPECT_FALSE(frame->cameraAt(3));
    EXPECT_FALSE(frame->camera(7));
    EXPECT_EQ(frame->cameraKeys(0x4), (std::set<int>{2, 5}));

    frame->setModified(false, 0);
    frame->setCameraOrder({2, 5, 2, 7});
    EXPECT_EQ(keysOf(frame->cameras(0)), (std::vector<int>{2, 5}));
    EXPECT_TRUE(frame->isModified());

    EXPECT_THROW(frame->camerasFor({chunk->camera(5), nullptr}), null_camera);
    EXPECT_THROW(frame->camerasFor({chunk->camera(9)}), null_camera); // dropped by the order
    EXPECT_EQ(keysOf(frame->camerasFor({chunk->camera(2), chunk->camera(5)})), (std::vector<int>{2, 5}));

    auto sensor = chunk->addSensor();
    chunk->camera(5)->setSensor(sensor);
    EXPECT_EQ(keysOf(frame->sensorCameras(sensor)), (std::vector<int>{5}));
    EXPECT_THROW(frame->sensorCameras(nullptr), null_sensor);

    // A second counterpart under a listed key is refused and marks nothing.
    frame->setModified(false, 0);
    EXPECT_THROW(frame->addCamera(chunk->camera(5)), std::runtime_error);
    EXPECT_FALSE(frame->isModified());
}

TEST(Frame, RemovingCamerasDropsProjectionsAndAssetEntries)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    chunk->addCamera(1, nullptr);
    chunk->addCamera(2, nullptr);
    auto marker = frame->marker(chunk->addMarker()->key());
    MarkerProjection p;
    p.x = 3;
    p.valid = true;
    marker->setProjection({6, 1}, p);
    marker->setProjection({6, 2}, p);
    marker->setProjection({22, 1}, p);
    chunk->addModel();
    auto model = std::make_shared<TestAsset>(23);
    frame->addAsset(23, model);

    frame->removeCameras({1}, ProgressCallback());
    EXPECT_EQ(keysOf(frame->cameras(0)), (std::vector<int>{2}));
    EXPECT_EQ(marker->projectionKeys(), (std::set<MarkerProjectionKey>{{6, 2}, {22, 1}}));
    EXPECT_EQ(model->removedKeys, (std::set<int>{1}));
    EXPECT_FALSE(marker->projection({6, 1}).valid);
    EXPECT_EQ(marker->projection({6, 2}), p);

    frame->removeMarkers({42});
    EXPECT_EQ(frame->markers(0).size(), 1u);
    frame->removeMarkers({marker->key()});
    EXPECT_TRUE(frame->markers(0).empty());
}

TEST(Frame, ScalebarsJoinTheFramesOwnEndPoints)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    auto a = frame->createCamera();
    auto b = frame->createCamera();
    ASSERT_TRUE(a && b);
    auto bar = frame->createScalebar(a, b);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->camera1(), a);
    EXPECT_EQ(bar->camera2(), b);
    EXPECT_EQ(chunk->scalebar(bar->key())->camera1(), a->cameraBase());

    auto m1 = frame->createMarker();
    auto fid = frame->createFiducial();
    auto markerBar = frame->createScalebar(m1, fid);
    EXPECT_EQ(markerBar->marker1(), m1);
    EXPECT_EQ(markerBar->marker2(), fid);
    EXPECT_EQ(frame->scalebarFor(*chunk->scalebar(markerBar->key())), markerBar);

    chunk->scalebar(bar->key())->setSelected(true);
    EXPECT_EQ(keysOf(frame->scalebars(0x1)), (std::vector<int>{bar->key()}));
    EXPECT_EQ(frame->scalebars(0x2).size(), 2u); // bit 0x2 means nothing to scale bars
}

TEST(Frame, ObjectsOfADroppedChunk)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    chunk.reset();
    EXPECT_FALSE(frame->chunk());
    EXPECT_FALSE(frame->createCamera());
    EXPECT_FALSE(frame->createMarker());
    EXPECT_TRUE(frame->cameraKeys(0).empty());
    EXPECT_FALSE(frame->hasActiveAsset(23));
    frame->addAsset(23, std::make_shared<TestAsset>(23));
    EXPECT_TRUE(frame->assets(23, 0).empty());
}

TEST(Frame, AssetTableByChunkRecords)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    auto model = std::make_shared<TestAsset>(23);

    // A record key the chunk does not have.
    EXPECT_THROW(frame->setAsset(23, 3, model), null_asset);
    EXPECT_FALSE(model->frame());

    // addAsset makes the first record and stores the model under it.
    SignalLog log;
    frame->addAsset(23, model);
    EXPECT_EQ(chunk->activeAssetKey(23), 0);
    EXPECT_EQ(model->key(), 0);
    EXPECT_EQ(model->frame(), frame);
    EXPECT_EQ(model->assetBase(), chunk->asset(23, 0));
    EXPECT_EQ(frame->activeAsset(23), model);
    EXPECT_TRUE(frame->hasActiveAsset(23));
    EXPECT_EQ(log.masksOf(frame.get()), (std::vector<int>{0x404000}));

    // The same object again: nothing.
    log.clear();
    frame->setAsset(23, 0, model);
    EXPECT_TRUE(log.masksOf(frame.get()).empty());

    // An asset of another frame is refused in both frames.
    auto other = chunk->addFrame();
    other->setAsset(23, 0, model);
    EXPECT_FALSE(other->asset(23, 0));
    EXPECT_EQ(model->frame(), frame);

    // No active record of the type: an empty asset does nothing.
    log.clear();
    frame->addAsset(22, nullptr);
    EXPECT_TRUE(log.masksOf(frame.get()).empty());
    EXPECT_EQ(chunk->activeAssetKey(22), -1);

    // With records but none active, the chunk-active look-up is empty.
    chunk->setActiveModel(-1);
    EXPECT_FALSE(frame->activeAsset(23));
    EXPECT_EQ(frame->asset(23), model); // the list's own active key
}

TEST(Frame, ReplacingAnAssetRecordsFoldersAndTellsObservers)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    chunk->addModel(3);
    chunk->addModel(1);
    auto first = std::make_shared<TestAsset>(23, "p/1/old/model.zip");
    auto second = std::make_shared<TestAsset>(23, "p/1/new/model.zip");
    frame->setAsset(23, 3, first);
    frame->setAsset(23, 1, std::make_shared<TestAsset>(23));
    EXPECT_EQ(frame->assetKeys(23, 0), (std::set<int>{1, 3}));
    EXPECT_EQ(keysOf(frame->assets(23, 0)), (std::vector<int>{3, 1})); // the chunk's order
    EXPECT_EQ(frame->pendingFolders(), (std::vector<std::string>{"p/1/old"}));

    std::vector<std::tuple<Frame*, int, int>> removed;
    testing::ScopedConnection<Frame*, int, int> observer(assetRemovalObservers(), [&](Frame* f, int type, int key) {
        removed.emplace_back(f, type, key);
    });
    SignalLog log;
    frame->setAsset(23, 3, second);
    EXPECT_FALSE(first->frame());
    EXPECT_EQ(frame->obsoleteFolders(), (std::vector<std::string>{"p/1/old"}));
    EXPECT_EQ(frame->pendingFolders(), (std::vector<std::string>{"p/1/old", "p/1/new"}));
    EXPECT_EQ(removed, (std::vector<std::tuple<Frame*, int, int>>{{frame.get(), 23, 3}}));
    EXPECT_EQ(log.masksOf(frame.get()), (std::vector<int>{0x404000}));

    // The asset that left can go into a frame again.
    auto another = chunk->addFrame();
    another->setAsset(23, 1, first);
    EXPECT_EQ(first->frame(), another);

    frame->clearFolderLists(true, false);
    EXPECT_TRUE(frame->obsoleteFolders().empty());
    EXPECT_EQ(frame->pendingFolders().size(), 2u);
    frame->removeAssets(23, {1, 3});
    EXPECT_TRUE(frame->assets(23, 0).empty());
}

TEST(Frame, AssetFilterAndSetModified)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    chunk->addModel(0);
    chunk->addModel(1);
    frame->setAsset(23, 0, std::make_shared<TestAsset>(23));
    frame->setAsset(23, 1, std::make_shared<TestAsset>(23));
    chunk->asset(23, 1)->setEnabled(false);
    EXPECT_EQ(frame->assetKeys(23, 0x1), (std::set<int>{0}));
    EXPECT_EQ(frame->assetKeys(23, 0x4), (std::set<int>{0}));
    EXPECT_TRUE(frame->assetKeys(23, 0x1 | 0x40).empty()); // nothing selected inside
    EXPECT_EQ(frame->assetKeys(23, 0x20).size(), 2u);

    SignalLog log;
    frame->setModified(true, 0);
    EXPECT_TRUE(frame->isModified());
    frame->setModified(false, 0x404000);
    EXPECT_FALSE(frame->isModified());
    EXPECT_TRUE(log.masksOf(frame.get()).empty());

    frame->setAssetOrder(23, {1, 0});
    EXPECT_EQ(keysOf(frame->assets(23, 0)), (std::vector<int>{1, 0}));
    EXPECT_TRUE(frame->isModified());
}

TEST(Frame, DataFoldersAreUniqueBesideTheArchive)
{
    testing::TempFolder temp;
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    frame->setPath(temp / "frame.zip");
    EXPECT_EQ(frame->pathFolder(), temp.path().string());
    EXPECT_EQ(frame->dataFolder("model"), temp / "model");
    EXPECT_EQ(frame->dataFolder("model"), temp / "model.1");
    EXPECT_TRUE(fs::is_directory(temp / "model.1"));
    frame->setPath("a/b/c.zip");
    EXPECT_EQ(frame->pathFolder(), "a/b");
    frame->setPath("c.zip");
    EXPECT_EQ(frame->pathFolder(), "");
}

TEST(Frame, LoadReadsOnceAcrossThreads)
{
    testing::InstalledDocumentIO installed;
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    frame->setLoaded(false);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { frame->load(); });
    for (auto& t : threads) t.join();
    frame->load();
    EXPECT_EQ(installed.io->frameReads.load(), 1);
    EXPECT_TRUE(frame->isLoaded());
    EXPECT_FALSE(frame->isModified());
}

TEST(Frame, SaveOfAnUnloadedFrameWritesNothingButClearsTheLists)
{
    testing::InstalledDocumentIO installed;
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    chunk->addModel(0);
    frame->setAsset(23, 0, std::make_shared<TestAsset>(23, "x/a/model.zip"));
    frame->setAsset(23, 0, std::make_shared<TestAsset>(23, "x/b/model.zip"));
    frame->setLoaded(false);
    frame->save("x/0/frame.zip");
    EXPECT_EQ(installed.io->frameWrites.load(), 0);
    EXPECT_TRUE(frame->pendingFolders().empty());
    EXPECT_TRUE(frame->obsoleteFolders().empty());
}

TEST(Frame, ThumbnailsAndStoredImagesFollowCopiesAndKeyChanges)
{
    auto chunk = makeChunk();
    auto source = chunk->addFrame();
    auto target = chunk->addFrame();
    source->addNewThumbnails();
    source->addNewImages();
    auto thumbs = source->loadedThumbnails();
    auto images = source->loadedImages();
    thumbs->setThumbnail(1, blobFromString("thumb one"));
    thumbs->setThumbnail(2, blobFromString("thumb two"));
    images->setImage(2, blobFromString("image two"));

    // A copy into another frame keeps every camera's bytes and its own kind.
    thumbs->copy(target, -1, ProgressCallback());
    images->copy(target, -1, ProgressCallback());
    auto copiedThumbs = target->loadedThumbnails();
    auto copiedImages = target->loadedImages();
    ASSERT_TRUE(copiedThumbs);
    ASSERT_TRUE(copiedImages);
    EXPECT_EQ(copiedThumbs->cameraKeys(), (std::vector<int>{1, 2}));
    EXPECT_EQ(blobToString(copiedThumbs->thumbnail(2)), "thumb two");
    EXPECT_EQ(blobToString(copiedImages->image(2)), "image two");

    // Removed cameras take their images along; renumbered ones keep them,
    // and cameras missing from the map lose theirs.
    copiedThumbs->removeKeys({1}, ProgressCallback());
    EXPECT_EQ(copiedThumbs->cameraKeys(), (std::vector<int>{2}));
    thumbs->remapKeys({{2, 7}});
    EXPECT_EQ(thumbs->cameraKeys(), (std::vector<int>{7}));
    EXPECT_EQ(blobToString(thumbs->thumbnail(7)), "thumb two");
    EXPECT_EQ(blobToString(copiedThumbs->thumbnail(2)), "thumb two");
}

} // namespace
} // namespace omb
