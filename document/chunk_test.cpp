#include "document/chunk.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/component.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/group.h"
#include "document/marker_base.h"
#include "document/null_object.h"
#include "document/sensor.h"
#include "document/testing/signal_log.h"
#include "document/testing/temp_folder.h"
#include "document/workspace/workspace.h"

namespace omb {
namespace {

using testing::SignalLog;

std::vector<int> keysOf(const auto& objects)
{
    std::vector<int> keys;
    for (const auto& o : objects) keys.push_back(o->key());
    return keys;
}

TEST(Chunk, NewChunkDefaults)
{
    auto chunk = makeChunk();
    EXPECT_EQ(chunk->key(), -1);
    EXPECT_EQ(chunk->typeIndex(), 3);
    EXPECT_FALSE(chunk->workspace());
    EXPECT_EQ(chunk->frameCount(), 0u);
    EXPECT_FALSE(chunk->activeFrame());
    EXPECT_EQ(chunk->activeFrameIndex(), 0u);
    EXPECT_EQ(chunk->frameIndex(4), 0u);
    EXPECT_TRUE(chunk->frameKeysInOrder().empty());
    EXPECT_TRUE(chunk->allAssets().empty() && chunk->allAssetGroups().empty());
    EXPECT_EQ(chunk->activeAssetKey(23), -1);
    EXPECT_EQ(chunk->activeAssetGroupKey(23), -1);
    EXPECT_EQ(chunk->assetNextKey(30), 0);
    EXPECT_EQ(chunk->activeComponentKey(), -1);
    EXPECT_EQ(chunk->activeCameraTrackKey(), -1);
    EXPECT_EQ(chunk->activeLaserScanKey(), -1);
    EXPECT_EQ(chunk->activeLaserScanGroupKey(), -1);
    EXPECT_EQ(chunk->referenceAngles(), 1);
    EXPECT_EQ(chunk->primaryChannel(), -1);
    EXPECT_EQ(chunk->imageBrightness(), 1.0);
    EXPECT_EQ(chunk->imageContrast(), 1.0);
    EXPECT_EQ(chunk->accuracy(), ChunkAccuracy());
    EXPECT_EQ(chunk->accuracy().markerLocation, (vector3<double>{0.005, 0.005, 0.005}));
    EXPECT_EQ(chunk->transform(), ChunkTransform());
    EXPECT_EQ(chunk->region(), ChunkRegion());
    EXPECT_EQ(chunk->viewPlane(), (std::array<double, 4>{}));
    EXPECT_TRUE(chunk->isLoaded());
    EXPECT_TRUE(chunk->isModified(false));
    EXPECT_EQ(chunk->label(), "");
    EXPECT_TRUE(chunk->enabled());
    EXPECT_FALSE(chunk->selected());
    EXPECT_FALSE(chunk->chunk());
    EXPECT_FALSE(chunk->asset(23, 0));
    EXPECT_TRUE(chunk->files().empty());
}

TEST(Chunk, CreatingObjectsReportsTheListBits)
{
    auto chunk = makeChunk();
    SignalLog log;
    chunk->addSensor();
    chunk->addCameraGroup();
    chunk->addCamera();
    chunk->addCameraTrack();
    chunk->addMarkerGroup();
    chunk->addScalebarGroup();
    chunk->addComponent();
    chunk->addFrame();
    chunk->addModel();
    chunk->addAsset(31);
    chunk->addAsset(21);
    chunk->addAssetGroup(26);
    EXPECT_EQ(log.masksOf(chunk.get()), (std::vector<int>{0x100, 0x400, 0x200, 0x800, 0x2000, 0x8000, 0x4000000,
                                                          0x20000, 0x10000, 0x8000000}));
}

TEST(Chunk, DuplicateKeysAreRefusedWithoutCounterparts)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    chunk->addCamera(3, nullptr);
    SignalLog log;
    try {
        chunk->addCamera(3, nullptr);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Duplicate element keys not allowed");
    }
    EXPECT_EQ(chunk->cameraCount(0), 1u);
    EXPECT_EQ(frame->cameras(0).size(), 1u);
    EXPECT_TRUE(log.masksOf(chunk.get()).empty());
}

TEST(Chunk, GeneratedLabels)
{
    auto chunk = makeChunk();
    EXPECT_EQ(chunk->addComponent()->label(), "Component 1");
    chunk->component(0)->setLabel("Component 2");
    chunk->addComponent(7, nullptr)->setLabel("Component x");
    chunk->addComponent(8, nullptr)->setLabel("Other 9");
    EXPECT_EQ(chunk->addComponent()->label(), "Component 3");

    chunk->addMarker(0, nullptr)->setLabel("point 9");
    chunk->addMarker(1, nullptr)->setLabel("point 10");
    chunk->addMarker(2, nullptr)->setLabel("point99");
    auto m = chunk->addMarker();
    EXPECT_EQ(m->label(), "point 11");
    EXPECT_EQ(m->key(), 3);

    auto f1 = chunk->addFiducial();
    EXPECT_EQ(f1->type(), MarkerBase::Fiducial);
    EXPECT_EQ(f1->label(), "1");
    f1->setLabel("4");
    chunk->addFiducial()->setLabel("x");
    chunk->addMarker(20, nullptr)->setLabel("17");
    EXPECT_EQ(chunk->addFiducial()->label(), "5");

    chunk->addCameraGroup(3, nullptr);
    auto g = chunk->addCameraGroup();
    EXPECT_EQ(g->key(), 4);
    EXPECT_EQ(g->label(), "Group 5");

    auto a = chunk->addMarker(30, nullptr);
    a->setLabel("A");
    auto b = chunk->addMarker(31, nullptr);
    b->setLabel("B");
    EXPECT_EQ(chunk->addScalebar(a, b)->label(), "A_B");
    auto ca = chunk->addCamera();
    ca->setLabel("c1");
    auto cb = chunk->addCamera();
    cb->setLabel("c2");
    EXPECT_EQ(chunk->addScalebar(ca, cb)->label(), "c1_c2");
}

TEST(Chunk, NewPointCloudGroupDoesNotBecomeActive)
{
    auto chunk = makeChunk();
    chunk->addAssetGroup(22);
    EXPECT_EQ(chunk->activeAssetGroupKey(22), -1);
    chunk->addAssetGroup(23);
    EXPECT_EQ(chunk->activeAssetGroupKey(23), 0);
    EXPECT_EQ(chunk->activeAssetGroup(23)->label(), "Group 1");
}

TEST(Chunk, FramesGetCounterpartsOfCamerasMarkersAndScalebars)
{
    auto chunk = makeChunk();
    auto first = chunk->addFrame();
    auto c1 = chunk->addCamera(), c2 = chunk->addCamera();
    auto m1 = chunk->addMarker(), m2 = chunk->addMarker();
    chunk->addScalebar(m1, m2);
    chunk->addScalebar(c1, c2);
    auto second = chunk->addFrame();
    for (const auto& f : {first, second}) {
        EXPECT_EQ(keysOf(f->cameras(0)), (std::vector<int>{0, 1}));
        EXPECT_EQ(keysOf(f->markers(0)), (std::vector<int>{0, 1}));
        ASSERT_EQ(f->scalebars(0).size(), 2u);
        auto byMarkers = f->scalebar(0), byCameras = f->scalebar(1);
        EXPECT_EQ(byMarkers->marker1(), f->marker(0));
        EXPECT_EQ(byMarkers->marker2(), f->marker(1));
        EXPECT_FALSE(byMarkers->camera1());
        EXPECT_EQ(byCameras->camera1(), f->camera(0));
        EXPECT_EQ(byCameras->camera2(), f->camera(1));
        // Every frame starts with an empty thumbnails asset.
        EXPECT_TRUE(f->loadedThumbnails());
    }
    EXPECT_EQ(chunk->activeAssetKey(31), 0);
    EXPECT_EQ(chunk->activeFrame(), first);
    chunk->setActiveFrameIndex(1);
    EXPECT_EQ(chunk->activeFrame(), second);
}

TEST(Chunk, RemovingRigMembersLeavesNoLinkToAMissingCameraOrSensor)
{
    testing::TempFolder folder;
    auto w = Workspace::create();
    auto chunk = w->addChunk();
    auto rgb = chunk->addSensor(), nir = chunk->addSensor();
    nir->setMaster(rgb);
    auto spare = chunk->addSensor(), spareSlave = chunk->addSensor();
    spareSlave->setMaster(spare);
    // Three rigs of a master and a slave camera; the second without sensors, so
    // that reopening does not complete it again.
    std::vector<std::shared_ptr<CameraBase>> masters, slaves;
    for (int i = 0; i < 3; ++i) {
        masters.push_back(chunk->addCamera());
        slaves.push_back(chunk->addCamera());
        slaves.back()->setMaster(masters.back());
        if (i == 1) continue;
        masters.back()->setSensor(rgb);
        slaves.back()->setSensor(nir);
    }
    auto photo = std::make_shared<Photo>();
    photo->setPath("/p/a.jpg");
    chunk->frames().front()->camera(slaves[0]->key())->setPhoto(photo);

    chunk->removeCameras({masters[0]->key()}, ProgressCallback()); // the master takes its slave along
    EXPECT_FALSE(chunk->camera(slaves[0]->key()));
    EXPECT_FALSE(chunk->frames().front()->camera(slaves[0]->key()));
    chunk->removeCameras({slaves[1]->key()}, ProgressCallback()); // the master stays, without slaves
    EXPECT_TRUE(masters[1]->slaveKeys().empty());
    EXPECT_EQ(masters[1]->rigCameras(), (std::vector<std::shared_ptr<CameraBase>>{masters[1]}));
    chunk->removeSensors({spare->key()}); // likewise the slave sensor
    EXPECT_FALSE(chunk->sensor(spareSlave->key()));
    EXPECT_EQ(chunk->sensorCount(0), 2u);

    ASSERT_TRUE(w->saveAs(folder / "p.cvx", ProgressCallback()));
    auto opened = Workspace::create();
    ASSERT_TRUE(opened->open(folder / "p.cvx"));
    const auto c = opened->loadedChunk(chunk->key());
    ASSERT_TRUE(c);
    EXPECT_EQ(keysOf(c->cameras(0)), (std::vector<int>{masters[1]->key(), masters[2]->key(), slaves[2]->key()}));
    EXPECT_TRUE(c->camera(masters[1]->key())->slaveKeys().empty());
    EXPECT_EQ(c->camera(slaves[2]->key())->masterKey(), masters[2]->key());
    EXPECT_EQ(c->sensor(nir->key())->masterKey(), rgb->key());
    EXPECT_EQ(c->sensorCount(0), 2u);
}

TEST(Chunk, ActiveFrameFallsBackToTheFirstFrame)
{
    auto chunk = makeChunk();
    chunk->addFrame(5, nullptr);
    chunk->addFrame(2, nullptr);
    chunk->removeFrame(5);
    chunk->addFrame(5, nullptr);
    // Removing the active frame made 2 active; a dangling key shows the first.
    EXPECT_EQ(chunk->activeFrame()->key(), 2);
    EXPECT_EQ(chunk->frameKeysInOrder(), (std::vector<int>{2, 5}));
    EXPECT_EQ(chunk->frameKeysAt({0, 7}), (std::set<int>{2}));
    EXPECT_EQ(chunk->frameIndex(5), 1u);
    EXPECT_EQ(chunk->frameIndex(9), 2u);
}

TEST(Chunk, RemovingFramesChoosesTheNextActiveFrame)
{
    struct Case {
        std::set<int> removed;
        int expectedActive;
        std::vector<int> masks;
    };
    const Case cases[] = {
        {{2, 3}, 4, {0x20000, 0x40000}},
        {{2, 3, 4}, 1, {0x20000, 0x40000}},
        {{1}, 2, {0x20000}},
        {{1, 2, 3, 4}, -1, {0x20000}},
    };
    for (const Case& c : cases) {
        auto chunk = makeChunk();
        for (int k : {1, 2, 3, 4}) chunk->addFrame(k, nullptr);
        chunk->setActiveFrameIndex(1); // frame 2
        SignalLog log;
        chunk->removeFrames(c.removed);
        auto active = chunk->activeFrame();
        EXPECT_EQ(active ? active->key() : -1, c.expectedActive);
        EXPECT_EQ(log.masksOf(chunk.get()), c.masks);
    }
}

TEST(Chunk, SetModifiedKeepsAFalseFlagAndEmitsTheMask)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    auto marker = chunk->addMarker();
    frame->marker(marker->key())->position(false, 0);
    EXPECT_EQ(chunk->markerPositionCache().size(), 1u);
    SignalLog log;
    chunk->setModified(false, 0x40000);
    EXPECT_FALSE(chunk->isModified(false));
    EXPECT_EQ(chunk->markerPositionCache().size(), 1u);
    EXPECT_EQ(log.masksOf(chunk.get()), (std::vector<int>{0x40000}));

