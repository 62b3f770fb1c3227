#pragma once
// Chunk: one self-contained part of a project. It holds its frames and every
// chunk-level object in keyed lists, its transform, region, reference and
// image settings, and the bookkeeping that ties it to its folder in the
// project ("<data folder>/<key>/chunk.zip", frames in "<key>/<frame key>").
//
// Locks: the chunk mutex (type index 3) is shared by all chunks and held only
// to copy or change a list or field; notifications, filter tests, frame loads
// and calls into other objects happen after it is released. Where two locks
// meet, the chunk mutex comes first (then a frame's or a component's).

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/geom/vector.h"
#include "base/progress/progress_callback.h"
#include "crs/coordinate_system.h"
#include "document/chunk_transform.h"
#include "document/keyed_object_list.h"
#include "document/marker_position_cache.h"
#include "document/object.h"

namespace omb {

class any_image;
template <class T>
class typed_image;
class AssetBase;
class AssetGroup;
class Camera;
class CameraBase;
class CameraGroup;
class CameraTrack;
class CirCalibration;
class ColorTransform;
class Component;
class Frame;
class MarkerBase;
class MarkerGroup;
class ScalebarBase;
class ScalebarGroup;
class Sensor;
class Workspace;

// What changed in a chunk: the bits of Chunk::setModified.
namespace ChunkChange {
enum : int {
    label = 0x1,
    unspecified = 0x2,
    sensors = 0x100,
    cameras = 0x200,
    cameraGroups = 0x400,
    cameraTracks = 0x800,
    markers = 0x1000,
    markerGroups = 0x2000,
    scalebars = 0x4000,
    scalebarGroups = 0x8000,
    assets = 0x10000,
    frames = 0x20000,
    activeFrame = 0x40000,
    region = 0x80000,
    transform = 0x100000,
    coordinateSystems = 0x200000,
    primaryChannel = 0x400000,
    imageAdjustment = 0x800000,
    colorCalibration = 0x1000000,
    viewPlane = 0x2000000,
    components = 0x4000000,
    assetGroups = 0x8000000,
};
}

// The chunk's reference accuracies.
struct ChunkAccuracy {
    double tiePoints = 1.0;
    vector3<double> cameraLocation{10, 10, 10};
    vector3<double> cameraRotation{10, 10, 10}; // yaw, pitch, roll
    vector3<double> markerLocation{0.005, 0.005, 0.005};
    double markerProjection = 0.5;
    double scalebar = 0.001;

    friend bool operator==(const ChunkAccuracy&, const ChunkAccuracy&) = default;
};

class Chunk : public ChunkObject {
public:
    static constexpr int kTypeIndex = 3;
    template <class T>
    using List = std::vector<std::shared_ptr<T>>;

    // Removes the folders of frames added and never saved; never throws.
    ~Chunk() override;

    std::shared_ptr<Workspace> workspace() const;
    // Attaches the chunk to a workspace under a key.
    void setWorkspace(const std::weak_ptr<Workspace>& workspace, int key);

    // ---- frames
    // The active frame (the first one when the active key names none),
    // loaded; empty for a chunk without frames.
    std::shared_ptr<Frame> activeFrame();
    std::shared_ptr<Frame> frame(int key) const;
    std::shared_ptr<Frame> loadedFrame(int key);
    std::shared_ptr<Frame> loadedFrameAt(size_t position);
    List<Frame> frames() const;
    List<Frame> loadedFrames();
    List<Frame> framesWithKeys(const std::set<int>& keys) const;
    List<Frame> loadedFramesWithKeys(const std::set<int>& keys);
    std::set<int> frameKeys() const;
    std::vector<int> frameKeysInOrder() const;
    // Keys of the frames at the positions; positions past the end skipped.
    std::set<int> frameKeysAt(const std::set<size_t>& positions) const;
    // Position of the frame, or frameCount() when absent.
    size_t frameIndex(int key) const;
    size_t frameCount() const;
    // Position of the active frame; 0 when the active key names no frame.
    size_t activeFrameIndex() const;

