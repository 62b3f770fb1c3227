#pragma once
// MeshModel: the frame asset holding a textured triangle mesh, stored in its
// own archive "model.zip" (doc.xml, mesh.ply and one stored entry per texture
// page). The mesh and the page images are read on demand and shared; the
// facts lists and reports need (counts, which attributes the mesh has) are
// cached in the asset.
//
// Locks: the object mutex is the one mutex of all mesh models (type 23); it
// is held only to copy or swap members, never while reading or writing
// files or while calling another object. Slow reads of one stored entry
// serialise on the MutexPool mutex of the model's address plus the entry's
// position, taken before the object mutex.
//
// Change masks of setModified: 1 something changed, 256 the mesh was
// replaced, 512 textures or pages changed, 2048 the active texture changed,
// 4096 the level-of-detail file was rebuilt.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/signal.h"
#include "document/asset.h"
#include "document/chunk_transform.h"
#include "document/keyed_object_list.h"
#include "document/mesh/archive_slot.h"
#include "document/mesh/model.h"
#include "document/mesh/texture.h"

namespace omb {

class XmlElement;

class MeshModel : public Asset {
public:
    static constexpr int kTypeIndex = 23;
    enum Change : int {
        ChangedAny = 1,
        ChangedMesh = 256,
        ChangedTextures = 512,
        ChangedActiveTexture = 2048,
        ChangedLevelOfDetail = 4096,
    };
    using MeshSlot = ArchiveSlot<MeshPtr>;
    using PageSlot = ArchiveSlot<ImageBlob>;
    using Color = std::array<uint8_t, 4>; // red, green, blue, alpha
    using FaceSet = RangeSet<uint64_t>;

    // Cached facts about the mesh, readable without loading it.
    struct Statistics {
        uint64_t faceCount = 0;
        uint64_t vertexCount = 0;
        bool hasUV = false;
        bool hasVertexColors = false;
        bool hasVertexConfidence = false;
        bool hasFaceCameras = false;
    };

    // A model whose data lie in the archive at path: not loaded, not modified.
    explicit MeshModel(const std::string& path);
    // A model held only in memory: loaded and modified, no storage path.
    MeshModel();
    // Removes the files written for the model since its last save.
    ~MeshModel() override;

    // Stores the flag and raises the frame-object-modified signal for a
    // non-zero mask (unless signals are blocked); does not mark the frame.
    void setModified(bool modified, int changes) override;

    // Display colour of models without one of their own; 128, 128, 176, 255
    // until the preferences set it.
    static Color defaultColor();
    static void setDefaultColor(const Color& color);
    static Signal<MeshModel*>& selectionChanged();
    static Signal<MeshModel*>& filterChanged();

    // ---- files written for the model ----
    // Records a file written for the model since its last save (removed when
    // the model is discarded or reloaded), or one that the next successful
    // save makes obsolete.
    void noteNewFile(const std::string& path) { newFiles_.push_back(path); }
    void noteObsoleteFile(const std::string& path) { obsoleteFiles_.push_back(path); }
    // Remove the listed files (a failure is printed and the next tried), then
    // empty both lists.
    void discardNewFiles();
    void removeObsoleteFiles();
    void clearFileLists(bool obsolete, bool fresh);

