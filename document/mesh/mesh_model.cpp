// The mesh model asset: construction, change reports, file lists, textures,
// mesh access, metadata and texture pages. The archive is mesh_model_archive.cpp.

#include "document/mesh/mesh_model.h"

#include <iostream>

#include "base/fs/file_basics.h"
#include "base/fs/file_query.h"
#include "base/mutex_pool.h"
#include "document/asset_base.h"
#include "document/chunk.h"
#include "document/xml/elements.h"

namespace omb {

namespace {

std::mutex defaultColorMutex;
MeshModel::Color defaultColorValue = {128, 128, 176, 255};

// The pool mutex of one stored entry of a model: the model's address plus
// the entry's position.
std::mutex& entryMutex(const MeshModel* model, uint64_t position)
{
    return MutexPool::instance().mutexFor(reinterpret_cast<const char*>(model) + position);
}

void removeListed(std::vector<std::string>& files)
{
    for (const std::string& file : files) removeFile(file); // failures are printed there
}

// Texture types a Model carries.
constexpr Model::TextureType kModelTextureTypes[] = {Model::DiffuseMap, Model::NormalMap, Model::OcclusionMap,
                                                     Model::DisplacementMap};

// Older documents' metadata keys, in the order they are applied: current key, older key.
const std::pair<const char*, const char*> kLegacyKeys[] = {
    {"BuildDepthMaps/downscale", "model/depth_downscale"},
    {"BuildDepthMaps/filter_mode", "model/depth_filter_mode"},
    {"BuildModel/source_data", "model/mesh_source_data"},
    {"BuildModel/surface_type", "model/mesh_object_type"},
    {"BuildModel/surface_type", "model/mesh_surface_type"},
    {"BuildModel/interpolation", "model/mesh_interpolation"},
    {"BuildModel/volumetric_masks", "model/volumetric_masks"},
    {"BuildModel/face_count_custom", "model/mesh_face_count"},
    {"BuildModel/resolution", "model/resolution"},
    {"BuildModel/duration", "model/duration"},
    {"ImportModel/mesh_face_size", "model/mesh_face_size"},
    {"BuildTexture/blending_mode", "atlas/atlas_blend_mode"},
    {"BuildTexture/texture_size", "atlas/atlas_width"},
    {"BuildTexture/texture_size", "atlas/atlas_height"},
    {"BuildTexture/fill_holes", "atlas/fill_holes"},
    {"BuildTexture/ghosting_filter", "atlas/ghosting_filter"},
    {"BuildTexture/duration", "atlas/duration_blend"},
    {"BuildUV/mapping_mode", "atlas/atlas_mapping_mode"},
    {"BuildUV/texture_count", "atlas/atlas_count"},
    {"BuildUV/duration", "atlas/duration_uv"},
};

// "true" 1, "false" 0, else the leading decimal integer (0 without one).
int parseMetaInt(const std::string& text)
{
    if (text == "true") return 1;
    if (text == "false") return 0;
    try {
        return std::stoi(text);
    } catch (...) {
        return 0;
    }
}

} // namespace

// ---- construction ----

MeshModel::MeshModel(const std::string& path) : Asset(kTypeIndex)
{
    initialise();
    setStoragePath(path);
    setLoaded(false);
    Asset::setModified(false, 0);
}

MeshModel::MeshModel() : Asset(kTypeIndex)
{
    initialise();
    setLoaded(true);
    Asset::setModified(true, 0);
}

void MeshModel::initialise()
{
    meshSlot_ = MeshSlot{};
    meshSlot_.value = std::make_shared<Mesh>();
    meshSlot_.state = MeshSlot::Unsaved;
    bands_ = {"Red", "Green", "Blue"};
    dataType_ = DataType8u;
    lodDirty_.store(true);
}

MeshModel::~MeshModel() { discardNewFiles(); }

MeshModelPtr makeSharedMeshModel() { return std::make_shared<MeshModel>(); }

MeshModelPtr makeSharedMeshModel(const std::string& path) { return std::make_shared<MeshModel>(path); }

void MeshModel::setModified(bool modified, int changes)
{
    Asset::setModified(modified, 0);
    if (changes != 0) emitModified(changes);
}

MeshModel::Color MeshModel::defaultColor()
{
    std::lock_guard<std::mutex> lock(defaultColorMutex);
    return defaultColorValue;
}

void MeshModel::setDefaultColor(const Color& color)
{
    std::lock_guard<std::mutex> lock(defaultColorMutex);
    defaultColorValue = color;
}

Signal<MeshModel*>& MeshModel::selectionChanged()
{
    static Signal<MeshModel*> signal;
    return signal;
}

Signal<MeshModel*>& MeshModel::filterChanged()
{
    static Signal<MeshModel*> signal;
    return signal;
}

void MeshModel::discardNewFiles()
{
    removeListed(newFiles_);
    clearFileLists(true, true);
}

void MeshModel::removeObsoleteFiles()
{
    removeListed(obsoleteFiles_);
    clearFileLists(true, true);
}

void MeshModel::clearFileLists(bool obsolete, bool fresh)
{
    if (obsolete) obsoleteFiles_.clear();
    if (fresh) newFiles_.clear();
}

// ---- textures ----

namespace {
// Lets the model create a texture and its shared count in one allocation.
struct MakeSharedTexture : Texture {
    MakeSharedTexture(std::weak_ptr<MeshModel> owner, int key) : Texture(std::move(owner), key) {}
};
} // namespace

std::shared_ptr<Texture> MeshModel::createTexture(int key, Model::TextureType type,
                                                  const std::shared_ptr<Texture>& source)
{
    const std::shared_ptr<MeshModel> self = selfAs<MeshModel>();
    std::shared_ptr<Texture> texture = std::make_shared<MakeSharedTexture>(self, key);
    texture->setType(type);
    if (source) *texture = *source;
    {
        std::lock_guard<std::mutex> lock(mutex());
        textures_.insert(texture);
        activeTextureOfType_.try_emplace(type, key);
    }
    setModified(true, ChangedTextures);
    return texture;
}

std::shared_ptr<Texture> MeshModel::addTexture(Model::TextureType type)
{
    return createTexture(textures_.nextKey(), type);
}

void MeshModel::setNextTextureKey(int key)
{
    std::lock_guard<std::mutex> lock(mutex());
    textures_.setNextKey(key);
}

std::shared_ptr<Texture> MeshModel::addTextureCopy(const std::shared_ptr<Texture>& source)
{
    return createTexture(textures_.nextKey(), source ? source->type() : Model::DiffuseMap, source);
}

std::vector<std::shared_ptr<Texture>> MeshModel::textures() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return textures_.items();
}