    // ---- cameras, camera groups, camera tracks, sensors
    std::shared_ptr<CameraBase> camera(int key) const;
    std::shared_ptr<CameraBase> cameraAt(size_t position) const;
    std::set<int> cameraKeys(int flags) const;
    std::vector<int> cameraKeysInOrder(int flags) const;
    List<CameraBase> camerasWithKeys(const std::set<int>& keys) const;
    List<CameraBase> cameras(int flags) const;
    size_t cameraCount(int flags) const;

    std::shared_ptr<CameraGroup> cameraGroup(int key) const;
    std::shared_ptr<CameraGroup> cameraGroupAt(size_t position) const;
    std::set<int> cameraGroupKeys(int flags) const;
    std::vector<int> cameraGroupKeysInOrder(int flags) const;
    List<CameraGroup> cameraGroupsWithKeys(const std::set<int>& keys) const;
    List<CameraGroup> cameraGroups(int flags) const;
    // Keys of the station groups (group type 1).
    std::set<int> stationGroupKeys() const;

    std::shared_ptr<CameraTrack> cameraTrack(int key) const;
    std::shared_ptr<CameraTrack> cameraTrackAt(size_t position) const;
    std::shared_ptr<CameraTrack> activeCameraTrack() const;
    int activeCameraTrackKey() const;
    std::vector<int> cameraTrackKeysInOrder() const;
    List<CameraTrack> cameraTracksWithKeys(const std::set<int>& keys) const;
    List<CameraTrack> cameraTracks() const;

    std::shared_ptr<Sensor> sensor(int key) const;
    std::shared_ptr<Sensor> sensorAt(size_t position) const;
    std::set<int> sensorKeys(int flags) const;
    std::vector<int> sensorKeysInOrder(int flags) const;
    List<Sensor> sensorsWithKeys(const std::set<int>& keys) const;
    List<Sensor> sensors(int flags) const;
    size_t sensorCount(int flags) const;

    // ---- components
    std::shared_ptr<Component> component(int key) const;
    std::shared_ptr<Component> componentAt(size_t position) const;
    std::shared_ptr<Component> activeComponent() const;
    int activeComponentKey() const;
    std::set<int> componentKeys(int flags) const;
    List<Component> componentsWithKeys(const std::set<int>& keys) const;
    List<Component> components(int flags) const;

    // ---- markers, scale bars and their groups
    std::shared_ptr<MarkerBase> marker(int key) const;
    std::shared_ptr<MarkerBase> markerAt(size_t position) const;
    std::set<int> markerKeys(int flags) const;
    std::vector<int> markerKeysInOrder(int flags) const;
    List<MarkerBase> markersWithKeys(const std::set<int>& keys) const;
    List<MarkerBase> markers(int flags) const;
    size_t markerCount(int flags) const;
    // Keys of the internal markers (type 1).
    std::set<int> internalMarkerKeys() const;

    std::shared_ptr<MarkerGroup> markerGroup(int key) const;
    std::shared_ptr<MarkerGroup> markerGroupAt(size_t position) const;
    std::set<int> markerGroupKeys(int flags) const;
    std::vector<int> markerGroupKeysInOrder(int flags) const;
    List<MarkerGroup> markerGroupsWithKeys(const std::set<int>& keys) const;
    List<MarkerGroup> markerGroups(int flags) const;
    size_t markerGroupCount(int flags) const;

    std::shared_ptr<ScalebarBase> scalebar(int key) const;
    std::shared_ptr<ScalebarBase> scalebarAt(size_t position) const;
    std::set<int> scalebarKeys(int flags) const;
    List<ScalebarBase> scalebarsWithKeys(const std::set<int>& keys) const;
    List<ScalebarBase> scalebars(int flags) const;
    size_t scalebarCount(int flags) const;

    std::shared_ptr<ScalebarGroup> scalebarGroup(int key) const;
    std::set<int> scalebarGroupKeys(int flags) const;
    List<ScalebarGroup> scalebarGroups(int flags) const;
    size_t scalebarGroupCount(int flags) const;

