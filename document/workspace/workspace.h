#pragma once
// Workspace: the project document. It owns the chunks in their user-visible
// order with an active chunk, carries the document metadata and the project's
// geodetic grids, and ties the document to its project folder: the project
// file, the document archive "<name>.files/project.zip", the project lock,
// lazy loading, saving in place and as a new project, and the files of
// removed or new items that wait for the next save or for discarding.
//
// Locks: one mutex shared by all workspaces (type index 2), held only around
// field accesses; chunk loads, copies, file work and signals happen outside.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/progress/progress_callback.h"
#include "base/signal.h"
#include "document/keyed_object_list.h"
#include "document/object.h"

namespace omb {

class Chunk;
class CoordinateOperationContext;
class MarkerGroup;
class ScalebarGroup;

// Change masks of the workspace-modified signal.
namespace WorkspaceChange {
enum : int { chunkList = 1, activeChunk = 2, generic = 4, geodeticGrids = 8 };
}

class Workspace : public Object {
public:
    static constexpr int kTypeIndex = 2;
    using ChunkList = std::vector<std::shared_ptr<Chunk>>;

    // A new document: modified, loaded, no chunks, an empty grid context,
    // its original software version and time stamped without a signal.
    static std::shared_ptr<Workspace> create();
    // Discards the files and folders created since the last save and releases the lock.
    ~Workspace() override;

    static Signal<Workspace*, int>& modifiedSignal();
    static Signal<Workspace*>& loadedSignal();
    static Signal<Workspace*>& savedSignal();
    void emitLoaded();
    void emitSaved();

    // ---- chunk access (the loaded forms load each chunk they return)
    size_t chunkCount() const;
    ChunkList chunks() const;
    ChunkList loadedChunks();
    ChunkList chunks(const std::set<int>& keys) const;
    ChunkList loadedChunks(const std::set<int>& keys);
    std::shared_ptr<Chunk> chunkAt(size_t index) const;
    // The chunk with the key, not loaded; empty when none.
    std::shared_ptr<Chunk> chunk(int key) const;
    std::shared_ptr<Chunk> loadedChunk(int key);
    // Position of the key; chunkCount() when absent.
    size_t chunkIndex(int key) const;
    std::set<int> chunkKeys() const;
    std::vector<int> chunkKeysInOrder() const;
    std::set<int> selectedChunkKeys() const;
    std::set<int> enabledChunkKeys() const;
    std::set<int> completeTransformChunkKeys() const;

    // ---- active chunk
    // The chunk of the active key, else the first one; empty without chunks.
    std::shared_ptr<Chunk> activeChunk() const;
    std::shared_ptr<Chunk> loadedActiveChunk();
    int activeChunkKey() const;
    int nextChunkKey() const;
    void setActiveChunk(const std::shared_ptr<Chunk>& chunk);
    // Store the key without a signal and without marking the document.
    void setActiveKey(int key);
    void setNextKey(int key);

    // ---- adding, copying and removing chunks
    // A chunk under the key (a copy of source when given) with its folder
    // "<data folder>/<key>" when the document has a folder; throws
    // "Duplicate element keys not allowed" for a key in use.
    std::shared_ptr<Chunk> createChunk(int key, const std::shared_ptr<Chunk>& source);
    // A new chunk with one frame, labelled "Chunk <n + 1>".
    std::shared_ptr<Chunk> addChunk();
    // An empty chunk under the key (no frame, no label).
    std::shared_ptr<Chunk> addChunkWithKey(int key);
    std::shared_ptr<Chunk> duplicateChunk(int key);
    void appendWorkspace(const std::shared_ptr<Workspace>& other, const std::set<int>& keys,
                         const ProgressCallback& progress);
    std::shared_ptr<Workspace> copy(const std::set<int>& keys);
    std::shared_ptr<Workspace> copy();
    void removeChunk(int key);
    // Removes the chunks and schedules their folders for deletion at the next save.
    void removeChunks(const std::set<int>& keys);

    // ---- order
    void setChunkOrder(const std::vector<int>& keys);
    // Natural order of the labels; nothing when already in order.
    void sortChunks();
    // Moves the selected chunks as one block next to the target chunk.
    void moveSelectedChunks(const std::shared_ptr<Chunk>& target);
    size_t selectedChunkCount() const;
    void setChunksEnabled(const std::set<int>& keys, bool enabled);

