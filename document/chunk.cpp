#include "document/chunk.h"

#include "base/failure.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/component.h"
#include "document/detail/locked_list.h"
#include "document/detail/make_shared.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/group.h"
#include "document/marker_base.h"
#include "document/null_object.h"
#include "document/sensor.h"

namespace omb {

using namespace detail;

std::shared_ptr<Chunk> makeChunk(const std::shared_ptr<Workspace>& workspace, int key)
{
    return makeShared<Chunk>(std::weak_ptr<Workspace>(workspace), workspace ? key : -1);
}

Chunk::Chunk(const std::weak_ptr<Workspace>& workspace, int key)
    : ChunkObject(kTypeIndex, key, nullptr),
      crs_(localCoordinateSystem()),
      globalCrs_(localCoordinateSystem()),
      workspace_(workspace)
{
}

Chunk::~Chunk()
{
    try {
        discardNewFrameFolders();
    } catch (const std::exception& e) {
        printWarningText(e.what());
    } catch (...) {
    }
}

std::shared_ptr<Workspace> Chunk::workspace() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return workspace_.lock();
}

void Chunk::setWorkspace(const std::weak_ptr<Workspace>& workspace, int key)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        workspace_ = workspace;
    }
    setKey(key);
}

// ---------------------------------------------------------------- frames

std::shared_ptr<Frame> Chunk::activeFrame()
{
    std::shared_ptr<Frame> f;
    {
        std::lock_guard<std::mutex> lock(mutex());
        f = frameList_.active();
        if (!f) f = frameList_.at(0);
    }
    if (f) f->load();
    return f;
}

std::shared_ptr<Frame> Chunk::frame(int key) const { return lockedGet(mutex(), frameList_, key); }

std::shared_ptr<Frame> Chunk::loadedFrame(int key)
{
    auto f = frame(key);
    if (f) f->load();
    return f;
}

std::shared_ptr<Frame> Chunk::loadedFrameAt(size_t position)
{
    auto f = lockedAt(mutex(), frameList_, position);
    if (f) f->load();
    return f;
}

Chunk::List<Frame> Chunk::frames() const { return lockedItems(mutex(), frameList_); }

Chunk::List<Frame> Chunk::loadedFrames()
{
    auto list = frames();
    for (const auto& f : list) f->load();
    return list;
}

Chunk::List<Frame> Chunk::framesWithKeys(const std::set<int>& keys) const
{
    return lockedWithKeys(mutex(), frameList_, keys);
}

Chunk::List<Frame> Chunk::loadedFramesWithKeys(const std::set<int>& keys)
{
    auto list = framesWithKeys(keys);
    for (const auto& f : list) f->load();
    return list;
}

std::set<int> Chunk::frameKeys() const { return lockedKeys(mutex(), frameList_, 0); }

std::vector<int> Chunk::frameKeysInOrder() const { return lockedKeysInOrder(mutex(), frameList_, 0); }

std::set<int> Chunk::frameKeysAt(const std::set<size_t>& positions) const
{
    std::set<int> keys;
    std::lock_guard<std::mutex> lock(mutex());
    for (size_t p : positions)
        if (auto f = frameList_.at(p)) keys.insert(f->key());
    return keys;
}

size_t Chunk::frameIndex(int key) const
{
    std::lock_guard<std::mutex> lock(mutex());
    return frameList_.indexOf(key);
}

size_t Chunk::frameCount() const { return lockedCount(mutex(), frameList_, 0); }

size_t Chunk::activeFrameIndex() const
{
    std::lock_guard<std::mutex> lock(mutex());
    const size_t p = frameList_.indexOf(frameList_.activeKey());
    return p == frameList_.size() ? 0 : p;
}

// ---------------------------------------------------------------- cameras, groups, tracks, sensors

std::shared_ptr<CameraBase> Chunk::camera(int key) const { return lockedGet(mutex(), cameraList_, key); }
std::shared_ptr<CameraBase> Chunk::cameraAt(size_t p) const { return lockedAt(mutex(), cameraList_, p); }
std::set<int> Chunk::cameraKeys(int flags) const { return lockedKeys(mutex(), cameraList_, flags); }
std::vector<int> Chunk::cameraKeysInOrder(int flags) const { return lockedKeysInOrder(mutex(), cameraList_, flags); }
Chunk::List<CameraBase> Chunk::camerasWithKeys(const std::set<int>& k) const { return lockedWithKeys(mutex(), cameraList_, k); }
Chunk::List<CameraBase> Chunk::cameras(int flags) const { return lockedFiltered(mutex(), cameraList_, flags); }
size_t Chunk::cameraCount(int flags) const { return lockedCount(mutex(), cameraList_, flags); }