    // ---- asset records and asset groups, by asset type index
    std::shared_ptr<AssetBase> activeAsset(int type) const;
    int activeAssetKey(int type) const;
    std::shared_ptr<AssetBase> asset(int type, int key) const;
    // Keys of the records that pass AssetBase::matches; the filter runs
    // without the chunk mutex, so every bit (0x4 included) may be asked.
    std::set<int> assetKeys(int type, int flags) const;
    std::vector<int> assetKeysInOrder(int type) const;
    List<AssetBase> assetsWithKeys(int type, const std::set<int>& keys) const;
    List<AssetBase> assets(int type, int flags) const;
    size_t assetCount(int type, int flags) const;
    // Every record: types in ascending order, list order within a type.
    List<AssetBase> allAssets() const;
    // The next key of the type's list; 0 when the type has no list.
    int assetNextKey(int type) const;

    std::shared_ptr<AssetGroup> activeAssetGroup(int type) const;
    int activeAssetGroupKey(int type) const;
    std::shared_ptr<AssetGroup> assetGroup(int type, int key) const;
    std::set<int> assetGroupKeys(int type) const;
    List<AssetGroup> assetGroups(int type) const;
    List<AssetGroup> assetGroupsWithKeys(int type, const std::set<int>& keys) const;
    List<AssetGroup> allAssetGroups() const;

    // Shortcuts of one asset type.
    std::shared_ptr<AssetBase> pointCloud(int key) const { return asset(22, key); }
    std::shared_ptr<AssetBase> activePointCloud() const { return activeAsset(22); }
    std::set<int> pointCloudKeys(int flags) const { return assetKeys(22, flags); }
    List<AssetBase> pointClouds(int flags) const { return assets(22, flags); }
    std::shared_ptr<AssetBase> orthomosaic(int key) const { return asset(27, key); }
    std::shared_ptr<AssetBase> activeOrthomosaic() const { return activeAsset(27); }
    std::set<int> orthomosaicKeys() const { return assetKeys(27, 0); }
    List<AssetBase> orthomosaics() const { return assets(27, 0); }
    std::shared_ptr<AssetBase> masksAsset(int key) const { return asset(29, key); }
    std::shared_ptr<AssetBase> activeMasksAsset() const { return activeAsset(29); }
    std::set<int> masksAssetKeys() const { return assetKeys(29, 0); }
    List<AssetBase> masksAssets() const { return assets(29, 0); }
    std::shared_ptr<AssetBase> modelAsset(int key) const { return asset(23, key); }
    std::shared_ptr<AssetBase> activeModelAsset() const { return activeAsset(23); }
    std::set<int> modelAssetKeys() const { return assetKeys(23, 0); }
    List<AssetBase> modelAssets() const { return assets(23, 0); }

    int activeLaserScanKey() const { return activeLaserScan_.load(); }
    int activeLaserScanGroupKey() const { return activeLaserScanGroup_.load(); }

    // Keys of the cameras that are stations of the laser scan; throws null_asset.
    std::set<int> scanCameraKeys(const std::shared_ptr<AssetBase>& record) const;
    // Keys of the cameras in the component; throws null_component.
    std::set<int> componentCameraKeys(const std::shared_ptr<Component>& component) const;
    // Keys of the records of the type in the component; throws null_component.
    std::set<int> componentAssetKeys(const std::shared_ptr<Component>& component, int type) const;

