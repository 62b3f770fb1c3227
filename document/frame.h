#pragma once
// Frame: one frame of a chunk. It owns the per-frame cameras, markers and
// scale bars (one for each of the chunk's) and its assets, one keyed list per
// asset type. A frame of an opened project reads its document on first use;
// saving writes it back. Between saves the frame remembers the storage
// folders of assets put in (removed when this state is thrown away) and of
// assets taken out (removed once the new state is saved).
//
// Locks: all frames share one mutex (type index 4), held only to copy or
// change a list; loads, signals and calls into the chunk happen without it.
// The frame mutex is never held while the chunk mutex is taken.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/progress/progress_callback.h"
#include "document/keyed_object_list.h"
#include "document/object.h"

namespace omb {

class Asset;
class CameraBase;
class MarkerBase;
class ScalebarBase;
class Sensor;
class Camera;
class Marker;
class Scalebar;
class Images;
class Thumbnails;

// Called after an asset was taken out of a frame: (frame, type index, key).
Signal<Frame*, int, int>& assetRemovalObservers();

class Frame : public ChunkObject {
public:
    static constexpr int kTypeIndex = 4;
    using CameraList = std::vector<std::shared_ptr<Camera>>;
    using MarkerList = std::vector<std::shared_ptr<Marker>>;
    using ScalebarList = std::vector<std::shared_ptr<Scalebar>>;
    using AssetList = std::vector<std::shared_ptr<Asset>>;

    // Removes the storage folders of assets put in and never saved.
    ~Frame() override;

    // Stores the modified flag; emits chunkObjectModified(changes) when
    // modified and changes != 0. Nothing reaches the chunk.
    void setModified(bool modified, int changes) override;
    // Empties the chunk's derived data (when modified) and stores the flag.
    void markDataModified(bool modified);
    bool isModified() const { return modified_.load(); }
    bool isLoaded() const { return loaded_.load(); }
    void setLoaded(bool loaded) { loaded_.store(loaded); }

    // ---- cameras, markers and scale bars
    std::shared_ptr<Camera> camera(int key) const;
    std::shared_ptr<Camera> cameraAt(size_t position) const;
    // Keys of the chunk's cameras that pass the filter; empty without a chunk.
    std::set<int> cameraKeys(int flags) const;
    CameraList camerasByKeys(const std::set<int>& keys) const;
    // The cameras whose chunk-level camera passes CameraBase::matches.
    CameraList cameras(int flags) const;
    // Cameras whose chunk camera has the sensor's key; throws null_sensor.
    CameraList sensorCameras(const std::shared_ptr<Sensor>& sensor) const;
    // The frame camera of each chunk camera; throws null_camera when one is
    // empty or has no frame camera.
    CameraList camerasFor(const std::vector<std::shared_ptr<CameraBase>>& bases) const;
    // Creates and lists the frame camera of a chunk camera. Throws
    // std::bad_weak_ptr for a frame not held by a shared pointer and
    // std::runtime_error "Duplicate element keys not allowed".
    std::shared_ptr<Camera> addCamera(const std::shared_ptr<CameraBase>& base);
    // Asks the chunk for a new camera; this frame's counterpart, or empty
    // without a chunk.
    std::shared_ptr<Camera> createCamera();
    // Drops the cameras with their markers' projections and the assets'
    // per-camera entries.
    void removeCameras(const std::set<int>& keys, const ProgressCallback& progress);
    void setCameraOrder(const std::vector<int>& keys);

    std::shared_ptr<Marker> marker(int key) const;
    std::shared_ptr<Marker> markerAt(size_t position) const;
    MarkerList markersByKeys(const std::set<int>& keys) const;
    MarkerList markers(int flags) const;
    std::shared_ptr<Marker> addMarker(const std::shared_ptr<MarkerBase>& base);
    std::shared_ptr<Marker> createMarker();
    std::shared_ptr<Marker> createFiducial();
    void removeMarkers(const std::set<int>& keys);
    void setMarkerOrder(const std::vector<int>& keys);

    std::shared_ptr<Scalebar> scalebar(int key) const;
    std::shared_ptr<Scalebar> scalebarFor(const Object& object) const;
    std::shared_ptr<Scalebar> scalebarAt(size_t position) const;
    ScalebarList scalebarsByKeys(const std::set<int>& keys) const;
    ScalebarList scalebars(int flags) const;
    // Creates the frame scale bar joining this frame's counterparts of the
    // two end points (an end point without a counterpart stays empty).
    std::shared_ptr<Scalebar> addScalebar(const std::shared_ptr<ScalebarBase>& base,
                                          const std::shared_ptr<CameraBase>& first,
                                          const std::shared_ptr<CameraBase>& second);
    std::shared_ptr<Scalebar> addScalebar(const std::shared_ptr<ScalebarBase>& base,
                                          const std::shared_ptr<MarkerBase>& first,
                                          const std::shared_ptr<MarkerBase>& second);
    std::shared_ptr<Scalebar> createScalebar(const std::shared_ptr<Camera>& first, const std::shared_ptr<Camera>& second);
    std::shared_ptr<Scalebar> createScalebar(const std::shared_ptr<Marker>& first, const std::shared_ptr<Marker>& second);
    void removeScalebars(const std::set<int>& keys);
    void setScalebarOrder(const std::vector<int>& keys);