    // ---- textures ----
    // A new texture of the type with that key (a source is copied into it);
    // the first of its type becomes the type's active texture. Throws
    // "Duplicate element keys not allowed" for a key in use and
    // std::bad_weak_ptr for a model no shared pointer holds.
    std::shared_ptr<Texture> createTexture(int key, Model::TextureType type,
                                           const std::shared_ptr<Texture>& source = nullptr);
    std::shared_ptr<Texture> addTexture(Model::TextureType type);
    std::shared_ptr<Texture> addTextureCopy(const std::shared_ptr<Texture>& source);
    int nextTextureKey() const { return textures_.nextKey(); }
    // Restores the next free texture key of a stored model.
    void setNextTextureKey(int key);
    std::vector<std::shared_ptr<Texture>> textures() const;
    std::shared_ptr<Texture> textureByKey(int key) const { return textures_.get(key); }
    std::set<int> textureKeys() const;
    std::vector<std::shared_ptr<Texture>> texturesOfType(Model::TextureType type) const;
    std::set<int> textureKeysOfType(Model::TextureType type) const;
    int activeKey() const { return textures_.activeKey(); }
    // Any key is accepted.
    void setActiveKey(int key);
    int activeKeyOfType(Model::TextureType type) const;
    // For type 0 the list's active key changes too.
    void setActiveTexture(Model::TextureType type, int key);
    // The texture of the active key, else the first texture, else empty.
    std::shared_ptr<Texture> activeTexture() const;
    // The active texture when it has the type, else the first of the type.
    std::shared_ptr<Texture> texture(Model::TextureType type) const;
    // Removes every texture and page and the "atlas/" and "BuildTexture/"
    // metadata; nothing for a model without textures.
    void clearTextures();

    // ---- mesh access ----
    // The model's mesh, read from the archive when nobody holds it; keep
    // makes a mesh read here stay held. Read errors pass through ("Zero mesh
    // size", "Can't read mesh", the archive's errors) and a later call tries
    // again.
    MeshPtr model(bool keep = false) const;
    MeshSlot meshSlot() const;
    // Bytes of the held mesh's arrays (colours not counted), else the stored size.
    uint64_t meshDataSize() const;
    uint64_t lodFileSize() const;
    uint64_t memoryUsage() const override;
    uint64_t unsavedSize() const override;
    // The storage path and the level-of-detail path, those not empty.
    std::set<std::string> files() const override;
    // True while the model is its chunk's active model (directly or through
    // the active group).
    bool isValid() const override;

    // ---- metadata ----
    // A copy of the metadata with the keys of older documents under their
    // current names; the model's own record is not changed.
    MetaData meta() const;
    // The face size recorded at import ("ImportModel/mesh_face_size"); 3 without.
    int meshFaceSize() const;
    // Moves the "BuildTexture/" keys from the model to its active texture.
    void moveTextureMetaToTexture();
    // Stores the face size in "ImportModel/mesh_face_size"; below 4 removes the key.
    void setMeshFaceSize(int size);

    // ---- texture pages (by texture key, or through texture(type)) ----
    // A copy of the page's slot; a missing page gives an empty Unsaved slot.
    PageSlot pageSlot(int key, uint64_t page) const;
    std::set<size_t> pageIndexesByKey(int key) const;
    std::set<size_t> pageIndexes(Model::TextureType type) const;
    uint64_t pageCountByKey(int key) const;
    uint64_t pageCount(Model::TextureType type) const;
    // The page's encoded bytes: held bytes, else read from the archive (kept
    // with keep); empty for a missing page. "Zero texture size" for a stored
    // page without bytes.
    ImageBlob pageImageByKey(int key, uint64_t page, bool keep) const;
    ImageBlob pageImage(uint64_t page, Model::TextureType type) const;
    // Installs the bytes as an Unsaved page (shared, not copied).
    void setPageImageByKey(int key, uint64_t page, const ImageBlob& bytes);
    // The same on texture(type), created when the model has none.
    void setPageImage(uint64_t page, const ImageBlob& bytes, Model::TextureType type);
    // A Stored page takes the bytes and becomes Kept; otherwise nothing.
    void cachePageData(int key, uint64_t page, const ImageBlob& bytes) const;
    void removePagesByKey(int key, const std::set<size_t>& pages);
    void removePageByKey(int key, uint64_t page);
    void removePage(uint64_t page, Model::TextureType type);
    void removeAllPagesByKey(int key);
    // (1, 1) for a page without a recorded scale.
    std::pair<double, double> pageScale(uint64_t page) const;
    void setPageScale(uint64_t page, const std::pair<double, double>& scale);

