// Change reporting, settings, loading and saving of a chunk, and the removal
// of its frames.

#include <cmath>

#include "base/errors.h"
#include "base/failure.h"
#include "document/chunk.h"
#include "base/fs/file_ops.h"
#include "base/fs/path.h"
#include "base/fs/relative_path.h"
#include "base/mutex_pool.h"
#include "document/detail/global_crs.h"
#include "document/detail/owned_folders.h"
#include "document/detail/reading_scope.h"
#include "document/document_io.h"
#include "document/frame.h"

namespace omb {

// ---------------------------------------------------------------- modified state

void Chunk::setModified(bool modified, int changes)
{
    modified_.store(modified);
    if (modified) markerPositionCache_.clear();
    ChunkObject::setModified(modified, changes);
}

void Chunk::setModifiedFlag(bool modified, bool includeFrames)
{
    modified_.store(modified);
    if (!includeFrames || !isLoaded()) return;
    for (const auto& f : frames())
        if (f->isLoaded()) f->markDataModified(modified);
}

bool Chunk::isModified(bool deep) const
{
    if (modified_.load()) return true;
    if (!deep || !isLoaded()) return false;
    for (const auto& f : frames())
        if (f->isLoaded() && f->isModified()) return true;
    return false;
}

// ---------------------------------------------------------------- active and next keys

void Chunk::setActiveFrameIndex(size_t index)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        const int key = index < frameList_.size() ? frameList_.at(index)->key() : frameList_.activeKey();
        if (key == frameList_.activeKey()) return;
        frameList_.setActiveKey(key);
    }
    setModified(true, ChunkChange::activeFrame);
}

void Chunk::setActiveCameraTrack(int key)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (cameraTrackList_.activeKey() == key) return;
        cameraTrackList_.setActiveKey(key);
    }
    setModified(true, ChunkChange::cameraTracks);
}

void Chunk::setActiveAsset(int type, int key)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        auto it = assetLists_.find(type);
        const int current = it == assetLists_.end() ? -1 : it->second.activeKey();
        if (current == key) return;
        assetLists_[type].setActiveKey(key);
    }
    setModified(true, ChunkChange::assets);
}

void Chunk::setActiveAssetGroup(int type, int key)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        auto it = assetGroupLists_.find(type);
        const int current = it == assetGroupLists_.end() ? -1 : it->second.activeKey();
        if (current == key) return;
        assetGroupLists_[type].setActiveKey(key);
    }
    setModified(true, ChunkChange::assetGroups);
}

void Chunk::setActiveLaserScan(int key)
{
    activeLaserScan_.store(key);
    setModified(true, ChunkChange::assets);
}

void Chunk::setActiveLaserScanGroup(int key)
{
    activeLaserScanGroup_.store(key);
    setModified(true, ChunkChange::assets);
}

void Chunk::setAssetNextKey(int type, int key)
{
    std::lock_guard<std::mutex> lock(mutex());
    assetLists_[type].setNextKey(key);
}

void Chunk::setAssetGroupNextKey(int type, int key)
{
    std::lock_guard<std::mutex> lock(mutex());
    assetGroupLists_[type].setNextKey(key);
}

// ---------------------------------------------------------------- coordinate systems

CoordinateSystem Chunk::crs() const
{
    std::lock_guard<std::mutex> lock(dataMutex_);
    return globalCrs_;
}

CoordinateSystem Chunk::crsCopy2() const
{
    std::lock_guard<std::mutex> lock(dataMutex_);
    return crs_;
}

void Chunk::setCrs(const CoordinateSystem& crs, const CoordinateSystem& global)
{
    if (!crs.isDefined()) return;
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        CoordinateSystem derived = detail::globalCrsFor(crs, global);
        globalCrs_ = std::move(derived);
        crs_ = crs;
    }
    setModified(true, ChunkChange::coordinateSystems);
}

bool Chunk::hasCameraCrs() const
{
    std::lock_guard<std::mutex> lock(dataMutex_);
    return cameraCrs_.isDefined();
}

CoordinateSystem Chunk::cameraReferenceCrs() const
{
    std::lock_guard<std::mutex> lock(dataMutex_);
    return cameraCrs_.isDefined() ? cameraCrs_ : crs_;
}