    // ---- the selected items of every chunk (each chunk is loaded)
    size_t selectedCameraCount();
    size_t selectedCameraGroupCount();
    size_t selectedMarkerCount();
    size_t selectedScalebarCount();
    size_t selectedPointCloudCount();
    size_t selectedModelCount();
    void setSelectedCamerasEnabled(bool enabled);
    void setSelectedMarkersEnabled(bool enabled);
    void setSelectedPointCloudsEnabled(bool enabled);
    void setSelectedModelsEnabled(bool enabled);
    void removeSelectedCameras();
    void removeSelectedMarkers();
    void removeSelectedScalebars();
    // Put the selected markers (scale bars) of the active chunk into the group.
    void moveSelectedMarkers(const std::shared_ptr<MarkerGroup>& group);
    void moveSelectedScalebars(const std::shared_ptr<ScalebarGroup>& group);

    // ---- flags, metadata and grids
    // The own flag; with includeChunks also any loaded chunk's (deep).
    bool isModified(bool includeChunks) const;
    // The own flag without a signal; recursive: also every loaded chunk's.
    void setModified(bool modified, bool recursive);
    void setModifiedFlag(bool modified, int mask);
    void markModified() override;
    // "Project/AbsolutePaths", else the processing settings' flag.
    bool absolutePaths() const;
    void setAbsolutePaths(bool value);
    std::shared_ptr<CoordinateOperationContext> geoids() const;
    std::shared_ptr<CoordinateOperationContext> coordinateOperationContext() const { return geoids(); }
    // Replaces the grid context and records the grid files that entered and left.
    void setGeoids(const std::shared_ptr<CoordinateOperationContext>& context);
    // Empties the document; its lock is released and new files discarded.
    void clear();
    // Drops the content but keeps the paths, the lock and the grids.
    bool unload();

    // ---- project folder
    std::string path() const;
    void setPath(const std::string& path);
    std::string documentPath() const;
    // Releases the lock first when the lock file changes.
    void setDocumentPath(const std::string& path);
    // The folder holding the document archive (the project's data folder).
    std::string dataFolder() const;
    bool isLoaded() const;
    void setLoaded(bool loaded);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    bool isLockHeld() const;
    std::string geoidsFolder() const;
    std::string lockPath() const;
    std::string jobDatabasePath() const;
    std::set<std::string> usedFiles();
    bool tryLock(bool force);
    void releaseLock();
    bool isLockAbandoned() const;
    std::string lockOwner() const;
    // Reads the document archive once; concurrent callers wait.
    void load(const ProgressCallback& progress = ProgressCallback());
    // Opens a project file of the folder layout; false when it is not one.
    bool open(const std::string& projectFile);
    // Throws "Empty files path" for a document without a folder.
    void save(const ProgressCallback& progress = ProgressCallback());
    std::shared_ptr<Workspace> saveAs(const std::string& projectFile, const std::set<int>& keys,
                                      const ProgressCallback& progress);
    std::shared_ptr<Workspace> saveAs(const std::string& projectFile, const ProgressCallback& progress);
    void commitRemovedFiles();
    void discardCreatedFiles();
    void dropPendingFiles(bool removed, bool created);
    // Removes the cloud-service keys of the document and its photos.
    void clearCloudLinks();
    std::vector<std::string> createdFolders() const;
    std::vector<std::string> removedFolders() const;
    std::vector<std::string> createdFiles() const;
    std::vector<std::string> removedFiles() const;

protected:
    Workspace();

private:
    ChunkList loadEach(ChunkList chunks);
    // Copies the chunks into the target, under their own keys or the
    // target's next keys, each reporting its share by copy weight.
    static void copyChunks(const ChunkList& sources, const std::shared_ptr<Workspace>& target, bool ownKeys,
                           const ProgressCallback& progress);
    void emitModified(int mask);
    // Deletes the files and folders of the lists, inside the data folder only.
    void removePending(const std::vector<std::string>& files, const std::vector<std::string>& folders);

    KeyedObjectList<Chunk> chunks_;
    std::vector<std::string> createdFolders_;
    std::vector<std::string> removedFolders_;
    std::vector<std::string> createdFiles_;
    std::vector<std::string> removedFiles_;
    std::string projectPath_;
    std::string documentPath_;
    bool readOnly_ = false;
    bool lockHeld_ = false;
    bool loaded_ = true;
    bool modified_ = true;
    std::shared_ptr<CoordinateOperationContext> geoids_;
};

} // namespace omb