    // ---- creating objects (under a key, or the list's next key when none
    // is given). A template's values are copied; cameras, markers and scale
    // bars get their counterpart in every frame. A key already used throws
    // std::runtime_error "Duplicate element keys not allowed".
    std::shared_ptr<Sensor> addSensor(int key, const std::shared_ptr<Sensor>& source);
    std::shared_ptr<Sensor> addSensor(const std::shared_ptr<Sensor>& source = nullptr);
    std::shared_ptr<CameraGroup> addCameraGroup(int key, const std::shared_ptr<CameraGroup>& source);
    std::shared_ptr<CameraGroup> addCameraGroup(const std::shared_ptr<CameraGroup>& source = nullptr);
    std::shared_ptr<CameraBase> addCamera(int key, const std::shared_ptr<CameraBase>& source);
    std::shared_ptr<CameraBase> addCamera(const std::shared_ptr<CameraBase>& source = nullptr);
    std::shared_ptr<CameraTrack> addCameraTrack(int key, const std::shared_ptr<CameraTrack>& source);
    std::shared_ptr<CameraTrack> addCameraTrack(const std::shared_ptr<CameraTrack>& source = nullptr);
    std::shared_ptr<MarkerGroup> addMarkerGroup(int key, const std::shared_ptr<MarkerGroup>& source);
    std::shared_ptr<MarkerGroup> addMarkerGroup(const std::shared_ptr<MarkerGroup>& source = nullptr);
    std::shared_ptr<MarkerBase> addMarker(int key, const std::shared_ptr<MarkerBase>& source);
    std::shared_ptr<MarkerBase> addMarker(const std::shared_ptr<MarkerBase>& source = nullptr);
    // A fiducial mark labelled with one more than the largest fiducial label.
    std::shared_ptr<MarkerBase> addFiducial();
    std::shared_ptr<ScalebarGroup> addScalebarGroup(int key, const std::shared_ptr<ScalebarGroup>& source);
    std::shared_ptr<ScalebarGroup> addScalebarGroup(const std::shared_ptr<ScalebarGroup>& source = nullptr);
    std::shared_ptr<ScalebarBase> addScalebar(int key, const std::shared_ptr<MarkerBase>& a,
                                              const std::shared_ptr<MarkerBase>& b);
    std::shared_ptr<ScalebarBase> addScalebar(const std::shared_ptr<MarkerBase>& a, const std::shared_ptr<MarkerBase>& b);
    std::shared_ptr<ScalebarBase> addScalebar(int key, const std::shared_ptr<CameraBase>& a,
                                              const std::shared_ptr<CameraBase>& b);
    std::shared_ptr<ScalebarBase> addScalebar(const std::shared_ptr<CameraBase>& a, const std::shared_ptr<CameraBase>& b);
    std::shared_ptr<Component> addComponent(int key, const std::shared_ptr<Component>& source);
    std::shared_ptr<Component> addComponent(const std::shared_ptr<Component>& source = nullptr);
    // A frame with the counterparts of all cameras, markers and scale bars, a
    // folder "<chunk folder>/<key>" when the chunk is stored, and an empty
    // thumbnails asset.
    std::shared_ptr<Frame> addFrame(int key, const std::shared_ptr<Frame>& source);
    std::shared_ptr<Frame> addFrame();
    std::shared_ptr<AssetGroup> addAssetGroup(int type, int key, const std::shared_ptr<AssetGroup>& source);
    std::shared_ptr<AssetGroup> addAssetGroup(int type, const std::shared_ptr<AssetGroup>& source = nullptr);
    std::shared_ptr<AssetBase> addAsset(int type, int key, const std::shared_ptr<AssetBase>& source);
    std::shared_ptr<AssetBase> addAsset(int type, const std::shared_ptr<AssetBase>& source = nullptr);
    std::shared_ptr<AssetBase> addPointCloud(int key) { return addAsset(22, key, nullptr); }
    std::shared_ptr<AssetBase> addPointCloud() { return addAsset(22); }
    std::shared_ptr<AssetBase> addModel(int key) { return addAsset(23, key, nullptr); }
    std::shared_ptr<AssetBase> addModel() { return addAsset(23); }
    std::shared_ptr<AssetBase> addTiledModel(int key) { return addAsset(25, key, nullptr); }
    std::shared_ptr<AssetBase> addTiledModel() { return addAsset(25); }
    std::shared_ptr<AssetBase> addElevation(int key) { return addAsset(26, key, nullptr); }
    std::shared_ptr<AssetBase> addElevation() { return addAsset(26); }
    std::shared_ptr<AssetBase> addOrthomosaic(int key) { return addAsset(27, key, nullptr); }
    std::shared_ptr<AssetBase> addOrthomosaic() { return addAsset(27); }
    std::shared_ptr<AssetBase> addMasks(int key) { return addAsset(29, key, nullptr); }
    std::shared_ptr<AssetBase> addMasks() { return addAsset(29); }
    std::shared_ptr<AssetBase> addDepthMaps(int key) { return addAsset(30, key, nullptr); }
    std::shared_ptr<AssetBase> addDepthMaps() { return addAsset(30); }
    std::shared_ptr<AssetBase> addTrajectory(int key) { return addAsset(36, key, nullptr); }
    std::shared_ptr<AssetBase> addTrajectory() { return addAsset(36); }