void Chunk::setCameraCrs(const CoordinateSystem& crs)
{
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        cameraCrs_ = crs;
    }
    setModified(true, ChunkChange::coordinateSystems);
}

bool Chunk::hasMarkerCrs() const
{
    std::lock_guard<std::mutex> lock(dataMutex_);
    return markerCrs_.isDefined();
}

CoordinateSystem Chunk::markerReferenceCrs() const
{
    std::lock_guard<std::mutex> lock(dataMutex_);
    return markerCrs_.isDefined() ? markerCrs_ : crs_;
}

void Chunk::setMarkerCrs(const CoordinateSystem& crs)
{
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        markerCrs_ = crs;
    }
    setModified(true, ChunkChange::coordinateSystems);
}

// ---------------------------------------------------------------- settings

void Chunk::setReferenceAngles(int angles)
{
    if (angles == 0 || referenceAngles_.exchange(angles) == angles) return;
    setModified(true, ChunkChange::coordinateSystems);
}

void Chunk::setPrimaryChannel(int channel)
{
    primaryChannel_.store(channel);
    setModified(true, ChunkChange::primaryChannel);
}

void Chunk::setImageBrightness(double brightness)
{
    imageBrightness_.store(brightness);
    setModified(true, ChunkChange::imageAdjustment);
}

void Chunk::setImageContrast(double contrast)
{
    imageContrast_.store(contrast);
    setModified(true, ChunkChange::imageAdjustment);
}

std::pair<double, double> Chunk::imageRange() const
{
    const double b = imageBrightness();
    const double c = imageContrast();
    return {(c - 1) * 0.5 / (c * b), (c + 1) * 0.5 / (c * b)};
}

void Chunk::setImageRange(double low, double high)
{
    const double brightness = 1 / (low + high);
    const double contrast = (low + high) / (high - low);
    if (!std::isfinite(brightness) || !std::isfinite(contrast))
        throw invalid_parameter("Invalid image range: " + std::to_string(low) + " to " + std::to_string(high));
    setImageBrightness(brightness);
    setImageContrast(contrast);
}

std::shared_ptr<const ColorTransform> Chunk::colorTransform() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return colorTransform_;
}

void Chunk::setColorTransform(const std::shared_ptr<const ColorTransform>& transform)
{
    std::shared_ptr<const ColorTransform> previous;
    {
        std::lock_guard<std::mutex> lock(mutex());
        previous = std::exchange(colorTransform_, transform);
    }
    setModified(true, ChunkChange::colorCalibration);
}

std::shared_ptr<const CirCalibration> Chunk::cirCalibration() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return cirCalibration_;
}

void Chunk::setCirCalibration(const std::shared_ptr<const CirCalibration>& calibration)
{
    std::shared_ptr<const CirCalibration> previous;
    {
        std::lock_guard<std::mutex> lock(mutex());
        previous = std::exchange(cirCalibration_, calibration);
    }
    setModified(true, ChunkChange::colorCalibration);
}

std::array<double, 4> Chunk::viewPlane() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return viewPlane_;
}

void Chunk::setViewPlane(const std::array<double, 4>& plane)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        viewPlane_ = plane;
    }
    emitModified(ChunkChange::viewPlane);
}

ChunkAccuracy Chunk::accuracy() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return accuracy_;
}

void Chunk::setAccuracy(const ChunkAccuracy& accuracy)
{
    std::lock_guard<std::mutex> lock(mutex());
    accuracy_ = accuracy;
}

// ---------------------------------------------------------------- storage

std::string Chunk::path() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return path_;
}

void Chunk::setPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex());
    path_ = path;
}

std::string Chunk::folder() const { return parentDirectory(path()); }

void Chunk::load(const ProgressCallback& progress)
{
    if (loaded_.load()) return;
    std::lock_guard<std::mutex> loading(MutexPool::instance().mutexFor(this));
    if (loaded_.load()) return;
    discardNewFrameFolders();
    try {
        DocumentWriteContext context;
        const std::string p = path();
        detail::DocumentReadScope reading;
        documentIO()->readChunk(context, selfAs<Chunk>(), p, progress);
        clearFolderLists(true, true);
    } catch (...) {
        clearFolderLists(true, true);
        throw;
    }
}

