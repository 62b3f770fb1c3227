#include "document/frame.h"

#include <algorithm>

#include "base/errors.h"
#include "document/asset.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "base/fs/file_ops.h"
#include "base/fs/path.h"
#include "base/fs/relative_path.h"
#include "base/mutex_pool.h"
#include "document/detail/make_shared.h"
#include "document/detail/owned_folders.h"
#include "document/document_io.h"
#include "document/frame_objects.h"
#include "document/marker_base.h"
#include "document/null_object.h"
#include "document/sensor.h"

namespace omb {

using detail::makeShared;

namespace {

// The change mask that a change of an asset of the type reports.
int assetChangeMask(int type)
{
    switch (type) {
    case 19: return 0x440000;
    case 21: return 0x400800;
    case 22: return 0x402000;
    case 23: return 0x404000;
    case 25: return 0x408000;
    case 26: return 0x410000;
    case 27: return 0x420000;
    case 28: return 0x400100;
    case 29: return 0x400200;
    case 30: return 0x401000;
    case 31: return 0x400400;
    case 37: return 0x600000;
    default: return 0x400000;
    }
}

void loadAll(const std::vector<std::shared_ptr<Asset>>& assets)
{
    const ProgressCallback quiet;
    for (const auto& a : assets) a->load(quiet);
}

template <class T>
std::shared_ptr<T> lookup(std::mutex& mutex, const KeyedObjectList<T>& list, int key)
{
    std::lock_guard<std::mutex> lock(mutex);
    return list.get(key);
}

} // namespace

Signal<Frame*, int, int>& assetRemovalObservers()
{
    static Signal<Frame*, int, int> signal;
    return signal;
}

Frame::Frame(const std::shared_ptr<Chunk>& chunk, int key) : ChunkObject(kTypeIndex, key, chunk) {}

Frame::~Frame() { discardPendingFolders(); }

void Frame::setModified(bool modified, int changes)
{
    modified_.store(modified);
    if (modified && changes != 0) emitModified(changes);
}

void Frame::markDataModified(bool modified)
{
    if (modified)
        if (auto owner = chunk()) owner->markerPositionCache().clear();
    modified_.store(modified);
}

void Frame::afterListChange()
{
    if (auto owner = chunk()) owner->markerPositionCache().clear();
    modified_.store(true);
}

template <class T>
std::vector<std::shared_ptr<T>> Frame::filtered(std::vector<std::shared_ptr<T>> items, int flags)
{
    if (flags == 0) return items;
    std::vector<std::shared_ptr<T>> result;
    for (auto& item : items)
        if (item->matches(flags)) result.push_back(std::move(item));
    return result;
}

// ---------------------------------------------------------------- cameras

std::shared_ptr<Camera> Frame::camera(int key) const { return lookup(mutex(), cameraList_, key); }

std::shared_ptr<Camera> Frame::cameraAt(size_t position) const
{
    std::lock_guard<std::mutex> lock(mutex());
    return cameraList_.at(position);
}

std::set<int> Frame::cameraKeys(int flags) const
{
    auto owner = chunk();
    return owner ? owner->cameraKeys(flags) : std::set<int>();
}

Frame::CameraList Frame::camerasByKeys(const std::set<int>& keys) const
{
    std::lock_guard<std::mutex> lock(mutex());
    return cameraList_.objectsWithKeys(keys);
}

Frame::CameraList Frame::cameras(int flags) const
{
    CameraList items;
    {
        std::lock_guard<std::mutex> lock(mutex());
        items = cameraList_.items();
    }
    return filtered(std::move(items), flags);
}

Frame::CameraList Frame::sensorCameras(const std::shared_ptr<Sensor>& sensor) const
{
    if (!sensor) throw null_sensor();
    CameraList result;
    for (auto& c : cameras(0)) {
        auto base = c->cameraBase();
        auto s = base ? base->sensor() : nullptr;
        if (s && s->key() == sensor->key()) result.push_back(c);
    }
    return result;
}

Frame::CameraList Frame::camerasFor(const std::vector<std::shared_ptr<CameraBase>>& bases) const
{
    CameraList result;
    result.reserve(bases.size());
    for (const auto& base : bases) {
        if (!base) throw null_camera();
        auto c = camera(base->key());
        if (!c) throw null_camera();
        result.push_back(std::move(c));
    }
    return result;
}

std::shared_ptr<Camera> Frame::addCamera(const std::shared_ptr<CameraBase>& base)
{
    auto object = makeShared<Camera>(selfAs<Frame>(), base);
    {
        std::lock_guard<std::mutex> lock(mutex());
        cameraList_.insert(object);
    }
    afterListChange();
    return object;
}

std::shared_ptr<Camera> Frame::createCamera()
{
    auto owner = chunk();
    if (!owner) return nullptr;
    auto base = owner->addCamera(nullptr);
    return camera(base->key());
}

void Frame::removeCameras(const std::set<int>& keys, const ProgressCallback& progress)
{
    MarkerList markerCopy;
    {
        std::lock_guard<std::mutex> lock(mutex());
        markerCopy = markerList_.items();
    }
    for (const auto& m : markerCopy) m->removeCameraProjections(keys);
    for (const auto& a : allAssets()) a->removeKeys(keys, progress);
    {
        std::lock_guard<std::mutex> lock(mutex());
        cameraList_.removeKeys(keys);
    }
    afterListChange();
}

void Frame::setCameraOrder(const std::vector<int>& keys)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        cameraList_.reorder(keys);
    }
    afterListChange();
}