    log.clear();
    chunk->setModified(true, 0);
    EXPECT_EQ(chunk->markerPositionCache().size(), 0u);
    EXPECT_TRUE(log.masksOf(chunk.get()).empty());

    chunk->setSignalsBlocked(true);
    chunk->setModifiedFlag(false, false);
    chunk->setActiveModel(4);
    EXPECT_TRUE(chunk->isModified(false));
    EXPECT_TRUE(log.masksOf(chunk.get()).empty());
    chunk->setSignalsBlocked(false);

    // A modified frame shows in the deep test only.
    chunk->setModifiedFlag(false, true);
    EXPECT_FALSE(chunk->isModified(true));
    frame->markDataModified(true);
    EXPECT_FALSE(chunk->isModified(false));
    EXPECT_TRUE(chunk->isModified(true));
}

TEST(Chunk, SettersReportTheirBits)
{
    auto chunk = makeChunk();
    SignalLog log;
    chunk->setActiveAsset(26, 5);
    chunk->setActiveAsset(26, 5);
    EXPECT_EQ(chunk->activeAssetKey(26), 5);
    EXPECT_FALSE(chunk->activeAsset(26));
    chunk->setReferenceAngles(0);
    chunk->setReferenceAngles(2);
    chunk->setReferenceAngles(2);
    EXPECT_EQ(chunk->referenceAngles(), 2);
    chunk->setActiveFrameIndex(0); // no frames: nothing
    chunk->setPrimaryChannel(1);
    chunk->setActiveLaserScan(3);
    chunk->setActiveAssetGroup(22, 1);
    chunk->setActiveCameraTrack(2);
    chunk->setActiveCameraTrack(2);
    EXPECT_EQ(log.masksOf(chunk.get()),
              (std::vector<int>{0x10000, 0x200000, 0x400000, 0x10000, 0x8000000, 0x800}));

    chunk->setAssetNextKey(27, 9);
    EXPECT_EQ(chunk->assetNextKey(27), 9);
    EXPECT_EQ(chunk->addOrthomosaic()->key(), 9);
}

