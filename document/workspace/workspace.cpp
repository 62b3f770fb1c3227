#include "document/workspace/workspace.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include "base/fs/file_ops.h"
#include "base/fs/file_query.h"
#include "base/fs/path.h"
#include "base/text.h"
#include "crs/coordinate_operation_context.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/group.h"
#include "document/marker_base.h"
#include "document/metadata_values.h"
#include "document/detail/make_shared.h"
#include "document/detail/reading_scope.h"
#include "document/null_object.h"
#include "document/processing_settings.h"

namespace omb {

Workspace::Workspace() : Object(kTypeIndex, -1), geoids_(std::make_shared<CoordinateOperationContext>())
{
    const bool blocked = setSignalsBlocked(true);
    stampOriginalInfo();
    setSignalsBlocked(blocked);
}

std::shared_ptr<Workspace> Workspace::create()
{
    return detail::makeShared<Workspace>();
}

Workspace::~Workspace()
{
    try {
        discardCreatedFiles();
        releaseLock();
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << std::endl;
    }
}

Signal<Workspace*, int>& Workspace::modifiedSignal()
{
    static Signal<Workspace*, int> signal;
    return signal;
}

Signal<Workspace*>& Workspace::loadedSignal()
{
    static Signal<Workspace*> signal;
    return signal;
}

Signal<Workspace*>& Workspace::savedSignal()
{
    static Signal<Workspace*> signal;
    return signal;
}

void Workspace::emitLoaded()
{
    if (!signalsBlocked()) loadedSignal().emit(this);
}

void Workspace::emitSaved()
{
    if (!signalsBlocked()) savedSignal().emit(this);
}

void Workspace::emitModified(int mask)
{
    if (!signalsBlocked()) modifiedSignal().emit(this, mask);
}

// ---- chunk access ----

Workspace::ChunkList Workspace::loadEach(ChunkList chunks)
{
    for (const auto& c : chunks)
        if (c) c->load(ProgressCallback());
    return chunks;
}

size_t Workspace::chunkCount() const
{
    std::lock_guard lock(mutex());
    return chunks_.size();
}

Workspace::ChunkList Workspace::chunks() const
{
    std::lock_guard lock(mutex());
    return chunks_.items();
}

Workspace::ChunkList Workspace::loadedChunks()
{
    return loadEach(chunks());
}

Workspace::ChunkList Workspace::chunks(const std::set<int>& keys) const
{
    std::lock_guard lock(mutex());
    return chunks_.objectsWithKeys(keys);
}

Workspace::ChunkList Workspace::loadedChunks(const std::set<int>& keys)
{
    return loadEach(chunks(keys));
}

std::shared_ptr<Chunk> Workspace::chunkAt(size_t index) const
{
    std::lock_guard lock(mutex());
    return chunks_.at(index);
}

std::shared_ptr<Chunk> Workspace::chunk(int key) const
{
    std::lock_guard lock(mutex());
    return chunks_.get(key);
}

std::shared_ptr<Chunk> Workspace::loadedChunk(int key)
{
    auto c = chunk(key);
    if (c) c->load(ProgressCallback());
    return c;
}

size_t Workspace::chunkIndex(int key) const
{
    std::lock_guard lock(mutex());
    return chunks_.indexOf(key);
}

std::set<int> Workspace::chunkKeys() const
{
    std::lock_guard lock(mutex());
    return chunks_.keys();
}

std::vector<int> Workspace::chunkKeysInOrder() const
{
    std::lock_guard lock(mutex());
    return chunks_.keysInOrder();
}

std::set<int> Workspace::selectedChunkKeys() const
{
    std::set<int> keys;
    for (const auto& c : chunks())
        if (c && c->selected()) keys.insert(c->key());
    return keys;
}

std::set<int> Workspace::enabledChunkKeys() const
{
    std::set<int> keys;
    for (const auto& c : chunks())
        if (c && c->enabled()) keys.insert(c->key());
    return keys;
}

std::set<int> Workspace::completeTransformChunkKeys() const
{
    std::set<int> keys;
    for (const auto& c : chunks())
        if (c && c->hasCompleteTransform()) keys.insert(c->key());
    return keys;
}

// ---- active chunk ----

std::shared_ptr<Chunk> Workspace::activeChunk() const
{
    std::lock_guard lock(mutex());
    if (auto active = chunks_.active()) return active;
    return chunks_.at(0);
}

std::shared_ptr<Chunk> Workspace::loadedActiveChunk()
{
    auto c = activeChunk();
    if (c) c->load(ProgressCallback());
    return c;
}

int Workspace::activeChunkKey() const
{
    std::lock_guard lock(mutex());
    return chunks_.activeKey();
}

int Workspace::nextChunkKey() const
{
    std::lock_guard lock(mutex());
    return chunks_.nextKey();
}

void Workspace::setActiveChunk(const std::shared_ptr<Chunk>& chunk)
{
    const int key = chunk ? chunk->key() : -1;
    {
        std::lock_guard lock(mutex());
        if (chunks_.activeKey() == key) return;
        chunks_.setActiveKey(key);
        modified_ = true;
    }
    emitModified(WorkspaceChange::activeChunk);
}

void Workspace::setActiveKey(int key)
{
    std::lock_guard lock(mutex());
    chunks_.setActiveKey(key);
}

void Workspace::setNextKey(int key)
{
    std::lock_guard lock(mutex());
    chunks_.setNextKey(key);
}

// ---- adding, copying, removing ----

void Workspace::copyChunks(const ChunkList& sources, const std::shared_ptr<Workspace>& target, bool ownKeys,
                           const ProgressCallback& progress)
{
    std::vector<double> weights;
    double total = 0;
    for (const auto& c : sources) {
        weights.push_back(c->copyWeight());
        total += weights.back();
    }
    double done = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        const ProgressAdaptor range(progress, done / total * 100, (done + weights[i]) / total * 100);
        sources[i]->copy(target, ownKeys ? sources[i]->key() : target->nextChunkKey(), range);
        done += weights[i];
        range.progress(100);
    }
}