std::shared_ptr<CameraGroup> Chunk::cameraGroup(int key) const { return lockedGet(mutex(), cameraGroupList_, key); }
std::shared_ptr<CameraGroup> Chunk::cameraGroupAt(size_t p) const { return lockedAt(mutex(), cameraGroupList_, p); }
std::set<int> Chunk::cameraGroupKeys(int flags) const { return lockedKeys(mutex(), cameraGroupList_, flags); }
std::vector<int> Chunk::cameraGroupKeysInOrder(int flags) const
{
    return lockedKeysInOrder(mutex(), cameraGroupList_, flags);
}
Chunk::List<CameraGroup> Chunk::cameraGroupsWithKeys(const std::set<int>& k) const
{
    return lockedWithKeys(mutex(), cameraGroupList_, k);
}
Chunk::List<CameraGroup> Chunk::cameraGroups(int flags) const { return lockedFiltered(mutex(), cameraGroupList_, flags); }

std::set<int> Chunk::stationGroupKeys() const
{
    std::set<int> keys;
    for (const auto& g : lockedItems(mutex(), cameraGroupList_))
        if (g->type() == CameraGroup::Station) keys.insert(g->key());
    return keys;
}

std::shared_ptr<CameraTrack> Chunk::cameraTrack(int key) const { return lockedGet(mutex(), cameraTrackList_, key); }
std::shared_ptr<CameraTrack> Chunk::cameraTrackAt(size_t p) const { return lockedAt(mutex(), cameraTrackList_, p); }
std::shared_ptr<CameraTrack> Chunk::activeCameraTrack() const { return lockedActive(mutex(), cameraTrackList_); }
int Chunk::activeCameraTrackKey() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return cameraTrackList_.activeKey();
}
std::vector<int> Chunk::cameraTrackKeysInOrder() const { return lockedKeysInOrder(mutex(), cameraTrackList_, 0); }
Chunk::List<CameraTrack> Chunk::cameraTracksWithKeys(const std::set<int>& k) const
{
    return lockedWithKeys(mutex(), cameraTrackList_, k);
}
Chunk::List<CameraTrack> Chunk::cameraTracks() const { return lockedItems(mutex(), cameraTrackList_); }

std::shared_ptr<Sensor> Chunk::sensor(int key) const { return lockedGet(mutex(), sensorList_, key); }
std::shared_ptr<Sensor> Chunk::sensorAt(size_t p) const { return lockedAt(mutex(), sensorList_, p); }
std::set<int> Chunk::sensorKeys(int flags) const { return lockedKeys(mutex(), sensorList_, flags); }
std::vector<int> Chunk::sensorKeysInOrder(int flags) const { return lockedKeysInOrder(mutex(), sensorList_, flags); }
Chunk::List<Sensor> Chunk::sensorsWithKeys(const std::set<int>& k) const { return lockedWithKeys(mutex(), sensorList_, k); }
Chunk::List<Sensor> Chunk::sensors(int flags) const { return lockedFiltered(mutex(), sensorList_, flags); }
size_t Chunk::sensorCount(int flags) const { return lockedCount(mutex(), sensorList_, flags); }

// ---------------------------------------------------------------- components

std::shared_ptr<Component> Chunk::component(int key) const { return lockedGet(mutex(), componentList_, key); }
std::shared_ptr<Component> Chunk::componentAt(size_t p) const { return lockedAt(mutex(), componentList_, p); }
std::shared_ptr<Component> Chunk::activeComponent() const { return lockedActive(mutex(), componentList_); }
int Chunk::activeComponentKey() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return componentList_.activeKey();
}
std::set<int> Chunk::componentKeys(int flags) const { return lockedKeys(mutex(), componentList_, flags); }
Chunk::List<Component> Chunk::componentsWithKeys(const std::set<int>& k) const
{
    return lockedWithKeys(mutex(), componentList_, k);
}
Chunk::List<Component> Chunk::components(int flags) const { return lockedFiltered(mutex(), componentList_, flags); }

// ---------------------------------------------------------------- markers, scale bars

std::shared_ptr<MarkerBase> Chunk::marker(int key) const { return lockedGet(mutex(), markerList_, key); }
std::shared_ptr<MarkerBase> Chunk::markerAt(size_t p) const { return lockedAt(mutex(), markerList_, p); }
std::set<int> Chunk::markerKeys(int flags) const { return lockedKeys(mutex(), markerList_, flags); }
std::vector<int> Chunk::markerKeysInOrder(int flags) const { return lockedKeysInOrder(mutex(), markerList_, flags); }
Chunk::List<MarkerBase> Chunk::markersWithKeys(const std::set<int>& k) const { return lockedWithKeys(mutex(), markerList_, k); }
Chunk::List<MarkerBase> Chunk::markers(int flags) const { return lockedFiltered(mutex(), markerList_, flags); }
size_t Chunk::markerCount(int flags) const { return lockedCount(mutex(), markerList_, flags); }
std::set<int> Chunk::internalMarkerKeys() const { return markerKeys(0x2); }