TEST(Chunk, ImageRange)
{
    auto chunk = makeChunk();
    EXPECT_EQ(chunk->imageRange(), std::make_pair(0.0, 1.0));
    SignalLog log;
    chunk->setImageRange(0.2, 0.6);
    EXPECT_DOUBLE_EQ(chunk->imageBrightness(), 1.25);
    EXPECT_DOUBLE_EQ(chunk->imageContrast(), 2.0);
    EXPECT_EQ(log.masksOf(chunk.get()), (std::vector<int>{0x800000, 0x800000}));
    chunk->setImageRange(0.25, 0.75);
    EXPECT_DOUBLE_EQ(chunk->imageRange().first, 0.25);
    EXPECT_DOUBLE_EQ(chunk->imageRange().second, 0.75);

    // Ranges that give no finite factors are refused and change nothing.
    log.clear();
    EXPECT_THROW(chunk->setImageRange(0.5, 0.5), invalid_parameter);
    EXPECT_THROW(chunk->setImageRange(-0.5, 0.5), invalid_parameter);
    EXPECT_THROW(chunk->setImageRange(std::numeric_limits<double>::quiet_NaN(), 1), invalid_parameter);
    EXPECT_DOUBLE_EQ(chunk->imageContrast(), 2.0);
    EXPECT_TRUE(log.masksOf(chunk.get()).empty());
}