// ---------------------------------------------------------------- markers

std::shared_ptr<Marker> Frame::marker(int key) const { return lookup(mutex(), markerList_, key); }

std::shared_ptr<Marker> Frame::markerAt(size_t position) const
{
    std::lock_guard<std::mutex> lock(mutex());
    return markerList_.at(position);
}

Frame::MarkerList Frame::markersByKeys(const std::set<int>& keys) const
{
    std::lock_guard<std::mutex> lock(mutex());
    return markerList_.objectsWithKeys(keys);
}

Frame::MarkerList Frame::markers(int flags) const
{
    MarkerList items;
    {
        std::lock_guard<std::mutex> lock(mutex());
        items = markerList_.items();
    }
    return filtered(std::move(items), flags);
}

std::shared_ptr<Marker> Frame::addMarker(const std::shared_ptr<MarkerBase>& base)
{
    auto object = makeShared<Marker>(selfAs<Frame>(), base);
    {
        std::lock_guard<std::mutex> lock(mutex());
        markerList_.insert(object);
    }
    afterListChange();
    return object;
}

std::shared_ptr<Marker> Frame::createMarker()
{
    auto owner = chunk();
    if (!owner) return nullptr;
    return marker(owner->addMarker(nullptr)->key());
}

std::shared_ptr<Marker> Frame::createFiducial()
{
    auto owner = chunk();
    if (!owner) return nullptr;
    return marker(owner->addFiducial()->key());
}

void Frame::removeMarkers(const std::set<int>& keys)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        markerList_.removeKeys(keys);
    }
    afterListChange();
}

void Frame::setMarkerOrder(const std::vector<int>& keys)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        markerList_.reorder(keys);
    }
    afterListChange();
}

// ---------------------------------------------------------------- scale bars

std::shared_ptr<Scalebar> Frame::scalebar(int key) const { return lookup(mutex(), scalebarList_, key); }

std::shared_ptr<Scalebar> Frame::scalebarFor(const Object& object) const { return scalebar(object.key()); }

std::shared_ptr<Scalebar> Frame::scalebarAt(size_t position) const
{
    std::lock_guard<std::mutex> lock(mutex());
    return scalebarList_.at(position);
}

Frame::ScalebarList Frame::scalebarsByKeys(const std::set<int>& keys) const
{
    std::lock_guard<std::mutex> lock(mutex());
    return scalebarList_.objectsWithKeys(keys);
}

Frame::ScalebarList Frame::scalebars(int flags) const
{
    ScalebarList items;
    {
        std::lock_guard<std::mutex> lock(mutex());
        items = scalebarList_.items();
    }
    return filtered(std::move(items), flags);
}

