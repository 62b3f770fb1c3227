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

// The per-camera thumbnails of a frame: one encoded image (JPEG, PNG, ...)
// per camera key, kept as the bytes it came in.
class Thumbnails : public Asset {
public:
    static constexpr int kTypeIndex = 31;
    // An empty thumbnails asset held in memory (loaded and modified).
    Thumbnails();
    ~Thumbnails() override;

    // The keys that have a thumbnail, ascending.
    std::vector<int> cameraKeys() const;
    // The camera's thumbnail; empty when it has none.
    ImageBlob thumbnail(int cameraKey) const;
    // Stores the camera's thumbnail (an empty blob removes it) and marks the
    // asset modified.
    void setThumbnail(int cameraKey, const ImageBlob& blob);

    // A project folder has no archive form for thumbnails here: a save that
    // would leave them out says so on a "Warning: " line.
    void save() override;
    uint64_t memoryUsage() const override;

private:
    std::map<int, shared_memory_buffer> blobs_; // guarded by mutex()
};

} // namespace omb
