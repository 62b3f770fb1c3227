#include "document/camera_base.h"

#include "document/asset_base.h"
#include "document/component.h"
#include "document/group.h"
#include "document/sensor.h"

namespace omb {

CameraBase::CameraBase(const std::shared_ptr<Chunk>& chunk, int key) : ChunkObject(kTypeIndex, key, chunk) {}
CameraBase::~CameraBase() = default;

void CameraBase::setType(int type)
{
    if (type_.exchange(type) == type) return;
    markModified();
}

std::shared_ptr<Sensor> CameraBase::sensor() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return sensor_;
}

void CameraBase::setSensor(const std::shared_ptr<Sensor>& sensor)
{
    std::shared_ptr<Sensor> previous;
    {
        std::lock_guard<std::mutex> lock(mutex());
        previous = std::exchange(sensor_, sensor);
    }
    setModified(true, 0x10000);
}

std::shared_ptr<CameraGroup> CameraBase::group() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return group_;
}

void CameraBase::setGroup(const std::shared_ptr<CameraGroup>& group)
{
    std::shared_ptr<CameraGroup> previous;
    {
        std::lock_guard<std::mutex> lock(mutex());
        previous = std::exchange(group_, group);
    }
    setModified(true, 0x4000);
}

std::shared_ptr<Component> CameraBase::component() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return component_;
}

void CameraBase::setComponent(const std::shared_ptr<Component>& component)
{
    std::shared_ptr<Component> previous;
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (component_ == component) return;
        previous = std::exchange(component_, component);
    }
    setModified(true, 0x40000);
}

std::shared_ptr<AssetBase> CameraBase::scanAsset() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return scanAsset_;
}

void CameraBase::setScanAsset(const std::shared_ptr<AssetBase>& asset)
{
    std::shared_ptr<AssetBase> previous;
    {
        std::lock_guard<std::mutex> lock(mutex());
        previous = std::exchange(scanAsset_, asset);
    }
    markModified();
}

bool CameraBase::matches(int flags) const
{
    if ((flags & 0x1) && !enabled()) return false;
    if ((flags & 0x2) && !isAligned()) return false;
    if ((flags & 0x4) && !selected()) return false;
    if ((flags & 0x8) && !isMaster()) return false;
    if ((flags & 0x10) && isMaster()) return false;
    if ((flags & 0x40) && type() != Regular) return false;
    if ((flags & 0x80) && type() != Keyframe) return false;
    if ((flags & 0x100) && hasScanAsset()) return false;
    if ((flags & 0x200) && !hasScanAsset()) return false;
    return true;
}

void CameraBase::copyFrom(const CameraBase& other)
{
    if (&other == this) return;
    ChunkObject::copyFrom(other);
    type_.store(other.type());
}

CameraTrack::CameraTrack(const std::shared_ptr<Chunk>& chunk, int key) : ChunkObject(kTypeIndex, key, chunk) {}
CameraTrack::~CameraTrack() = default;

std::vector<uint32_t> CameraTrack::keyframeKeys() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return keyframeKeys_;
}

void CameraTrack::setKeyframeKeys(const std::vector<uint32_t>& keys)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        keyframeKeys_ = keys;
    }
    setModified(true, 0x100);
}

void CameraTrack::copyFrom(const CameraTrack& other)
{
    if (&other == this) return;
    ChunkObject::copyFrom(other);
    auto keys = other.keyframeKeys();
    std::lock_guard<std::mutex> lock(mutex());
    keyframeKeys_ = std::move(keys);
}

} // namespace omb