std::shared_ptr<Chunk> Workspace::createChunk(int key, const std::shared_ptr<Chunk>& source)
{
    const auto self = selfAs<Workspace>();
    auto chunk = makeChunk(self, key);
    if (source) chunk->copyFrom(*source);
    const std::string folder = dataFolder();
    if (!folder.empty()) {
        const std::string chunkFolder = folder + "/" + std::to_string(key);
        if (!detail::DocumentReadScope::active()) createDirectory(chunkFolder);
        chunk->setPath(chunkFolder + "/chunk.zip");
    }
    {
        std::lock_guard lock(mutex());
        chunks_.insert(chunk);
        const std::string created = parentDirectory(chunk->path());
        if (!created.empty()) createdFolders_.push_back(created);
        modified_ = true;
    }
    emitModified(WorkspaceChange::chunkList);
    return chunk;
}

std::shared_ptr<Chunk> Workspace::addChunk()
{
    auto chunk = createChunk(nextChunkKey(), nullptr);
    if (chunk->frameCount() == 0) chunk->addFrame();
    int n = 0;
    for (const auto& c : loadedChunks()) {
        const std::string label = c->label();
        if (label.size() >= 6 && label.compare(0, 6, "Chunk ") == 0) n = std::max(n, std::atoi(label.c_str() + 6));
    }
    chunk->setLabel("Chunk " + std::to_string(n + 1));
    return chunk;
}

std::shared_ptr<Chunk> Workspace::addChunkWithKey(int key)
{
    return createChunk(key, nullptr);
}

std::shared_ptr<Chunk> Workspace::duplicateChunk(int key)
{
    const auto source = loadedChunk(key);
    if (!source) return nullptr;
    auto copy = source->copy(selfAs<Workspace>(), nextChunkKey(), ProgressCallback());
    if (!copy) throw null_chunk();
    copy->setLabel("Copy of " + source->label());
    {
        std::lock_guard lock(mutex());
        if (chunks_.activeKey() == copy->key()) return copy;
        chunks_.setActiveKey(copy->key());
        modified_ = true;
    }
    emitModified(WorkspaceChange::activeChunk);
    return copy;
}