std::shared_ptr<Scalebar> Frame::addScalebar(const std::shared_ptr<ScalebarBase>& base,
                                             const std::shared_ptr<CameraBase>& first,
                                             const std::shared_ptr<CameraBase>& second)
{
    auto object = makeShared<Scalebar>(selfAs<Frame>(), base);
    auto b = second ? camera(second->key()) : nullptr;
    auto a = first ? camera(first->key()) : nullptr;
    object->setCameras(a, b);
    {
        std::lock_guard<std::mutex> lock(mutex());
        scalebarList_.insert(object);
    }
    afterListChange();
    return object;
}

std::shared_ptr<Scalebar> Frame::addScalebar(const std::shared_ptr<ScalebarBase>& base,
                                             const std::shared_ptr<MarkerBase>& first,
                                             const std::shared_ptr<MarkerBase>& second)
{
    auto object = makeShared<Scalebar>(selfAs<Frame>(), base);
    auto b = second ? marker(second->key()) : nullptr;
    auto a = first ? marker(first->key()) : nullptr;
    object->setMarkers(a, b);
    {
        std::lock_guard<std::mutex> lock(mutex());
        scalebarList_.insert(object);
    }
    afterListChange();
    return object;
}

std::shared_ptr<Scalebar> Frame::createScalebar(const std::shared_ptr<Camera>& first,
                                                const std::shared_ptr<Camera>& second)
{
    auto owner = chunk();
    if (!owner) return nullptr;
    auto base = owner->addScalebar(first ? first->cameraBase() : nullptr, second ? second->cameraBase() : nullptr);
    return scalebar(base->key());
}

std::shared_ptr<Scalebar> Frame::createScalebar(const std::shared_ptr<Marker>& first,
                                                const std::shared_ptr<Marker>& second)
{
    auto owner = chunk();
    if (!owner) return nullptr;
    auto base = owner->addScalebar(first ? first->markerBase() : nullptr, second ? second->markerBase() : nullptr);
    return scalebar(base->key());
}

void Frame::removeScalebars(const std::set<int>& keys)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        scalebarList_.removeKeys(keys);
    }
    afterListChange();
}

void Frame::setScalebarOrder(const std::vector<int>& keys)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        scalebarList_.reorder(keys);
    }
    afterListChange();
}

void Frame::copyFrom(const Frame& source)
{
    if (&source == this) return;
    for (const auto& c : source.cameras(0))
        if (auto mine = camera(c->key())) mine->copyFrom(*c);
    for (const auto& m : source.markers(0))
        if (auto mine = marker(m->key())) mine->copyFrom(*m);
    for (const auto& s : source.scalebars(0))
        if (auto mine = scalebar(s->key())) mine->copyMetaFrom(*s);
}

// ---------------------------------------------------------------- assets

std::shared_ptr<Asset> Frame::asset(int type) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto it = assetLists_.find(type);
    return it == assetLists_.end() ? nullptr : it->second.active();
}

std::shared_ptr<Asset> Frame::loadedAsset(int type) const
{
    auto a = asset(type);
    if (a && !a->isLoaded()) a->load(ProgressCallback());
    return a;
}

std::shared_ptr<Asset> Frame::asset(int type, int key) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto it = assetLists_.find(type);
    return it == assetLists_.end() ? nullptr : it->second.get(key);
}

std::shared_ptr<Asset> Frame::loadedAsset(int type, int key) const
{
    auto a = asset(type, key);
    if (a && !a->isLoaded()) a->load(ProgressCallback());
    return a;
}

bool Frame::hasAsset(int type, int key) const { return asset(type, key) != nullptr; }

Frame::AssetList Frame::assets(int type, const std::set<int>& keys) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto it = assetLists_.find(type);
    return it == assetLists_.end() ? AssetList() : it->second.objectsWithKeys(keys);
}

Frame::AssetList Frame::loadedAssets(int type, const std::set<int>& keys) const
{
    AssetList result = assets(type, keys);
    loadAll(result);
    return result;
}

Frame::AssetList Frame::assets(int type, int flags) const
{
    AssetList items;
    {
        std::lock_guard<std::mutex> lock(mutex());
        auto it = assetLists_.find(type);
        if (it != assetLists_.end()) items = it->second.items();
    }
    return filtered(std::move(items), flags);
}