    // ---- next keys of the lists
    int nextFrameKey() const;
    void setNextFrameKey(int key);
    int nextSensorKey() const;
    void setNextSensorKey(int key);
    int nextComponentKey() const;
    void setNextComponentKey(int key);
    int nextCameraKey() const;
    void setNextCameraKey(int key);
    int nextCameraGroupKey() const;
    void setNextCameraGroupKey(int key);
    int nextCameraTrackKey() const;
    void setNextCameraTrackKey(int key);
    int nextMarkerKey() const;
    void setNextMarkerKey(int key);
    int nextMarkerGroupKey() const;
    void setNextMarkerGroupKey(int key);
    int nextScalebarKey() const;
    void setNextScalebarKey(int key);
    int nextScalebarGroupKey() const;
    void setNextScalebarGroupKey(int key);
    // The next key of the type's group list; 0 when the type has none.
    int assetGroupNextKey(int type) const;

    // ---- removing objects with what depends on them
    // A master sensor takes its slaves along, and sensors the markers placed
    // on them; an empty set does nothing.
    void removeSensors(const std::set<int>& keys);
    // Cameras and records of the components lose their component link.
    void removeComponents(const std::set<int>& keys);
    // A master camera takes its slaves along, a removed slave leaves its
    // master's rig; scale bars ending on the cameras go too, and every frame
    // drops them.
    void removeCameras(const std::set<int>& keys, const ProgressCallback& progress);
    // The cameras in the groups go with them.
    void removeCameraGroups(const std::set<int>& keys);
    void removeCameraTracks(const std::set<int>& keys);
    void removeMarkers(const std::set<int>& keys);
    void removeMarkerGroups(const std::set<int>& keys);
    void removeScalebars(const std::set<int>& keys);
    void removeScalebarGroups(const std::set<int>& keys);
    // Every frame drops its assets of the type and keys.
    void removeAssets(int type, const std::set<int>& keys);
    // The records in the groups go with them.
    void removeAssetGroups(int type, const std::set<int>& keys);

    // ---- copies
    // Fills a new, empty chunk with this one's content: values, settings and
    // every chunk-level object under the same keys with its links rebuilt.
    // Frames are not copied.
    void copyFrom(const Chunk& source);
    // 1 plus the weights of the frames (1 plus each frame's memory use).
    double copyWeight();
    // A full copy in the workspace under the key: content, frames and the
    // data of every asset (written into the copy's own folders).
    std::shared_ptr<Chunk> duplicate(const std::shared_ptr<Workspace>& workspace, int key,
                                     const ProgressCallback& progress);
    std::shared_ptr<Chunk> copy(const std::shared_ptr<Workspace>& workspace, int key, const ProgressCallback& progress);

    // ---- removing frames
    // Drops the frames and chooses the next active frame; their folders are
    // removed by the next save.
    void removeFrames(const std::set<int>& keys);
    void removeFrame(int key);
    // Empties every list but components, camera tracks and asset groups;
    // sets the chunk loaded; no report.
    void clearObjects();

    // ---- change reporting and settings
    // Stores the flag, empties the derived data when modified, then reports
    // like every chunk object (chunkObjectModified when changes != 0).
    void setModified(bool modified, int changes) override;
    // Stores the flag without any report; with includeFrames also on every
    // loaded frame of a loaded chunk.
    void setModifiedFlag(bool modified, bool includeFrames);
    // The chunk's own flag, or with deep also any loaded frame's.
    bool isModified(bool deep) const;
    bool isLoaded() const { return loaded_.load(); }
    void setLoaded(bool loaded) { loaded_.store(loaded); }
    MarkerPositionCache& markerPositionCache() { return markerPositionCache_; }