void Workspace::appendWorkspace(const std::shared_ptr<Workspace>& other, const std::set<int>& keys,
                                const ProgressCallback& progress)
{
    if (!other) throw null_document();
    const ChunkList sources = keys.empty() ? other->loadedChunks() : other->loadedChunks(keys);
    copyChunks(sources, selfAs<Workspace>(), false, progress);
    if (!activeChunk()) {
        // no chunks at all: nothing to choose
    } else {
        bool changed = false;
        {
            std::lock_guard lock(mutex());
            if (!chunks_.active()) {
                const int first = chunks_.empty() ? -1 : chunks_.at(0)->key();
                changed = first != chunks_.activeKey();
                chunks_.setActiveKey(first);
                if (changed) modified_ = true;
            }
        }
        if (changed) emitModified(WorkspaceChange::activeChunk);
    }

    const auto otherGrids = other->geoids();
    const std::string folder = geoidsFolder();
    if (!otherGrids || folder.empty()) return;
    const auto current = geoids();
    auto context = std::make_shared<CoordinateOperationContext>(current ? *current : CoordinateOperationContext());
    bool added = false;
    bool folderMade = false;
    for (const auto& grid : otherGrids->grids()) {
        progress.checkpoint();
        if (grid->path.empty()) continue;
        if (grid->source.isDefined() && context->findGrid(grid->source, grid->target)) continue;
        bool present = false;
        for (const auto& g : context->grids()) present = present || g->path == grid->path;
        if (present) continue;
        const std::string target = uniqueFileName(folder, fileName(grid->path));
        if (target.empty()) throw std::runtime_error("Empty geoid path");
        if (!folderMade) folderMade = createDirectories(folder) || true;
        if (!copyFile(grid->path, target, progress)) throw std::runtime_error("Can't save geoid: " + target);
        std::cout << "Geoid added: " << target << std::endl;
        context->addGrid(target);
        added = true;
    }
    if (added) setGeoids(context);
}

std::shared_ptr<Workspace> Workspace::copy(const std::set<int>& keys)
{
    auto result = create();
    result->copyMetaFrom(*this);
    result->setNextKey(nextChunkKey());
    for (const auto& c : loadedChunks(keys)) c->copy(result, c->key(), ProgressCallback());
    return result;
}

std::shared_ptr<Workspace> Workspace::copy()
{
    return copy(chunkKeys());
}

void Workspace::removeChunk(int key)
{
    removeChunks({key});
}

void Workspace::removeChunks(const std::set<int>& keys)
{
    ChunkList removed;
    {
        std::lock_guard lock(mutex());
        removed = chunks_.objectsWithKeys(keys);
        chunks_.removeKeys(keys);
        for (const auto& c : removed) {
            const std::string folder = parentDirectory(c->path());
            if (!folder.empty()) removedFolders_.push_back(folder);
        }
    }
    for (const auto& c : removed) c->setWorkspace(std::weak_ptr<Workspace>(), -1);
    if (auto active = activeChunk()) active->load(ProgressCallback());
    else setActiveChunk(chunkAt(0));
    {
        std::lock_guard lock(mutex());
        modified_ = true;
    }
    emitModified(WorkspaceChange::chunkList);
}

// ---- order ----

void Workspace::setChunkOrder(const std::vector<int>& keys)
{
    {
        std::lock_guard lock(mutex());
        chunks_.reorder(keys);
        modified_ = true;
    }
    emitModified(WorkspaceChange::chunkList);
}

void Workspace::sortChunks()
{
    std::vector<std::pair<std::string, int>> labels;
    for (const auto& c : loadedChunks())
        if (c) labels.emplace_back(c->label(), c->key());
    bool sorted = true;
    for (size_t i = 1; i < labels.size(); ++i)
        if (naturalCompare(labels[i].first.c_str(), labels[i - 1].first.c_str()) < 0) sorted = false;
    if (sorted) return;
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
        return naturalCompare(a.first.c_str(), b.first.c_str()) < 0;
    });
    std::vector<int> keys;
    for (const auto& l : labels) keys.push_back(l.second);
    setChunkOrder(keys);
}

