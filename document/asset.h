#pragma once
// Asset: the base of every per-frame data holder (mesh model, point cloud,
// thumbnails, ...). An asset lives in a frame's asset table under its type
// index and the key of its chunk-level AssetBase record, keeps its data in an
// archive inside a storage folder of its own, reads it on demand and writes
// it on save.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/geom/matrix.h"
#include "base/shared_memory_buffer.h"
#include "base/progress/progress_callback.h"
#include "document/object.h"

namespace omb {

class AssetBase;
struct ImageBlob;

// Camera key map of copies: source key -> target key (missing keys dropped).
using CameraKeyMap = std::map<int, int>;

class Asset : public FrameObject {
public:
    ~Asset() override;

    // Stores the modified flag only: no report to the frame, no signal.
    void setModified(bool modified, int changes) override;
    // Reads the data from the archive unless loaded (nothing here).
    virtual void load(const ProgressCallback& progress);
    // Writes the data into a new folder of the frame (nothing here).
    virtual void save();
    // A copy put into the target frame under key (added when key is -1);
    // empty here.
    virtual std::shared_ptr<Asset> copy(const std::shared_ptr<Frame>& target, int key,
                                        const ProgressCallback& progress);
    // copy(), then remapKeys() with the map when given and transform() with a
    // matrix that differs from the identity.
    virtual std::shared_ptr<Asset> copyTransformed(const std::shared_ptr<Frame>& target, int key,
                                                   const CameraKeyMap* keyMap, const matrix4x4<double>& transform,
                                                   const ProgressCallback& progress);
    virtual uint64_t memoryUsage() const;
    virtual uint64_t unsavedSize() const;
    // The files and folders the asset occupies: its archive path when stored.
    virtual std::set<std::string> files() const;
    virtual void removeKeys(const std::set<int>& cameraKeys, const ProgressCallback& progress);
    virtual void remapKeys(const CameraKeyMap& keyMap);
    virtual void transform(const matrix4x4<double>& transform);
    virtual bool isValid() const;
    virtual bool hasSelection() const;

    std::string storagePath() const;
    void setStoragePath(const std::string& path);
    // The folder holding the archive (text before the last slash).
    std::string storageFolder() const;
    bool isLoaded() const { return loaded_.load(); }
    bool isModified() const { return modified_.load(); }

    // The chunk-level record (empty until the asset is put into a frame).
    std::shared_ptr<AssetBase> assetBase() const;
    // The record's filter (when there is a record), then 0x20 isValid and
    // 0x40 hasSelection.
    bool matches(int flags) const;
    bool isActive() const;
    bool isLaserScan() const;
    void setLaserScan(bool laserScan);

protected:
    // Key -1, no frame, no record; stamps the metadata with its origin
    // without emitting anything. The derived class sets loaded and modified.
    explicit Asset(int typeIndex);
    void setLoaded(bool loaded) { loaded_.store(loaded); }

private:
    std::string storagePath_; // guarded by mutex()
    std::atomic<bool> loaded_{false};
    std::atomic<bool> modified_{false};
};

// Encoded images (JPEG, PNG, TIFF, ...) of a frame, one per camera key,
// kept as the bytes they came in: the base of stored images and thumbnails.
class CameraImages : public Asset {
public:
    ~CameraImages() override;

    // The keys that have an image, ascending.
    std::vector<int> cameraKeys() const;
    // Empty when the camera has none.
    ImageBlob image(int cameraKey) const;
    // An empty blob removes the camera's image; marks the asset modified.
    void setImage(int cameraKey, const ImageBlob& image);
    // A project folder has no archive form for these here: a save that
    // would leave them out says so on a "Warning: " line.
    void save() override;
    // The copy shares the image bytes.
    std::shared_ptr<Asset> copy(const std::shared_ptr<Frame>& target, int key,
                                const ProgressCallback& progress) override;
    uint64_t memoryUsage() const override;
    void removeKeys(const std::set<int>& cameraKeys, const ProgressCallback& progress) override;
    // Images of cameras missing from the map are dropped.
    void remapKeys(const CameraKeyMap& keyMap) override;

protected:
    // Empty, held in memory (loaded and modified); kind names the images
    // in messages.
    CameraImages(int typeIndex, const char* kind);
    // An empty asset of the same kind.
    virtual std::shared_ptr<CameraImages> emptyLike() const = 0;

private:
    const char* kind_;
    std::map<int, shared_memory_buffer> blobs_; // guarded by mutex()
};

// The per-camera thumbnails of a frame.
class Thumbnails : public CameraImages {
public:
    static constexpr int kTypeIndex = 31;
    Thumbnails();
    ~Thumbnails() override;

    ImageBlob thumbnail(int cameraKey) const;
    void setThumbnail(int cameraKey, const ImageBlob& blob);

protected:
    std::shared_ptr<CameraImages> emptyLike() const override;
};

// The images of a frame's cameras stored in the project itself.
class Images : public CameraImages {
public:
    static constexpr int kTypeIndex = 28;
    Images();
    ~Images() override;

protected:
    std::shared_ptr<CameraImages> emptyLike() const override;
};

} // namespace omb