TEST(Chunk, ViewPlaneIsReportedWithoutMarkingModified)
{
    auto chunk = makeChunk();
    chunk->setModifiedFlag(false, false);
    SignalLog log;
    chunk->setViewPlane({0, 0, 1, -2});
    EXPECT_EQ(chunk->viewPlane(), (std::array<double, 4>{0, 0, 1, -2}));
    EXPECT_FALSE(chunk->isModified(false));
    EXPECT_EQ(log.masksOf(chunk.get()), (std::vector<int>{0x2000000}));
}

TEST(Chunk, FilteredListsAndJoins)
{
    auto chunk = makeChunk();
    auto c0 = chunk->addCamera(), c1 = chunk->addCamera(), c2 = chunk->addCamera();
    c1->setEnabled(false);
    c2->setSelected(true);
    EXPECT_EQ(chunk->cameraKeys(0x1), (std::set<int>{0, 2}));
    EXPECT_EQ(chunk->cameraKeysInOrder(0x4), (std::vector<int>{2}));
    EXPECT_EQ(chunk->cameraCount(0x1 | 0x4), 1u);
    EXPECT_FALSE(chunk->cameraAt(3));
    EXPECT_EQ(keysOf(chunk->camerasWithKeys({2, 0, 9})), (std::vector<int>{0, 2}));

    auto station = chunk->addCameraGroup();
    station->setType(CameraGroup::Station);
    chunk->addCameraGroup();
    EXPECT_EQ(chunk->stationGroupKeys(), (std::set<int>{0}));

    auto component = chunk->addComponent();
    c0->setComponent(component);
    c2->setComponent(component);
    EXPECT_EQ(chunk->componentCameraKeys(component), (std::set<int>{0, 2}));
    EXPECT_THROW(chunk->componentCameraKeys(nullptr), null_component);
    auto cloud = chunk->addPointCloud();
    cloud->setComponent(component);
    chunk->addPointCloud();
    EXPECT_EQ(chunk->componentAssetKeys(component, 22), (std::set<int>{0}));
    EXPECT_THROW(chunk->scanCameraKeys(nullptr), null_asset);
    EXPECT_TRUE(chunk->scanCameraKeys(cloud).empty());
    c1->setScanAsset(cloud);
    EXPECT_EQ(chunk->scanCameraKeys(cloud), (std::set<int>{1}));

    // The active-record bit is tested outside the chunk mutex.
    EXPECT_EQ(chunk->assetKeys(22, 0x4), (std::set<int>{0}));
    EXPECT_EQ(chunk->assetCount(22, 0x4), 1u);
    EXPECT_EQ(chunk->assetCount(25, 0), 0u);

    auto m0 = chunk->addMarker(), m1 = chunk->addMarker();
    m1->setType(MarkerBase::Internal);
    EXPECT_EQ(chunk->internalMarkerKeys(), (std::set<int>{1}));
    EXPECT_EQ(chunk->markerCount(0x1), 1u);
    EXPECT_FALSE(chunk->markerAt(2));
    (void)m0;
}