    // ---- model content ----
    // Installs the mesh as Unsaved and recomputes the statistics.
    void setModel(const MeshPtr& mesh);
    void updateStatistics();
    Statistics statistics() const;
    uint64_t vertexCount() const { return statistics().vertexCount; }
    std::vector<std::string> bands() const;
    void setBands(const std::vector<std::string>& bands);
    DataType dataType() const { return dataType_; }
    void setDataType(DataType type) { dataType_ = type; }
    void removeTextures(const std::set<int>& keys);
    void removeTexture(int key);
    void removeTexturesOfType(Model::TextureType type);
    // Drops the pages no texture face uses and numbers the rest 0, 1, 2, ...
    void removeUnusedPages();
    // A new Model with the mesh, the selection and filter, the face size and
    // the pages of the diffuse, normal, occlusion and displacement textures.
    ModelPtr toModel(bool keep) const;
    // Replaces textures, mesh, face size and those pages from a Model.
    void assignModel(const Model& model);

    // ---- further state written to the archive ----
    std::optional<Color> ownColor() const;
    void setOwnColor(const std::optional<Color>& color);
    ChunkRegion region() const;
    void setRegion(const ChunkRegion& region);
    std::vector<int32_t> blockIndex() const;
    std::vector<int32_t> blockNode() const;
    void setBlock(const std::vector<int32_t>& index, const std::vector<int32_t>& node);
    // Path of the level-of-detail file built from the mesh for display.
    std::string path() const;
    void setLodPath(const std::string& path);
    bool isLodDirty() const { return lodDirty_.load(); }
    void setLodDirty(bool dirty) { lodDirty_.store(dirty); }
    std::shared_ptr<const FaceSet> selection() const;
    std::shared_ptr<const FaceSet> filter() const;

    // ---- the archive ----
    // Reads doc.xml of the archive at the storage path unless loaded; a
    // failure leaves the model not loaded.
    void load(const ProgressCallback& progress) override;
    // Writes the archive at the storage path (a new folder "model" of the
    // frame for a model never saved).
    void save() override;
    void readDocument(const std::string& archivePath);
    void readModelParams(const XmlElement& element);
    void readTextureParams(const XmlElement& element, const std::shared_ptr<Texture>& texture);
    // The mesh entry at that location of the archive at the storage path.
    MeshPtr readMesh(uint64_t size, uint64_t position, const ProgressCallback& progress) const;
    ImageBlob readPageData(uint64_t size, uint64_t position) const;
    // Writes a complete archive at path (through path + ".tmp") and makes it
    // the model's storage; nothing when nothing changed. A model never loaded
    // is loaded first, so that its stored mesh and pages are carried over.
    void writeArchive(const std::string& path, const ProgressCallback& progress);
    void writeModelParams(XmlElement& element) const;
    void writeTextureParams(XmlElement& element, const Texture& texture) const;

private:
    void initialise();
    std::map<uint64_t, PageSlot>* pageTable(int key);
    bool setTextureActiveLocked(Model::TextureType type, int key);

    // Members in declaration order.
    mutable MeshSlot meshSlot_;
    mutable std::weak_ptr<Mesh> weakMesh_;
    std::map<uint64_t, std::pair<double, double>> pageScales_;
    mutable std::map<int, std::map<uint64_t, PageSlot>> pageTables_;
    KeyedObjectList<Texture> textures_;
    std::map<Model::TextureType, int> activeTextureOfType_;
    std::vector<std::string> bands_;
    DataType dataType_ = DataType8u;
    std::string lodPath_;
    std::atomic<bool> lodDirty_{true};
    std::optional<Color> ownColor_;
    ChunkRegion region_;
    std::vector<int32_t> blockIndex_;
    std::vector<int32_t> blockNode_;
    Statistics statistics_;
    std::shared_ptr<const FaceSet> selection_;
    std::shared_ptr<const FaceSet> filter_;
    std::vector<std::string> newFiles_;
    std::vector<std::string> obsoleteFiles_;
};

using MeshModelPtr = std::shared_ptr<MeshModel>;

// A new in-memory model (loaded, modified) held by a shared pointer, so that
// it can hand out shared pointers to itself.
MeshModelPtr makeSharedMeshModel();
// The same for a model whose data lie in the archive at path.
MeshModelPtr makeSharedMeshModel(const std::string& path);

} // namespace omb