std::set<int> MeshModel::textureKeys() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return textures_.keys();
}

std::vector<std::shared_ptr<Texture>> MeshModel::texturesOfType(Model::TextureType type) const
{
    std::vector<std::shared_ptr<Texture>> result;
    for (const auto& t : textures())
        if (t->type() == type) result.push_back(t);
    return result;
}

std::set<int> MeshModel::textureKeysOfType(Model::TextureType type) const
{
    std::set<int> keys;
    for (const auto& t : texturesOfType(type)) keys.insert(t->key());
    return keys;
}

void MeshModel::setActiveKey(int key)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        textures_.setActiveKey(key);
    }
    setModified(true, ChangedActiveTexture);
}

int MeshModel::activeKeyOfType(Model::TextureType type) const
{
    std::lock_guard<std::mutex> lock(mutex());
    const auto it = activeTextureOfType_.find(type);
    return it == activeTextureOfType_.end() ? -1 : it->second;
}

bool MeshModel::setTextureActiveLocked(Model::TextureType type, int key)
{
    if (type == Model::DiffuseMap) textures_.setActiveKey(key);
    activeTextureOfType_[type] = key;
    return true;
}

void MeshModel::setActiveTexture(Model::TextureType type, int key)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        setTextureActiveLocked(type, key);
    }
    setModified(true, ChangedActiveTexture);
}

std::shared_ptr<Texture> MeshModel::activeTexture() const
{
    std::lock_guard<std::mutex> lock(mutex());
    if (auto active = textures_.active()) return active;
    return textures_.at(0);
}

std::shared_ptr<Texture> MeshModel::texture(Model::TextureType type) const
{
    if (auto active = activeTexture(); active && active->type() == type) return active;
    const auto ofType = texturesOfType(type);
    return ofType.empty() ? nullptr : ofType.front();
}

void MeshModel::clearTextures()
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (textures_.empty()) return;
        textures_.clear();
        activeTextureOfType_.clear();
        pageTables_.clear();
        lodDirty_.store(true);
    }
    MetaData m = Object::meta();
    m.removeGroup("atlas");
    m.removeGroup("BuildTexture");
    assignMeta(m);
    setModified(true, ChangedTextures);
}

// ---- mesh access ----