std::shared_ptr<MarkerGroup> Chunk::markerGroup(int key) const { return lockedGet(mutex(), markerGroupList_, key); }
std::shared_ptr<MarkerGroup> Chunk::markerGroupAt(size_t p) const { return lockedAt(mutex(), markerGroupList_, p); }
std::set<int> Chunk::markerGroupKeys(int flags) const { return lockedKeys(mutex(), markerGroupList_, flags); }
std::vector<int> Chunk::markerGroupKeysInOrder(int flags) const
{
    return lockedKeysInOrder(mutex(), markerGroupList_, flags);
}
Chunk::List<MarkerGroup> Chunk::markerGroupsWithKeys(const std::set<int>& k) const
{
    return lockedWithKeys(mutex(), markerGroupList_, k);
}
Chunk::List<MarkerGroup> Chunk::markerGroups(int flags) const { return lockedFiltered(mutex(), markerGroupList_, flags); }
size_t Chunk::markerGroupCount(int flags) const { return lockedCount(mutex(), markerGroupList_, flags); }

std::shared_ptr<ScalebarBase> Chunk::scalebar(int key) const { return lockedGet(mutex(), scalebarList_, key); }
std::shared_ptr<ScalebarBase> Chunk::scalebarAt(size_t p) const { return lockedAt(mutex(), scalebarList_, p); }
std::set<int> Chunk::scalebarKeys(int flags) const { return lockedKeys(mutex(), scalebarList_, flags); }
Chunk::List<ScalebarBase> Chunk::scalebarsWithKeys(const std::set<int>& k) const
{
    return lockedWithKeys(mutex(), scalebarList_, k);
}
Chunk::List<ScalebarBase> Chunk::scalebars(int flags) const { return lockedFiltered(mutex(), scalebarList_, flags); }
size_t Chunk::scalebarCount(int flags) const { return lockedCount(mutex(), scalebarList_, flags); }

std::shared_ptr<ScalebarGroup> Chunk::scalebarGroup(int key) const { return lockedGet(mutex(), scalebarGroupList_, key); }
std::set<int> Chunk::scalebarGroupKeys(int flags) const { return lockedKeys(mutex(), scalebarGroupList_, flags); }
Chunk::List<ScalebarGroup> Chunk::scalebarGroups(int flags) const
{
    return lockedFiltered(mutex(), scalebarGroupList_, flags);
}
size_t Chunk::scalebarGroupCount(int flags) const { return lockedCount(mutex(), scalebarGroupList_, flags); }

// ---------------------------------------------------------------- asset records and groups

namespace {

template <class T>
const KeyedObjectList<T>* listOf(const std::map<int, KeyedObjectList<T>>& lists, int type)
{
    auto it = lists.find(type);
    return it == lists.end() ? nullptr : &it->second;
}

template <class T>
std::vector<std::shared_ptr<T>> filteredCopy(std::vector<std::shared_ptr<T>> items, int flags)
{
    if (flags == 0) return items;
    std::vector<std::shared_ptr<T>> result;
    for (auto& item : items)
        if (item->matches(flags)) result.push_back(std::move(item));
    return result;
}

} // namespace

std::shared_ptr<AssetBase> Chunk::activeAsset(int type) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto list = listOf(assetLists_, type);
    return list ? list->active() : nullptr;
}

int Chunk::activeAssetKey(int type) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto list = listOf(assetLists_, type);
    return list ? list->activeKey() : -1;
}

std::shared_ptr<AssetBase> Chunk::asset(int type, int key) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto list = listOf(assetLists_, type);
    return list ? list->get(key) : nullptr;
}

std::set<int> Chunk::assetKeys(int type, int flags) const
{
    std::set<int> keys;
    for (const auto& a : assets(type, flags)) keys.insert(a->key());
    return keys;
}

std::vector<int> Chunk::assetKeysInOrder(int type) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto list = listOf(assetLists_, type);
    return list ? list->keysInOrder() : std::vector<int>();
}

Chunk::List<AssetBase> Chunk::assetsWithKeys(int type, const std::set<int>& keys) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto list = listOf(assetLists_, type);
    return list ? list->objectsWithKeys(keys) : List<AssetBase>();
}

// The records are copied under the mutex and tested after it is released:
// the test of bit 0x4 asks the chunk for its active key.
Chunk::List<AssetBase> Chunk::assets(int type, int flags) const
{
    List<AssetBase> items;
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (auto list = listOf(assetLists_, type)) items = list->items();
    }
    return filteredCopy(std::move(items), flags);
}