    void setActiveFrameIndex(size_t index);
    void setActiveCameraTrack(int key);
    void setActiveAsset(int type, int key);
    void setActiveAssetGroup(int type, int key);
    void setActiveLaserScan(int key);
    void setActiveLaserScanGroup(int key);
    void setAssetNextKey(int type, int key);
    void setAssetGroupNextKey(int type, int key);
    void setActivePointCloud(int key) { setActiveAsset(22, key); }
    void setActiveModel(int key) { setActiveAsset(23, key); }
    void setActiveTiledModel(int key) { setActiveAsset(25, key); }
    void setActiveElevation(int key) { setActiveAsset(26, key); }
    void setActiveOrthomosaic(int key) { setActiveAsset(27, key); }
    void setActiveMasks(int key) { setActiveAsset(29, key); }
    void setActiveDepthMaps(int key) { setActiveAsset(30, key); }
    void setActiveTrajectory(int key) { setActiveAsset(36, key); }

    // 1 YPR, 2 OPK, 3 POK, 4 ANK.
    int referenceAngles() const { return referenceAngles_.load(); }
    // Ignores 0 and the current value.
    void setReferenceAngles(int angles);
    int primaryChannel() const { return primaryChannel_.load(); }
    void setPrimaryChannel(int channel);
    double imageBrightness() const { return imageBrightness_.load(); }
    void setImageBrightness(double brightness);
    double imageContrast() const { return imageContrast_.load(); }
    void setImageContrast(double contrast);
    // The input interval (fractions of the full range) that brightness and
    // contrast stretch over the whole output range.
    std::pair<double, double> imageRange() const;
    // Brightness 1 / (low + high), contrast (low + high) / (high - low).
    // Throws invalid_parameter for a range that gives no finite positive
    // factors (for example high == low or low + high == 0).
    void setImageRange(double low, double high);
    std::shared_ptr<const ColorTransform> colorTransform() const;
    void setColorTransform(const std::shared_ptr<const ColorTransform>& transform);
    std::shared_ptr<const CirCalibration> cirCalibration() const;
    void setCirCalibration(const std::shared_ptr<const CirCalibration>& calibration);
    // Normal x, y, z and offset; all zero when no plane is set.
    std::array<double, 4> viewPlane() const;
    // Stores the plane and emits 0x2000000 without marking the chunk modified.
    void setViewPlane(const std::array<double, 4>& plane);
    ChunkAccuracy accuracy() const;
    void setAccuracy(const ChunkAccuracy& accuracy);

    // ---- rendering images under the chunk's image settings
    // The 8-bit RGB rendering of an image of any type: CIR calibration (on a
    // copy), then brightness and contrast, a gamma curve for floating types
    // and the conversion to uint8. The input is never changed.
    typed_image<uint8_t> adjustImage(const any_image& image) const;
    // adjustImage followed by the input's alpha (opaque when it has none).
    typed_image<uint8_t> adjustImageWithAlpha(const any_image& image) const;
    // adjustImage keeping a near-infrared band as a fourth channel when the
    // image has one and no primary channel is set.
    typed_image<uint8_t> adjustImageWithNir(const any_image& image) const;

    // ---- coordinate systems (under the chunk's own data mutex)
    // The chunk's global system, derived from its coordinate system.
    CoordinateSystem crs() const;
    // The chunk's coordinate system as set.
    CoordinateSystem crsCopy2() const;
    // Stores the system and its global system (the given one when defined,
    // else derived) and reports 0x200000; an undefined system is ignored.
    // Throws "Invalid global crs: ..." (nothing changes) for an unfit global.
    void setCrs(const CoordinateSystem& crs, const CoordinateSystem& global = CoordinateSystem());
    bool hasCameraCrs() const;
    // The camera reference system when defined, else the chunk's system.
    CoordinateSystem cameraReferenceCrs() const;
    void setCameraCrs(const CoordinateSystem& crs);
    bool hasMarkerCrs() const;
    // The marker reference system when defined, else the chunk's system.
    CoordinateSystem markerReferenceCrs() const;
    void setMarkerCrs(const CoordinateSystem& crs);

    // ---- transform and region (mirrored with the active component)
    // A copy of the active component's transform, or of the chunk's own.
    ChunkTransform transform() const;
    bool hasCompleteTransform() const { return transform().isComplete(); }
    void setTransform(const ChunkTransform& t);
    void resetTransform();
    ChunkRegion region() const;
    void setRegion(const ChunkRegion& r);
    void resetRegion();
    // Makes the component active and copies its transform and region.
    void setActiveComponent(int key);