MeshPtr MeshModel::model(bool keep) const
{
    MeshSlot slot = meshSlot();
    if (slot.state != MeshSlot::Stored) return slot.value;
    std::lock_guard<std::mutex> entryLock(entryMutex(this, slot.entryIndex));
    slot = meshSlot();
    if (slot.state != MeshSlot::Stored) return slot.value;
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (MeshPtr cached = weakMesh_.lock()) return cached;
    }
    MeshPtr mesh = readMesh(slot.storedSize, slot.entryIndex, ProgressCallback());
    std::lock_guard<std::mutex> lock(mutex());
    if (keep && meshSlot_.state == MeshSlot::Stored) {
        meshSlot_.value = mesh;
        meshSlot_.state = MeshSlot::Kept;
    }
    weakMesh_ = mesh;
    return mesh;
}

MeshModel::MeshSlot MeshModel::meshSlot() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return meshSlot_;
}

uint64_t MeshModel::meshDataSize() const
{
    const MeshSlot slot = meshSlot();
    if (slot.state == MeshSlot::Stored || !slot.value) return slot.storedSize;
    const Mesh& m = *slot.value;
    return m.vertices.size() * 16 + m.faces.size() * 12 + m.texCoords.size() * 8 + m.texFaces.size() * 16 +
           m.faceCameras().size() * 4;
}

uint64_t MeshModel::lodFileSize() const
{
    const std::string lod = path();
    FileInfo info;
    if (lod.empty() || !getFileInfo(lod, info)) return 0;
    return info.size;
}

uint64_t MeshModel::memoryUsage() const
{
    uint64_t total = 1 + meshDataSize();
    for (int key : textureKeys())
        for (size_t page : pageIndexesByKey(key)) {
            const PageSlot slot = pageSlot(key, page);
            total += slot.state == PageSlot::Stored ? slot.storedSize : blobSize(slot.value);
        }
    return total + lodFileSize();
}

uint64_t MeshModel::unsavedSize() const { return isModified() ? memoryUsage() : 0; }

std::set<std::string> MeshModel::files() const
{
    std::set<std::string> result;
    if (const std::string p = storagePath(); !p.empty()) result.insert(p);
    if (const std::string lod = path(); !lod.empty()) result.insert(lod);
    return result;
}

bool MeshModel::isValid() const
{
    const std::shared_ptr<AssetBase> base = assetBase();
    if (!base) return false;
    const std::shared_ptr<Chunk> owner = base->chunk();
    if (!owner) return false;
    if (owner->activeAssetKey(base->assetType()) == base->key()) return true;
    const auto group = base->group();
    return group && base->enabled() && owner->activeAssetGroupKey(base->assetType()) == group->key();
}

// ---- metadata ----

MetaData MeshModel::meta() const
{
    MetaData m = Object::meta();
    for (const auto& [current, legacy] : kLegacyKeys) m.renameKey(legacy, current);
    return m;
}

int MeshModel::meshFaceSize() const { return parseMetaInt(meta().get("ImportModel/mesh_face_size", "3")); }

void MeshModel::moveTextureMetaToTexture()
{
    MetaData m = Object::meta();
    if (!m.hasGroup("BuildTexture")) return;
    if (const std::shared_ptr<Texture> active = activeTexture()) {
        MetaData moved;
        moved.copyGroup(m, "BuildTexture");
        MetaData own = active->Object::meta();
        moved.merge(own);
        active->assignMeta(moved);
    }
    m.removeGroup("BuildTexture");
    assignMeta(m);
}

void MeshModel::setMeshFaceSize(int size)
{
    if (size < 4)
        removeMeta("ImportModel/mesh_face_size");
    else
        setMeta("ImportModel/mesh_face_size", std::to_string(size));
}

// ---- texture pages ----

std::map<uint64_t, MeshModel::PageSlot>* MeshModel::pageTable(int key)
{
    const auto it = pageTables_.find(key);
    return it == pageTables_.end() ? nullptr : &it->second;
}

MeshModel::PageSlot MeshModel::pageSlot(int key, uint64_t page) const
{
    std::lock_guard<std::mutex> lock(mutex());
    const auto table = pageTables_.find(key);
    if (table != pageTables_.end()) {
        const auto entry = table->second.find(page);
        if (entry != table->second.end()) return entry->second;
    }
    return PageSlot{};
}

std::set<size_t> MeshModel::pageIndexesByKey(int key) const
{
    std::set<size_t> pages;
    std::lock_guard<std::mutex> lock(mutex());
    const auto table = pageTables_.find(key);
    if (table != pageTables_.end())
        for (const auto& [page, slot] : table->second) pages.insert(page);
    return pages;
}

std::set<size_t> MeshModel::pageIndexes(Model::TextureType type) const
{
    const auto t = texture(type);
    return t ? pageIndexesByKey(t->key()) : std::set<size_t>();
}