Frame::AssetList Frame::loadedAssets(int type, int flags) const
{
    AssetList result = assets(type, flags);
    loadAll(result);
    return result;
}

std::set<int> Frame::assetKeys(int type, int flags) const
{
    std::set<int> keys;
    for (const auto& a : assets(type, flags)) keys.insert(a->key());
    return keys;
}

Frame::AssetList Frame::allAssets() const
{
    AssetList result;
    {
        std::lock_guard<std::mutex> lock(mutex());
        for (const auto& kv : assetLists_)
            result.insert(result.end(), kv.second.items().begin(), kv.second.items().end());
    }
    loadAll(result);
    return result;
}

std::shared_ptr<Asset> Frame::activeAssetOf(int type, bool load) const
{
    auto owner = chunk();
    if (!owner) return nullptr;
    const int key = owner->activeAssetKey(type);
    return load ? loadedAsset(type, key) : asset(type, key);
}

std::shared_ptr<Asset> Frame::activeAsset(int type) const { return activeAssetOf(type, true); }

bool Frame::hasActiveAsset(int type) const { return activeAssetOf(type, false) != nullptr; }

void Frame::setAsset(int type, int key, const std::shared_ptr<Asset>& asset)
{
    if (asset && asset->frame()) return;
    auto owner = chunk();
    if (!owner) return;
    // Everything the chunk has to say is asked before the frame mutex is
    // taken: the chunk mutex is never taken while a frame mutex is held.
    auto record = owner->asset(type, key);
    if (asset && !record) throw null_asset();
    const std::vector<int> order = owner->assetKeysInOrder(type);
    const std::string root = detail::projectFolderOfChunk(owner->path());
    std::shared_ptr<Frame> self = asset ? selfAs<Frame>() : nullptr;

    std::shared_ptr<Asset> removed;
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (!root.empty()) projectFolder_ = root;
        auto& list = assetLists_[type];
        auto current = list.get(key);
        if (current == asset) return;
        // Another thread may have put the asset into a frame meanwhile.
        if (asset && asset->frame()) return;
        if (current) {
            const std::string folder = current->storageFolder();
            if (!folder.empty()) obsoleteFolders_.push_back(folder);
            current->setFrame(nullptr);
            list.remove(key);
            removed = std::move(current);
        }
        if (asset) {
            asset->setChunkObject(record);
            asset->setFrame(self);
            list.insert(asset);
            list.reorder(order);
            const std::string folder = asset->storageFolder();
            if (!folder.empty()) pendingFolders_.push_back(folder);
        }
    }
    if (removed) assetRemovalObservers().emit(this, type, key);
    setModified(true, assetChangeMask(type));
}

void Frame::addAsset(int type, const std::shared_ptr<Asset>& asset)
{
    auto owner = chunk();
    if (!owner) return;
    auto record = owner->activeAsset(type);
    if (!record) {
        if (!asset) return;
        record = owner->addAsset(type, nullptr);
    }
    setAsset(type, record->key(), asset);
}

void Frame::removeAssets(int type, const std::set<int>& keys)
{
    for (int key : keys) setAsset(type, key, nullptr);
}

void Frame::setAssetOrder(int type, const std::vector<int>& keys)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        assetLists_[type].reorder(keys);
    }
    afterListChange();
}

std::shared_ptr<Thumbnails> Frame::loadedThumbnails() const
{
    return std::dynamic_pointer_cast<Thumbnails>(loadedAsset(Thumbnails::kTypeIndex));
}

void Frame::addNewThumbnails() { addAsset(Thumbnails::kTypeIndex, std::make_shared<Thumbnails>()); }

std::shared_ptr<Images> Frame::loadedImages() const
{
    return std::dynamic_pointer_cast<Images>(loadedAsset(Images::kTypeIndex));
}

void Frame::addNewImages() { addAsset(Images::kTypeIndex, std::make_shared<Images>()); }

// ---------------------------------------------------------------- storage

std::string Frame::path() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return framePath_;
}