    // ---- storage
    std::string path() const;
    void setPath(const std::string& path);
    // The folder of the chunk's archive.
    std::string folder() const;
    // Reads the chunk document once, on first use; concurrent callers wait.
    void load(const ProgressCallback& progress = ProgressCallback());
    // Writes the chunk (and its loaded frames) to path, then removes the
    // folders of removed frames.
    void save(const std::string& path, const ProgressCallback& progress = ProgressCallback());
    void save(const ProgressCallback& progress = ProgressCallback());
    // Removes the folders of frames added since the last load or save, then
    // empties both folder lists.
    void discardNewFrameFolders();
    void clearFolderLists(bool removed, bool added);
    std::vector<std::string> newFrameFolders() const;
    std::vector<std::string> removedFrameFolders() const;
    // The archive and every loaded frame's files (frames are loaded first).
    std::set<std::string> files();
    uint64_t unsavedSize();
    uint64_t memoryUsage();

protected:
    Chunk(const std::weak_ptr<Workspace>& workspace, int key);

private:
    template <class T>
    std::shared_ptr<T> newObject(int key);
    typed_image<uint8_t> renderImage(const any_image& image, bool keepNir) const;
    template <class T>
    int nextKeyOf(const KeyedObjectList<T>& list) const;

    // All lists and the fields below them up to path_ are guarded by mutex().
    KeyedObjectList<Frame> frameList_;
    KeyedObjectList<Component> componentList_;
    KeyedObjectList<Sensor> sensorList_;
    KeyedObjectList<CameraBase> cameraList_;
    KeyedObjectList<CameraGroup> cameraGroupList_;
    KeyedObjectList<CameraTrack> cameraTrackList_;
    KeyedObjectList<MarkerBase> markerList_;
    KeyedObjectList<MarkerGroup> markerGroupList_;
    KeyedObjectList<ScalebarBase> scalebarList_;
    KeyedObjectList<ScalebarGroup> scalebarGroupList_;
    std::map<int, KeyedObjectList<AssetBase>> assetLists_;
    std::map<int, KeyedObjectList<AssetGroup>> assetGroupLists_;
    std::array<double, 4> viewPlane_{};
    ChunkTransform transform_;
    ChunkRegion region_;
    std::shared_ptr<const ColorTransform> colorTransform_;
    std::shared_ptr<const CirCalibration> cirCalibration_;
    ChunkAccuracy accuracy_;
    std::vector<std::string> newFrameFolders_;
    std::vector<std::string> removedFrameFolders_;
    std::string path_;

    std::atomic<int> activeLaserScan_{-1};
    std::atomic<int> activeLaserScanGroup_{-1};
    std::atomic<int> referenceAngles_{1};
    mutable std::mutex dataMutex_; // guards the four coordinate systems
    CoordinateSystem crs_;
    CoordinateSystem globalCrs_;
    CoordinateSystem cameraCrs_;
    CoordinateSystem markerCrs_;
    std::atomic<int> primaryChannel_{-1};
    std::atomic<double> imageBrightness_{1.0};
    std::atomic<double> imageContrast_{1.0};
    MarkerPositionCache markerPositionCache_;
    std::atomic<bool> loaded_{true};
    std::atomic<bool> modified_{true};
    std::weak_ptr<Workspace> workspace_; // guarded by mutex()
};

// A new empty chunk of the workspace under the key (-1 without a workspace).
std::shared_ptr<Chunk> makeChunk(const std::shared_ptr<Workspace>& workspace = nullptr, int key = -1);

// The frame's camera with the chunk camera's key.
std::shared_ptr<Camera> frameCameraOf(const Frame& frame, const CameraBase& camera);
std::set<int> singleKeySet(int key);
// Adds (type, key) for every key of the set.
void addTypedKeys(std::set<std::pair<int, int>>& typed, int type, const std::set<int>& keys);
std::set<std::pair<int, int>> typedKeySet(int type, const std::set<int>& keys);

} // namespace omb