void Chunk::save(const std::string& path, const ProgressCallback& progress)
{
    auto self = selfAs<Chunk>();
    DocumentWriteContext context;
    documentIO()->writeChunk(context, self, path, progress);
    // Only a written chunk owns its new frame folders; after a failure they
    // stay listed, so that dropping the chunk still removes them.
    std::vector<std::string> removed;
    {
        std::lock_guard<std::mutex> lock(mutex());
        newFrameFolders_.clear();
        removed.swap(removedFrameFolders_);
    }
    const std::string root = detail::projectFolderOfChunk(this->path());
    for (const auto& f : removed) detail::removeOwnedFolder(f, root, detail::FolderKind::frame);
}

void Chunk::save(const ProgressCallback& progress) { save(path(), progress); }

void Chunk::discardNewFrameFolders()
{
    std::vector<std::string> added;
    {
        std::lock_guard<std::mutex> lock(mutex());
        added.swap(newFrameFolders_);
        removedFrameFolders_.clear();
    }
    if (added.empty()) return;
    const std::string root = detail::projectFolderOfChunk(path());
    for (const auto& f : added) detail::removeOwnedFolder(f, root, detail::FolderKind::frame);
}

void Chunk::clearFolderLists(bool removed, bool added)
{
    std::lock_guard<std::mutex> lock(mutex());
    if (removed) removedFrameFolders_.clear();
    if (added) newFrameFolders_.clear();
}

std::vector<std::string> Chunk::newFrameFolders() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return newFrameFolders_;
}

std::vector<std::string> Chunk::removedFrameFolders() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return removedFrameFolders_;
}

std::set<std::string> Chunk::files()
{
    std::set<std::string> result;
    if (const std::string p = path(); !p.empty()) result.insert(p);
    for (const auto& f : loadedFrames()) {
        auto frameFiles = f->files();
        result.insert(frameFiles.begin(), frameFiles.end());
    }
    return result;
}

uint64_t Chunk::unsavedSize()
{
    uint64_t total = modified_.load() ? 1 : 0;
    for (const auto& f : loadedFrames()) total += f->unsavedSize();
    return total;
}

uint64_t Chunk::memoryUsage()
{
    uint64_t total = 1;
    for (const auto& f : loadedFrames()) total += f->memoryUsage();
    return total;
}

// ---------------------------------------------------------------- removing frames

void Chunk::removeFrames(const std::set<int>& keys)
{
    List<Frame> removed; // released after the mutex
    std::vector<std::string> refused;
    bool activeChanged = false;
    {
        // Lock order: the chunk mutex, then (reading a frame's path) the frame mutex.
        std::lock_guard<std::mutex> lock(mutex());
        int next = frameList_.activeKey();
        for (size_t p = frameList_.indexOf(next); p < frameList_.size(); ++p) {
            next = frameList_.at(p)->key();
            if (!keys.count(next)) break;
        }
        removed = frameList_.objectsWithKeys(keys);
        for (const auto& f : removed) {
            const std::string folder = f->pathFolder();
            if (folder.empty()) continue;
            // Only the folder this program names after the frame's key is
            // deleted with the frame; a path read from a document may name
            // any folder.
            if (folder.substr(folder.find_last_of('/') + 1) == std::to_string(f->key()))
                removedFrameFolders_.push_back(folder);
            else
                refused.push_back(folder);
        }
        frameList_.removeKeys(keys);
        if (!frameList_.contains(next)) next = frameList_.empty() ? -1 : frameList_.at(frameList_.size() - 1)->key();
        if (next != frameList_.activeKey()) {
            frameList_.setActiveKey(next);
            activeChanged = true;
        }
    }
    for (const auto& folder : refused) printWarningText("Not removing a folder that is not the project's own: " + folder);
    setModified(true, ChunkChange::frames);
    if (activeChanged) setModified(true, ChunkChange::activeFrame);
}

void Chunk::removeFrame(int key) { removeFrames({key}); }

} // namespace omb