uint64_t MeshModel::pageCountByKey(int key) const
{
    std::lock_guard<std::mutex> lock(mutex());
    const auto table = pageTables_.find(key);
    return table == pageTables_.end() ? 0 : table->second.size();
}

uint64_t MeshModel::pageCount(Model::TextureType type) const
{
    const auto t = texture(type);
    return t ? pageCountByKey(t->key()) : 0;
}

ImageBlob MeshModel::pageImageByKey(int key, uint64_t page, bool keep) const
{
    PageSlot slot = pageSlot(key, page);
    if (slot.state != PageSlot::Stored) return slot.value;
    if (!keep) return readPageData(slot.storedSize, slot.entryIndex);
    std::lock_guard<std::mutex> entryLock(entryMutex(this, slot.entryIndex));
    slot = pageSlot(key, page);
    if (slot.state != PageSlot::Stored) return slot.value;
    const ImageBlob bytes = readPageData(slot.storedSize, slot.entryIndex);
    cachePageData(key, page, bytes);
    return bytes;
}

ImageBlob MeshModel::pageImage(uint64_t page, Model::TextureType type) const
{
    const auto t = texture(type);
    return t ? pageImageByKey(t->key(), page, false) : ImageBlob();
}

void MeshModel::setPageImageByKey(int key, uint64_t page, const ImageBlob& bytes)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        PageSlot slot;
        slot.value = bytes;
        pageTables_[key][page] = slot;
        lodDirty_.store(true);
    }
    if (const auto t = textureByKey(key); t && !t->signalsBlocked()) Texture::pagesChanged().emit(t.get(), {page});
    setModified(true, ChangedTextures);
}

void MeshModel::setPageImage(uint64_t page, const ImageBlob& bytes, Model::TextureType type)
{
    std::shared_ptr<Texture> t = texture(type);
    if (!t) t = addTexture(type);
    setPageImageByKey(t->key(), page, bytes);
}

void MeshModel::cachePageData(int key, uint64_t page, const ImageBlob& bytes) const
{
    std::lock_guard<std::mutex> lock(mutex());
    const auto table = pageTables_.find(key);
    if (table == pageTables_.end()) return;
    const auto entry = table->second.find(page);
    if (entry == table->second.end() || entry->second.state != PageSlot::Stored) return;
    entry->second.value = bytes;
    entry->second.state = PageSlot::Kept;
}

void MeshModel::removePagesByKey(int key, const std::set<size_t>& pages)
{
    std::shared_ptr<Texture> t;
    {
        std::lock_guard<std::mutex> lock(mutex());
        auto* table = pageTable(key);
        if (!table) return;
        for (size_t page : pages) table->erase(page);
        t = textures_.get(key);
        lodDirty_.store(true);
    }
    // Raised after the lock: a listener may ask the model for its pages.
    if (t && !t->signalsBlocked()) Texture::pagesChanged().emit(t.get(), pages);
    setModified(true, ChangedTextures);
}

void MeshModel::removePageByKey(int key, uint64_t page) { removePagesByKey(key, {page}); }

void MeshModel::removePage(uint64_t page, Model::TextureType type)
{
    if (const auto t = texture(type)) removePageByKey(t->key(), page);
}

void MeshModel::removeAllPagesByKey(int key) { removePagesByKey(key, pageIndexesByKey(key)); }

std::pair<double, double> MeshModel::pageScale(uint64_t page) const
{
    const auto it = pageScales_.find(page);
    return it == pageScales_.end() ? std::pair<double, double>(1, 1) : it->second;
}

void MeshModel::setPageScale(uint64_t page, const std::pair<double, double>& scale) { pageScales_[page] = scale; }

// ---- model content ----

void MeshModel::setModel(const MeshPtr& mesh)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        meshSlot_ = MeshSlot{};
        meshSlot_.value = mesh;
        meshSlot_.state = MeshSlot::Unsaved;
        weakMesh_ = mesh;
    }
    lodDirty_.store(true);
    updateStatistics();
    setModified(true, ChangedMesh);
}

void MeshModel::updateStatistics()
{
    const MeshPtr mesh = model(false);
    Statistics s;
    if (mesh) {
        s.faceCount = mesh->faces.size();
        s.vertexCount = mesh->vertices.size();
        s.hasUV = mesh->hasUV();
        s.hasVertexColors = mesh->hasVertexColors();
        s.hasVertexConfidence = mesh->hasVertexConfidence();
        s.hasFaceCameras = mesh->hasFaceCameras();
    }
    std::lock_guard<std::mutex> lock(mutex());
    statistics_ = s;
}