    // Copies metadata and marker projections of the objects of another
    // frame into this frame's objects of the same keys.
    void copyFrom(const Frame& source);

    // ---- assets
    // The asset under the type list's own active key.
    std::shared_ptr<Asset> asset(int type) const;
    std::shared_ptr<Asset> loadedAsset(int type) const;
    std::shared_ptr<Asset> asset(int type, int key) const;
    std::shared_ptr<Asset> loadedAsset(int type, int key) const;
    bool hasAsset(int type, int key) const;
    AssetList assets(int type, const std::set<int>& keys) const;
    AssetList loadedAssets(int type, const std::set<int>& keys) const;
    // The list of the type, filtered by Asset::matches when flags != 0.
    AssetList assets(int type, int flags) const;
    AssetList loadedAssets(int type, int flags) const;
    std::set<int> assetKeys(int type, int flags) const;
    // Every asset of every type, each loaded.
    AssetList allAssets() const;
    // The asset under the chunk's active key of the type (loaded), or empty.
    std::shared_ptr<Asset> activeAsset(int type) const;
    bool hasActiveAsset(int type) const;
    // Puts the asset under the key, replacing what was there; an empty asset
    // takes the current one out. An asset that belongs to a live frame is
    // refused silently; a key without a chunk record throws null_asset.
    void setAsset(int type, int key, const std::shared_ptr<Asset>& asset);
    // setAsset under the chunk's active record of the type, creating one
    // when there is none and the asset is not empty.
    void addAsset(int type, const std::shared_ptr<Asset>& asset);
    void removeAssets(int type, const std::set<int>& keys);
    void setAssetOrder(int type, const std::vector<int>& keys);

    std::shared_ptr<Thumbnails> loadedThumbnails() const;
    // Adds a new empty thumbnails asset.
    void addNewThumbnails();
    // The frame's stored camera images, loaded when needed; empty when none.
    std::shared_ptr<Images> loadedImages() const;
    void addNewImages();

    // ---- storage
    std::string path() const;
    void setPath(const std::string& path);
    // The folder of the frame's archive; empty when there is none.
    std::string pathFolder() const;
    // Creates a new folder named after `name` beside the frame's archive
    // ("model", then "model.1", ...); empty text when the frame has no path.
    std::string dataFolder(const std::string& name) const;
    // Removes the folders of assets put in since the last save or load
    // (those inside the project only), then empties both lists.
    void discardPendingFolders();
    // Removes the folders of assets taken out (inside the project only),
    // then empties both lists.
    void removeObsoleteFolders();
    void clearFolderLists(bool obsolete, bool pending);
    std::vector<std::string> pendingFolders() const;
    std::vector<std::string> obsoleteFolders() const;

    // Reads the frame document once; concurrent callers wait for the first.
    void load(const ProgressCallback& progress = ProgressCallback());
    // Writes the assets and the frame document to path, then removes the
    // folders of assets taken out since the last save.
    void save(const std::string& path, const ProgressCallback& progress = ProgressCallback());
    void save(const ProgressCallback& progress = ProgressCallback());

    // 1 plus the assets' memory usage.
    uint64_t memoryUsage() const;
    // The frame's archive and the assets' files.
    std::set<std::string> files() const;
    // 1 when modified, plus the assets' unsaved sizes.
    uint64_t unsavedSize() const;

protected:
    Frame(const std::shared_ptr<Chunk>& chunk, int key);

private:
    template <class T>
    static std::vector<std::shared_ptr<T>> filtered(std::vector<std::shared_ptr<T>> items, int flags);
    void afterListChange();
    std::string projectFolder() const;
    std::shared_ptr<Asset> activeAssetOf(int type, bool load) const;
    AssetList assetsWithoutLoading() const;

    // All guarded by mutex().
    KeyedObjectList<Camera> cameraList_;
    KeyedObjectList<Marker> markerList_;
    KeyedObjectList<Scalebar> scalebarList_;
    std::map<int, KeyedObjectList<Asset>> assetLists_;
    std::vector<std::string> pendingFolders_;
    std::vector<std::string> obsoleteFolders_;
    std::string framePath_;
    std::string projectFolder_; // the project data folder last seen through the chunk

    std::atomic<bool> loaded_{true};
    std::atomic<bool> modified_{true};
};

} // namespace omb