TEST(Chunk, TransformMirrorsTheActiveComponent)
{
    auto chunk = makeChunk();
    ChunkTransform t;
    t.setScale(2);
    SignalLog log;
    chunk->setTransform(t);
    chunk->setTransform(t);
    EXPECT_EQ(chunk->transform(), t);
    EXPECT_EQ(log.masksOf(chunk.get()), (std::vector<int>{0x100000}));

    auto a = chunk->addComponent(); // active: the first one added
    auto b = chunk->addComponent();
    log.clear();
    ChunkTransform u;
    u.translation = {1, 2, 3};
    u.translationSet = true;
    chunk->setTransform(u);
    EXPECT_EQ(a->transform(), u);
    EXPECT_EQ(chunk->transform(), u);
    EXPECT_EQ(log.masksOf(chunk.get()), (std::vector<int>{0x100000}));
    EXPECT_EQ(log.masksOf(a.get()), (std::vector<int>{0x100}));

    // Through the component: each side reports once.
    log.clear();
    ChunkTransform w;
    w.setScale(5);
    a->setTransform(w);
    EXPECT_EQ(chunk->transform(), w);
    EXPECT_EQ(log.masksOf(chunk.get()), (std::vector<int>{0x100000}));
    EXPECT_EQ(log.masksOf(a.get()), (std::vector<int>{0x100}));

    ChunkTransform bad = w;
    bad.scale = std::numeric_limits<double>::infinity();
    EXPECT_THROW(chunk->setTransform(bad), std::runtime_error);
    EXPECT_THROW(a->setTransform(bad), std::runtime_error);
    EXPECT_EQ(chunk->transform(), w);

    ChunkRegion r;
    r.size = {1, 1, 1};
    b->setRegion(r);
    log.clear();
    chunk->setActiveComponent(b->key());
    chunk->setActiveComponent(b->key());
    EXPECT_EQ(log.masksOf(chunk.get()), (std::vector<int>{0x4000000}));
    EXPECT_EQ(chunk->transform(), ChunkTransform());
    EXPECT_EQ(chunk->region(), r);
    chunk->setActiveComponent(-1);
    EXPECT_EQ(chunk->region(), r); // the last values stay the chunk's own
    EXPECT_FALSE(b->isActive());
    EXPECT_FALSE(b->matches(0x1));
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST(Chunk, CoordinateSystems)
{
    auto chunk = makeChunk();
    EXPECT_TRUE(chunk->crsCopy2() == localCoordinateSystem());
    EXPECT_TRUE(chunk->crs() == localCoordinateSystem());
    EXPECT_FALSE(chunk->hasCameraCrs());
    EXPECT_FALSE(chunk->hasMarkerCrs());
    EXPECT_TRUE(chunk->cameraReferenceCrs() == localCoordinateSystem());

    SignalLog log;
    chunk->setCrs(CoordinateSystem());
    EXPECT_TRUE(log.masksOf(chunk.get()).empty());

    const CoordinateSystem geographic(4326), geocentric(4978);
    ASSERT_TRUE(geographic.isDefined() && geocentric.isDefined());
    chunk->setCrs(geographic, geocentric);
    EXPECT_TRUE(chunk->crsCopy2() == geographic);
    EXPECT_TRUE(chunk->crs() == geocentric);
    chunk->setCrs(geocentric);
    EXPECT_TRUE(chunk->crs() == geocentric);
    try {
        chunk->setCrs(geographic, geographic);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Invalid global crs: ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(chunk->crsCopy2() == geocentric);

    chunk->setCameraCrs(geographic);
    EXPECT_TRUE(chunk->hasCameraCrs());
    EXPECT_TRUE(chunk->cameraReferenceCrs() == geographic);
    EXPECT_TRUE(chunk->markerReferenceCrs() == geocentric);
    EXPECT_EQ(log.masksOf(chunk.get()), (std::vector<int>{0x200000, 0x200000, 0x200000}));

    // An asset group without a global system of its own uses the chunk's.
    auto group = chunk->addAssetGroup(22);
    EXPECT_TRUE(group->globalCrs() == geocentric);
    EXPECT_FALSE(group->isAligned());
    group->setTransform(matrix4x4<double>::identity());
    EXPECT_TRUE(group->isAligned());
    EXPECT_FALSE(group->isReferenced()); // the chunk transform is incomplete
    group->setCrs(geographic, geocentric);
    EXPECT_TRUE(group->isReferenced());
    EXPECT_TRUE(group->isAligned()); // same datum as the chunk's system
    EXPECT_TRUE(chunk->addAssetGroup(22, group)->crs() == geographic);

    matrix4x4<double> m = matrix4x4<double>::identity();
    m(0, 3) = 1;
    auto plain = chunk->addAssetGroup(23);
    plain->setTransform(m);
    ChunkTransform t;
    t.setScale(2);
    chunk->setTransform(t);
    EXPECT_EQ(plain->worldMatrix(), t.matrix() * m);
    EXPECT_EQ(group->worldMatrix(), matrix4x4<double>::identity());
}

} // namespace
} // namespace omb