size_t Chunk::assetCount(int type, int flags) const { return assets(type, flags).size(); }

Chunk::List<AssetBase> Chunk::allAssets() const
{
    List<AssetBase> result;
    std::lock_guard<std::mutex> lock(mutex());
    for (const auto& kv : assetLists_) result.insert(result.end(), kv.second.items().begin(), kv.second.items().end());
    return result;
}

int Chunk::assetNextKey(int type) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto list = listOf(assetLists_, type);
    return list ? list->nextKey() : 0;
}

std::shared_ptr<AssetGroup> Chunk::activeAssetGroup(int type) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto list = listOf(assetGroupLists_, type);
    return list ? list->active() : nullptr;
}

int Chunk::activeAssetGroupKey(int type) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto list = listOf(assetGroupLists_, type);
    return list ? list->activeKey() : -1;
}

std::shared_ptr<AssetGroup> Chunk::assetGroup(int type, int key) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto list = listOf(assetGroupLists_, type);
    return list ? list->get(key) : nullptr;
}

std::set<int> Chunk::assetGroupKeys(int type) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto list = listOf(assetGroupLists_, type);
    return list ? list->keys() : std::set<int>();
}

Chunk::List<AssetGroup> Chunk::assetGroups(int type) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto list = listOf(assetGroupLists_, type);
    return list ? list->items() : List<AssetGroup>();
}

Chunk::List<AssetGroup> Chunk::assetGroupsWithKeys(int type, const std::set<int>& keys) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto list = listOf(assetGroupLists_, type);
    return list ? list->objectsWithKeys(keys) : List<AssetGroup>();
}

Chunk::List<AssetGroup> Chunk::allAssetGroups() const
{
    List<AssetGroup> result;
    std::lock_guard<std::mutex> lock(mutex());
    for (const auto& kv : assetGroupLists_)
        result.insert(result.end(), kv.second.items().begin(), kv.second.items().end());
    return result;
}

std::set<int> Chunk::scanCameraKeys(const std::shared_ptr<AssetBase>& record) const
{
    if (!record) throw null_asset();
    const int key = record->key();
    std::set<int> keys;
    for (const auto& c : cameras(0))
        if (auto scan = c->scanAsset(); scan && scan->key() == key) keys.insert(c->key());
    return keys;
}

std::set<int> Chunk::componentCameraKeys(const std::shared_ptr<Component>& component) const
{
    if (!component) throw null_component();
    const int key = component->key();
    std::set<int> keys;
    for (const auto& c : cameras(0))
        if (auto comp = c->component(); comp && comp->key() == key) keys.insert(c->key());
    return keys;
}

std::set<int> Chunk::componentAssetKeys(const std::shared_ptr<Component>& component, int type) const
{
    if (!component) throw null_component();
    const int key = component->key();
    std::set<int> keys;
    for (const auto& a : assets(type, 0))
        if (auto comp = a->component(); comp && comp->key() == key) keys.insert(a->key());
    return keys;
}

void Chunk::clearObjects()
{
    // The objects are released after the mutex: a frame's destructor asks
    // the chunk for its path.
    KeyedObjectList<Frame> frames;
    KeyedObjectList<Sensor> sensors;
    KeyedObjectList<CameraGroup> cameraGroups;
    KeyedObjectList<CameraBase> cameras;
    KeyedObjectList<MarkerGroup> markerGroups;
    KeyedObjectList<MarkerBase> markers;
    KeyedObjectList<ScalebarGroup> scalebarGroups;
    KeyedObjectList<ScalebarBase> scalebars;
    std::map<int, KeyedObjectList<AssetBase>> assets;
    {
        std::lock_guard<std::mutex> lock(mutex());
        std::swap(frames, frameList_);
        std::swap(sensors, sensorList_);
        std::swap(cameraGroups, cameraGroupList_);
        std::swap(cameras, cameraList_);
        std::swap(markerGroups, markerGroupList_);
        std::swap(markers, markerList_);
        std::swap(scalebarGroups, scalebarGroupList_);
        std::swap(scalebars, scalebarList_);
        std::swap(assets, assetLists_);
    }
    loaded_.store(true);
}

// ---------------------------------------------------------------- free helpers

std::shared_ptr<Camera> frameCameraOf(const Frame& frame, const CameraBase& camera) { return frame.camera(camera.key()); }

std::set<int> singleKeySet(int key) { return {key}; }

void addTypedKeys(std::set<std::pair<int, int>>& typed, int type, const std::set<int>& keys)
{
    for (int key : keys) typed.emplace(type, key);
}

std::set<std::pair<int, int>> typedKeySet(int type, const std::set<int>& keys)
{
    std::set<std::pair<int, int>> typed;
    addTypedKeys(typed, type, keys);
    return typed;
}

} // namespace omb