void Workspace::moveSelectedChunks(const std::shared_ptr<Chunk>& target)
{
    std::vector<int> selected, unselected;
    std::ptrdiff_t position = -1;
    for (const auto& c : loadedChunks()) {
        (c->selected() ? selected : unselected).push_back(c->key());
        if (c == target) position = static_cast<std::ptrdiff_t>(unselected.size()) - (selected.empty() ? 1 : 0);
    }
    if (selected.empty()) return;
    if (position < 0) position = static_cast<std::ptrdiff_t>(unselected.size());
    unselected.insert(unselected.begin() + position, selected.begin(), selected.end());
    setChunkOrder(unselected);
}

size_t Workspace::selectedChunkCount() const
{
    return selectedChunkKeys().size();
}

void Workspace::setChunksEnabled(const std::set<int>& keys, bool enabled)
{
    for (const auto& c : chunks(keys)) c->setEnabled(enabled);
}

// ---- selected items of all chunks ----

namespace {

// Camera filter 68: selected regular cameras; marker filter 17: selected
// regular markers; scale bars 1; camera groups 2 (selected); point clouds
// and models with their own filters.
constexpr int kSelectedCameras = 68;
constexpr int kSelectedMarkers = 17;
constexpr int kSelectedScalebars = 1;
constexpr int kSelectedGroups = 2;
constexpr int kSelectedPointClouds = 10;
constexpr int kSelectedModels = 258;

} // namespace

size_t Workspace::selectedCameraCount()
{
    size_t n = 0;
    for (const auto& c : loadedChunks()) n += c->cameraCount(kSelectedCameras);
    return n;
}

size_t Workspace::selectedCameraGroupCount()
{
    size_t n = 0;
    for (const auto& c : loadedChunks()) n += c->cameraGroups(kSelectedGroups).size();
    return n;
}

size_t Workspace::selectedMarkerCount()
{
    size_t n = 0;
    for (const auto& c : loadedChunks()) n += c->markerCount(kSelectedMarkers);
    return n;
}

size_t Workspace::selectedScalebarCount()
{
    size_t n = 0;
    for (const auto& c : loadedChunks()) n += c->scalebarCount(kSelectedScalebars);
    return n;
}

size_t Workspace::selectedPointCloudCount()
{
    size_t n = 0;
    for (const auto& c : loadedChunks()) n += c->assetCount(22, kSelectedPointClouds);
    return n;
}

size_t Workspace::selectedModelCount()
{
    size_t n = 0;
    for (const auto& c : loadedChunks()) n += c->assetCount(23, kSelectedModels);
    return n;
}

void Workspace::setSelectedCamerasEnabled(bool enabled)
{
    if (selectedCameraCount() == 0) return;
    for (const auto& c : loadedChunks())
        for (const auto& camera : c->cameras(kSelectedCameras)) camera->setEnabled(enabled);
}

void Workspace::setSelectedMarkersEnabled(bool enabled)
{
    if (selectedMarkerCount() == 0) return;
    for (const auto& c : loadedChunks())
        for (const auto& marker : c->markers(kSelectedMarkers)) marker->setEnabled(enabled);
}

void Workspace::setSelectedPointCloudsEnabled(bool enabled)
{
    for (const auto& c : loadedChunks())
        for (const auto& record : c->assets(22, kSelectedPointClouds)) record->setEnabled(enabled);
}

void Workspace::setSelectedModelsEnabled(bool enabled)
{
    for (const auto& c : loadedChunks())
        for (const auto& record : c->assets(23, kSelectedModels)) record->setEnabled(enabled);
}

void Workspace::removeSelectedCameras()
{
    for (const auto& c : loadedChunks()) {
        const std::set<int> keys = c->cameraKeys(kSelectedCameras);
        if (!keys.empty()) c->removeCameras(keys, ProgressCallback());
    }
}

void Workspace::removeSelectedMarkers()
{
    for (const auto& c : loadedChunks()) {
        const std::set<int> keys = c->markerKeys(kSelectedMarkers);
        if (!keys.empty()) c->removeMarkers(keys);
    }
}

void Workspace::removeSelectedScalebars()
{
    for (const auto& c : loadedChunks()) {
        const std::set<int> keys = c->scalebarKeys(kSelectedScalebars);
        if (!keys.empty()) c->removeScalebars(keys);
    }
}

