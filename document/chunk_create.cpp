// Creating the chunk's objects under a given or the next free key.

#include <cstdlib>

#include "document/asset.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/component.h"
#include "base/fs/file_ops.h"
#include "base/fs/path.h"
#include "base/fs/relative_path.h"
#include "base/mutex_pool.h"
#include "document/detail/make_shared.h"
#include "document/detail/reading_scope.h"
#include "document/frame.h"
#include "document/group.h"
#include "document/marker_base.h"
#include "document/sensor.h"

namespace omb {

using detail::makeShared;

namespace {

// Asset kinds whose records are added without a report: shapes, tie
// points, masks, thumbnails, chessboards.
bool silentAssetKind(int type) { return type == 19 || type == 21 || type == 29 || type == 31 || type == 37; }

// One more than the largest number that follows the prefix in the labels
// (read as atoi reads it); 1 when no label carries the prefix.
template <class T>
int nextLabelNumber(const std::vector<std::shared_ptr<T>>& objects, const std::string& prefix)
{
    int largest = 0;
    for (const auto& o : objects) {
        const std::string label = o->label();
        if (label.compare(0, prefix.size(), prefix) != 0 || label.size() < prefix.size()) continue;
        largest = std::max(largest, std::atoi(label.c_str() + prefix.size()));
    }
    return largest + 1;
}

std::string groupLabel(int key) { return "Group " + std::to_string(key + 1); }

} // namespace

template <class T>
int Chunk::nextKeyOf(const KeyedObjectList<T>& list) const
{
    std::lock_guard<std::mutex> lock(mutex());
    return list.nextKey();
}

template <class T>
std::shared_ptr<T> Chunk::newObject(int key)
{
    return makeShared<T>(selfAs<Chunk>(), key);
}

namespace {

template <class T>
void insertLocked(std::mutex& mutex, KeyedObjectList<T>& list, const std::shared_ptr<T>& object)
{
    std::lock_guard<std::mutex> lock(mutex);
    list.insert(object);
}

} // namespace

// ---------------------------------------------------------------- sensors, groups, tracks, components

std::shared_ptr<Sensor> Chunk::addSensor(int key, const std::shared_ptr<Sensor>& source)
{
    auto object = newObject<Sensor>(key);
    if (source) object->copyFrom(*source);
    insertLocked(mutex(), sensorList_, object);
    setModified(true, ChunkChange::sensors);
    return object;
}

std::shared_ptr<Sensor> Chunk::addSensor(const std::shared_ptr<Sensor>& source)
{
    return addSensor(nextKeyOf(sensorList_), source);
}

std::shared_ptr<CameraGroup> Chunk::addCameraGroup(int key, const std::shared_ptr<CameraGroup>& source)
{
    auto object = newObject<CameraGroup>(key);
    if (source) object->copyFrom(*source);
    insertLocked(mutex(), cameraGroupList_, object);
    setModified(true, ChunkChange::cameraGroups);
    return object;
}

std::shared_ptr<CameraGroup> Chunk::addCameraGroup(const std::shared_ptr<CameraGroup>& source)
{
    auto object = addCameraGroup(nextKeyOf(cameraGroupList_), source);
    if (!source) object->setLabel(groupLabel(object->key()));
    return object;
}

std::shared_ptr<CameraTrack> Chunk::addCameraTrack(int key, const std::shared_ptr<CameraTrack>& source)
{
    auto object = newObject<CameraTrack>(key);
    if (source) object->copyFrom(*source);
    insertLocked(mutex(), cameraTrackList_, object);
    setModified(true, ChunkChange::cameraTracks);
    return object;
}

std::shared_ptr<CameraTrack> Chunk::addCameraTrack(const std::shared_ptr<CameraTrack>& source)
{
    return addCameraTrack(nextKeyOf(cameraTrackList_), source);
}

std::shared_ptr<MarkerGroup> Chunk::addMarkerGroup(int key, const std::shared_ptr<MarkerGroup>& source)
{
    auto object = newObject<MarkerGroup>(key);
    if (source) object->copyFrom(*source);
    insertLocked(mutex(), markerGroupList_, object);
    setModified(true, ChunkChange::markerGroups);
    return object;
}

std::shared_ptr<MarkerGroup> Chunk::addMarkerGroup(const std::shared_ptr<MarkerGroup>& source)
{
    auto object = addMarkerGroup(nextKeyOf(markerGroupList_), source);
    if (!source) object->setLabel(groupLabel(object->key()));
    return object;
}

std::shared_ptr<ScalebarGroup> Chunk::addScalebarGroup(int key, const std::shared_ptr<ScalebarGroup>& source)
{
    auto object = newObject<ScalebarGroup>(key);
    if (source) object->copyFrom(*source);
    insertLocked(mutex(), scalebarGroupList_, object);
    setModified(true, ChunkChange::scalebarGroups);
    return object;
}

std::shared_ptr<ScalebarGroup> Chunk::addScalebarGroup(const std::shared_ptr<ScalebarGroup>& source)
{
    auto object = addScalebarGroup(nextKeyOf(scalebarGroupList_), source);
    if (!source) object->setLabel(groupLabel(object->key()));
    return object;
}

std::shared_ptr<Component> Chunk::addComponent(int key, const std::shared_ptr<Component>& source)
{
    auto object = newObject<Component>(key);
    if (source) object->copyFrom(*source);
    insertLocked(mutex(), componentList_, object);
    setModified(true, ChunkChange::components);
    return object;
}

std::shared_ptr<Component> Chunk::addComponent(const std::shared_ptr<Component>& source)
{
    auto object = addComponent(nextKeyOf(componentList_), source);
    if (!source) object->setLabel("Component " + std::to_string(nextLabelNumber(components(0), "Component ")));
    return object;
}

// ---------------------------------------------------------------- cameras, markers, scale bars

std::shared_ptr<CameraBase> Chunk::addCamera(int key, const std::shared_ptr<CameraBase>& source)
{
    auto object = newObject<CameraBase>(key);
    if (source) object->copyFrom(*source);
    insertLocked(mutex(), cameraList_, object);
    for (const auto& f : loadedFrames()) f->addCamera(object);
    setModified(true, ChunkChange::cameras);
    return object;
}

std::shared_ptr<CameraBase> Chunk::addCamera(const std::shared_ptr<CameraBase>& source)
{
    return addCamera(nextKeyOf(cameraList_), source);
}

std::shared_ptr<MarkerBase> Chunk::addMarker(int key, const std::shared_ptr<MarkerBase>& source)
{
    auto object = newObject<MarkerBase>(key);
    if (source) object->copyFrom(*source);
    insertLocked(mutex(), markerList_, object);
    for (const auto& f : loadedFrames()) f->addMarker(object);
    setModified(true, ChunkChange::markers);
    return object;
}

std::shared_ptr<MarkerBase> Chunk::addMarker(const std::shared_ptr<MarkerBase>& source)
{
    auto object = addMarker(nextKeyOf(markerList_), source);
    if (!source) object->setLabel("point " + std::to_string(nextLabelNumber(markers(0), "point ")));
    return object;
}

std::shared_ptr<MarkerBase> Chunk::addFiducial()
{
    auto object = addMarker(nextKeyOf(markerList_), nullptr);
    object->setType(MarkerBase::Fiducial);
    object->setLabel(std::to_string(nextLabelNumber(markers(0x4), "")));
    return object;
}

std::shared_ptr<ScalebarBase> Chunk::addScalebar(int key, const std::shared_ptr<MarkerBase>& a,
                                                 const std::shared_ptr<MarkerBase>& b)
{
    auto object = newObject<ScalebarBase>(key);
    object->setMarkers(a, b);
    insertLocked(mutex(), scalebarList_, object);
    for (const auto& f : loadedFrames()) f->addScalebar(object, a, b);
    setModified(true, ChunkChange::scalebars);
    return object;
}

std::shared_ptr<ScalebarBase> Chunk::addScalebar(const std::shared_ptr<MarkerBase>& a,
                                                 const std::shared_ptr<MarkerBase>& b)
{
    auto object = addScalebar(nextKeyOf(scalebarList_), a, b);
    object->setLabel((a ? a->label() : std::string()) + "_" + (b ? b->label() : std::string()));
    return object;
}

std::shared_ptr<ScalebarBase> Chunk::addScalebar(int key, const std::shared_ptr<CameraBase>& a,
                                                 const std::shared_ptr<CameraBase>& b)
{
    auto object = newObject<ScalebarBase>(key);
    object->setCameras(a, b);
    insertLocked(mutex(), scalebarList_, object);
    for (const auto& f : loadedFrames()) f->addScalebar(object, a, b);
    setModified(true, ChunkChange::scalebars);
    return object;
}

std::shared_ptr<ScalebarBase> Chunk::addScalebar(const std::shared_ptr<CameraBase>& a,
                                                 const std::shared_ptr<CameraBase>& b)
{
    auto object = addScalebar(nextKeyOf(scalebarList_), a, b);
    object->setLabel((a ? a->label() : std::string()) + "_" + (b ? b->label() : std::string()));
    return object;
}

// ---------------------------------------------------------------- frames

std::shared_ptr<Frame> Chunk::addFrame(int key, const std::shared_ptr<Frame>& source)
{
    auto frame = newObject<Frame>(key);
    for (const auto& c : cameras(0)) frame->addCamera(c);
    for (const auto& m : markers(0)) frame->addMarker(m);
    for (const auto& s : scalebars(0)) {
        auto m1 = s->marker1(), m2 = s->marker2();
        auto c1 = s->camera1(), c2 = s->camera2();
        if (m1 && m2)
            frame->addScalebar(s, m1, m2);
        else if (c1 && c2)
            frame->addScalebar(s, c1, c2);
    }
    if (source) frame->copyFrom(*source);

    const std::string chunkFolder = folder();
    if (!chunkFolder.empty()) {
        const std::string frameFolder = chunkFolder + "/" + std::to_string(key);
        if (!detail::DocumentReadScope::active()) createDirectory(frameFolder);
        frame->setPath(frameFolder + "/frame.zip");
    }
    {
        std::lock_guard<std::mutex> lock(mutex());
        frameList_.insert(frame);
        const std::string frameFolder = frame->pathFolder();
        if (!frameFolder.empty()) newFrameFolders_.push_back(frameFolder);
    }
    frame->addNewThumbnails();
    setModified(true, ChunkChange::frames);
    return frame;
}

std::shared_ptr<Frame> Chunk::addFrame() { return addFrame(nextKeyOf(frameList_), nullptr); }

// ---------------------------------------------------------------- asset records and groups

std::shared_ptr<AssetGroup> Chunk::addAssetGroup(int type, int key, const std::shared_ptr<AssetGroup>& source)
{
    auto object = makeShared<AssetGroup>(selfAs<Chunk>(), key, type);
    if (source) object->copyFrom(*source);
    {
        std::lock_guard<std::mutex> lock(mutex());
        auto& list = assetGroupLists_[type];
        const int previousActive = list.activeKey();
        list.insert(object);
        // A new point-cloud group never becomes active by being added.
        if (type == 22) list.setActiveKey(previousActive);
    }
    setModified(true, ChunkChange::assetGroups);
    return object;
}

std::shared_ptr<AssetGroup> Chunk::addAssetGroup(int type, const std::shared_ptr<AssetGroup>& source)
{
    int key;
    {
        std::lock_guard<std::mutex> lock(mutex());
        auto it = assetGroupLists_.find(type);
        key = it == assetGroupLists_.end() ? 0 : it->second.nextKey();
    }
    auto object = addAssetGroup(type, key, source);
    if (!source) object->setLabel(groupLabel(object->key()));
    return object;
}

std::shared_ptr<AssetBase> Chunk::addAsset(int type, int key, const std::shared_ptr<AssetBase>& source)
{
    auto object = makeShared<AssetBase>(selfAs<Chunk>(), key, type);
    if (source) object->copyFrom(*source);
    {
        std::lock_guard<std::mutex> lock(mutex());
        assetLists_[type].insert(object);
    }
    if (!silentAssetKind(type)) setModified(true, ChunkChange::assets);
    return object;
}

std::shared_ptr<AssetBase> Chunk::addAsset(int type, const std::shared_ptr<AssetBase>& source)
{
    return addAsset(type, assetNextKey(type), source);
}

} // namespace omb