MeshModel::Statistics MeshModel::statistics() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return statistics_;
}

std::vector<std::string> MeshModel::bands() const { return bands_; }

void MeshModel::setBands(const std::vector<std::string>& bands) { bands_ = withoutAlphaBands(bands); }

void MeshModel::removeTextures(const std::set<int>& keys)
{
    if (keys.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (textures_.empty()) return;
        textures_.removeKeys(keys);
        for (int key : keys) pageTables_.erase(key);
        std::erase_if(activeTextureOfType_, [&](const auto& entry) { return keys.count(entry.second) != 0; });
        lodDirty_.store(true);
    }
    setModified(true, ChangedTextures);
}

void MeshModel::removeTexture(int key) { removeTextures({key}); }

void MeshModel::removeTexturesOfType(Model::TextureType type) { removeTextures(textureKeysOfType(type)); }

void MeshModel::removeUnusedPages()
{
    const MeshPtr mesh = model(false);
    std::set<int32_t> used;
    if (mesh)
        for (const MeshTexFace& t : mesh->texFaces) used.insert(t.page);
    std::map<int64_t, uint64_t> renumber;
    bool renumbered = false;
    for (int32_t page : used) {
        const uint64_t next = renumber.size();
        renumber[page] = next;
        renumbered = renumbered || int64_t(next) != page;
    }
    MeshPtr replaced;
    if (renumbered) {
        replaced = mesh->clone();
        for (MeshTexFace& t : replaced->texFaces) t.page = static_cast<int32_t>(renumber.at(t.page));
    }
    bool pagesChanged = false;
    {
        std::lock_guard<std::mutex> lock(mutex());
        for (auto& [key, table] : pageTables_) {
            std::map<uint64_t, PageSlot> rebuilt;
            for (auto& [page, slot] : table) {
                const auto it = page <= uint64_t(INT32_MAX) ? renumber.find(int64_t(page)) : renumber.end();
                if (it == renumber.end()) {
                    pagesChanged = true;
                    continue;
                }
                pagesChanged = pagesChanged || it->second != page;
                rebuilt[it->second] = std::move(slot);
            }
            table = std::move(rebuilt);
        }
        if (replaced) {
            meshSlot_ = MeshSlot{};
            meshSlot_.value = replaced;
            meshSlot_.state = MeshSlot::Unsaved;
        }
    }
    if (replaced) setModified(true, ChangedMesh);
    if (pagesChanged) setModified(true, ChangedTextures);
}

ModelPtr MeshModel::toModel(bool keep) const
{
    auto result = std::make_shared<Model>();
    result->setMesh(model(keep));
    result->setSelectedFaces(selection());
    result->setFaceFilter(filter());
    result->setFaceSize(meshFaceSize());
    for (Model::TextureType type : kModelTextureTypes) {
        const auto t = texture(type);
        if (!t) continue;
        for (size_t page : pageIndexesByKey(t->key()))
            result->setTextureImage(page, pageImageByKey(t->key(), page, keep), type);
    }
    return result;
}

void MeshModel::assignModel(const Model& model)
{
    clearTextures();
    setModel(model.mesh());
    setMeshFaceSize(model.faceSize());
    for (Model::TextureType type : kModelTextureTypes)
        for (uint64_t page : model.texturePages(type)) setPageImage(page, model.textureImage(page, type), type);
}

// ---- further state ----

std::optional<MeshModel::Color> MeshModel::ownColor() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return ownColor_;
}

void MeshModel::setOwnColor(const std::optional<Color>& color)
{
    std::lock_guard<std::mutex> lock(mutex());
    ownColor_ = color;
}

ChunkRegion MeshModel::region() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return region_;
}

void MeshModel::setRegion(const ChunkRegion& region)
{
    std::lock_guard<std::mutex> lock(mutex());
    region_ = region;
}

std::vector<int32_t> MeshModel::blockIndex() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return blockIndex_;
}

std::vector<int32_t> MeshModel::blockNode() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return blockNode_;
}

void MeshModel::setBlock(const std::vector<int32_t>& index, const std::vector<int32_t>& node)
{
    std::lock_guard<std::mutex> lock(mutex());
    blockIndex_ = index;
    blockNode_ = node;
}

std::string MeshModel::path() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return lodPath_;
}

void MeshModel::setLodPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex());
    lodPath_ = path;
}

std::shared_ptr<const MeshModel::FaceSet> MeshModel::selection() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return selection_;
}

std::shared_ptr<const MeshModel::FaceSet> MeshModel::filter() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return filter_;
}

} // namespace omb