void Workspace::moveSelectedMarkers(const std::shared_ptr<MarkerGroup>& group)
{
    if (const auto c = loadedActiveChunk())
        for (const auto& marker : c->markers(kSelectedMarkers)) marker->setGroup(group);
}

void Workspace::moveSelectedScalebars(const std::shared_ptr<ScalebarGroup>& group)
{
    if (const auto c = loadedActiveChunk())
        for (const auto& scalebar : c->scalebars(kSelectedScalebars)) scalebar->setGroup(group);
}

// ---- flags, metadata, grids ----

bool Workspace::isModified(bool includeChunks) const
{
    bool loaded;
    {
        std::lock_guard lock(mutex());
        if (modified_) return true;
        loaded = loaded_;
    }
    if (!includeChunks || !loaded) return false;
    for (const auto& c : chunks())
        if (c && c->isLoaded() && c->isModified(true)) return true;
    return false;
}

void Workspace::setModified(bool modified, bool recursive)
{
    bool loaded;
    {
        std::lock_guard lock(mutex());
        modified_ = modified;
        loaded = loaded_;
    }
    if (!recursive || !loaded) return;
    for (const auto& c : chunks())
        if (c && c->isLoaded()) c->setModifiedFlag(modified, true);
}

void Workspace::setModifiedFlag(bool modified, int mask)
{
    {
        std::lock_guard lock(mutex());
        modified_ = modified;
    }
    if (mask != 0) emitModified(mask);
}

void Workspace::markModified()
{
    {
        std::lock_guard lock(mutex());
        modified_ = true;
    }
    emitModified(WorkspaceChange::generic);
}

bool Workspace::absolutePaths() const
{
    MetaData m = meta();
    if (!m.contains("Project/AbsolutePaths")) return processingSettings().projectAbsolutePaths;
    return boolFromText(m.get("Project/AbsolutePaths"));
}

void Workspace::setAbsolutePaths(bool value)
{
    setMeta("Project/AbsolutePaths", value ? "true" : "false");
}

std::shared_ptr<CoordinateOperationContext> Workspace::geoids() const
{
    std::lock_guard lock(mutex());
    return geoids_;
}

void Workspace::setGeoids(const std::shared_ptr<CoordinateOperationContext>& context)
{
    std::shared_ptr<CoordinateOperationContext> old;
    {
        std::lock_guard lock(mutex());
        old = std::exchange(geoids_, context);
    }
    std::set<std::string> oldPaths, newPaths;
    if (old)
        for (const auto& p : old->gridPaths()) oldPaths.insert(p);
    if (context)
        for (const auto& p : context->gridPaths()) newPaths.insert(p);
    {
        std::lock_guard lock(mutex());
        for (const auto& p : oldPaths)
            if (!newPaths.count(p)) removedFiles_.push_back(p);
        for (const auto& p : newPaths)
            if (!oldPaths.count(p)) createdFiles_.push_back(p);
        modified_ = true;
    }
    emitModified(WorkspaceChange::geodeticGrids);
}

void Workspace::clear()
{
    discardCreatedFiles();
    releaseLock();
    ChunkList dropped;
    {
        std::lock_guard lock(mutex());
        dropped = chunks_.items();
        chunks_.clear();
        geoids_ = std::make_shared<CoordinateOperationContext>();
        projectPath_.clear();
        documentPath_.clear();
    }
    for (const auto& c : dropped) c->setWorkspace(std::weak_ptr<Workspace>(), -1);
    assignMeta(MetaData());
    {
        std::lock_guard lock(mutex());
        loaded_ = true;
        modified_ = false;
    }
    emitModified(WorkspaceChange::chunkList);
}

bool Workspace::unload()
{
    if (isModified(false)) std::cout << "Warning: unloading modified document" << std::endl;
    ChunkList dropped;
    {
        std::lock_guard lock(mutex());
        dropped = chunks_.items();
        chunks_.clear();
    }
    for (const auto& c : dropped) c->setWorkspace(std::weak_ptr<Workspace>(), -1);
    assignMeta(MetaData());
    std::lock_guard lock(mutex());
    loaded_ = false;
    modified_ = false;
    return true;
}

} // namespace omb