void Frame::setPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex());
    if (&path != &framePath_) framePath_ = path;
}

std::string Frame::pathFolder() const { return parentDirectory(path()); }

std::string Frame::dataFolder(const std::string& name) const
{
    const std::string base = path();
    if (base.empty()) return {};
    const std::string folder = createUniqueDirectory(makeAbsoluteLocation(name, base, false));
    if (folder.empty()) throw file_io_error("Can't create folder: " + name);
    return folder;
}

std::string Frame::projectFolder() const
{
    if (auto owner = chunk()) {
        std::string root = detail::projectFolderOfChunk(owner->path());
        if (!root.empty()) return root;
    }
    std::lock_guard<std::mutex> lock(mutex());
    return projectFolder_;
}

void Frame::discardPendingFolders()
{
    std::vector<std::string> pending;
    {
        std::lock_guard<std::mutex> lock(mutex());
        pending.swap(pendingFolders_);
        obsoleteFolders_.clear();
    }
    if (pending.empty()) return;
    const std::string root = projectFolder();
    for (const auto& folder : pending) detail::removeOwnedFolder(folder, root, detail::FolderKind::asset);
}

void Frame::removeObsoleteFolders()
{
    std::vector<std::string> obsolete;
    {
        std::lock_guard<std::mutex> lock(mutex());
        obsolete.swap(obsoleteFolders_);
        pendingFolders_.clear();
    }
    if (obsolete.empty()) return;
    const std::string root = projectFolder();
    for (const auto& folder : obsolete) detail::removeOwnedFolder(folder, root, detail::FolderKind::asset);
}

void Frame::clearFolderLists(bool obsolete, bool pending)
{
    std::lock_guard<std::mutex> lock(mutex());
    if (obsolete) obsoleteFolders_.clear();
    if (pending) pendingFolders_.clear();
}

std::vector<std::string> Frame::pendingFolders() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return pendingFolders_;
}

std::vector<std::string> Frame::obsoleteFolders() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return obsoleteFolders_;
}

void Frame::load(const ProgressCallback& /*progress*/)
{
    if (loaded_.load()) return;
    std::lock_guard<std::mutex> loading(MutexPool::instance().mutexFor(this));
    if (loaded_.load()) return;
    try {
        discardPendingFolders();
        DocumentWriteContext context;
        const std::string p = path();
        auto owner = chunk();
        if (!owner) throw std::bad_weak_ptr();
        documentIO()->readFrame(context, owner, selfAs<Frame>(), p);
        clearFolderLists(true, true);
    } catch (...) {
        clearFolderLists(true, true);
        throw;
    }
}

void Frame::save(const std::string& path, const ProgressCallback& progress)
{
    auto owner = chunk();
    if (!owner) throw std::bad_weak_ptr();
    if (loaded_.load()) {
        DocumentWriteContext context;
        documentIO()->writeFrame(context, owner, selfAs<Frame>(), path, progress);
    }
    // The assets put in are now part of the saved state; on a failed write
    // they stay listed, so that discarding the state still removes them.
    clearFolderLists(false, true);
    removeObsoleteFolders();
}

void Frame::save(const ProgressCallback& progress) { save(path(), progress); }

uint64_t Frame::memoryUsage() const
{
    uint64_t total = 1;
    for (const auto& a : assetsWithoutLoading()) total += a->memoryUsage();
    return total;
}

std::set<std::string> Frame::files() const
{
    std::set<std::string> result;
    if (const std::string p = path(); !p.empty()) result.insert(p);
    for (const auto& a : assetsWithoutLoading()) {
        auto f = a->files();
        result.insert(f.begin(), f.end());
    }
    return result;
}

uint64_t Frame::unsavedSize() const
{
    uint64_t total = isModified() ? 1 : 0;
    for (const auto& a : assetsWithoutLoading()) total += a->unsavedSize();
    return total;
}

Frame::AssetList Frame::assetsWithoutLoading() const
{
    AssetList result;
    std::lock_guard<std::mutex> lock(mutex());
    for (const auto& kv : assetLists_) result.insert(result.end(), kv.second.items().begin(), kv.second.items().end());
    return result;
}

} // namespace omb
