#pragma once
// CameraBase: the chunk-level record of a camera, and CameraTrack. Only what
// the chunk and frame structure use is here so far: the links to sensor,
// group, component and laser-scan record, the camera type and the filter test.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/object.h"

namespace omb {

class AssetBase;
class CameraGroup;
class Component;
class Sensor;

class CameraBase : public ChunkObject {
public:
    static constexpr int kTypeIndex = 7;
    enum Type { Regular = 0, Keyframe = 1 };
    ~CameraBase() override;

    int type() const { return type_.load(); }
    void setType(int type);

    std::shared_ptr<Sensor> sensor() const;
    void setSensor(const std::shared_ptr<Sensor>& sensor); // reports 0x10000
    std::shared_ptr<CameraGroup> group() const;
    void setGroup(const std::shared_ptr<CameraGroup>& group); // reports 0x4000
    std::shared_ptr<Component> component() const;
    void setComponent(const std::shared_ptr<Component>& component); // reports 0x40000 when changed
    // The record of the laser scan this camera is a station of.
    std::shared_ptr<AssetBase> scanAsset() const;
    void setScanAsset(const std::shared_ptr<AssetBase>& asset);
    bool hasScanAsset() const { return scanAsset() != nullptr; }

    // Cameras carry no pose and form no rigs yet: none is aligned and every
    // one is a master.
    bool isAligned() const { return false; }
    bool isMaster() const { return true; }
    // 0x1 enabled, 0x2 aligned, 0x4 selected, 0x8 master, 0x10 slave,
    // 0x40 regular, 0x80 keyframe, 0x100 not a scan station, 0x200 scan station.
    bool matches(int flags) const;
    // Base fields and the camera's own values; none of its links.
    void copyFrom(const CameraBase& other);

protected:
    CameraBase(const std::shared_ptr<Chunk>& chunk, int key);

private:
    std::atomic<int> type_{Regular};
    // All guarded by mutex().
    std::shared_ptr<Sensor> sensor_;
    std::shared_ptr<CameraGroup> group_;
    std::shared_ptr<Component> component_;
    std::shared_ptr<AssetBase> scanAsset_;
};

class CameraTrack : public ChunkObject {
public:
    static constexpr int kTypeIndex = 9;
    ~CameraTrack() override;

    std::vector<uint32_t> keyframeKeys() const;
    void setKeyframeKeys(const std::vector<uint32_t>& keys); // reports 0x100
    void copyFrom(const CameraTrack& other);

protected:
    CameraTrack(const std::shared_ptr<Chunk>& chunk, int key);

private:
    std::vector<uint32_t> keyframeKeys_; // guarded by mutex()
};

} // namespace omb
