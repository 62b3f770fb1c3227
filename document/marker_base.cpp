#include "document/marker_base.h"

#include "document/camera_base.h"
#include "document/group.h"
#include "document/sensor.h"

namespace omb {

MarkerBase::MarkerBase(const std::shared_ptr<Chunk>& chunk, int key) : ChunkObject(kTypeIndex, key, chunk) {}
MarkerBase::~MarkerBase() = default;

void MarkerBase::setType(int type)
{
    if (type_.exchange(type) == type) return;
    setModified(true, 0x100);
}

std::shared_ptr<Sensor> MarkerBase::sensor() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return sensor_;
}

void MarkerBase::setSensor(const std::shared_ptr<Sensor>& sensor)
{
    std::shared_ptr<Sensor> previous;
    {
        std::lock_guard<std::mutex> lock(mutex());
        previous = std::exchange(sensor_, sensor);
    }
    setModified(true, 0x400);
}

std::shared_ptr<MarkerGroup> MarkerBase::group() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return group_.lock();
}

void MarkerBase::setGroup(const std::shared_ptr<MarkerGroup>& group)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        group_ = group;
    }
    setModified(true, 0x200);
}

MarkerReference MarkerBase::reference() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return reference_;
}

void MarkerBase::setReference(const MarkerReference& reference)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        reference_ = reference;
    }
    setModified(true, 0x800);
}

bool MarkerBase::matches(int flags) const
{
    const int t = type();
    if ((flags & 0x1) && t != Regular) return false;
    if ((flags & 0x2) && t != Internal) return false;
    if ((flags & 0x4) && t != Fiducial) return false;
    if ((flags & 0x8) && !enabled()) return false;
    if ((flags & 0x10) && !selected()) return false;
    return true;
}

void MarkerBase::copyFrom(const MarkerBase& other)
{
    if (&other == this) return;
    ChunkObject::copyFrom(other);
    type_.store(other.type());
    const MarkerReference reference = other.reference();
    std::lock_guard<std::mutex> lock(mutex());
    reference_ = reference;
}

ScalebarBase::ScalebarBase(const std::shared_ptr<Chunk>& chunk, int key) : ChunkObject(kTypeIndex, key, chunk) {}
ScalebarBase::~ScalebarBase() = default;

std::shared_ptr<MarkerBase> ScalebarBase::marker1() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return marker1_;
}

std::shared_ptr<MarkerBase> ScalebarBase::marker2() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return marker2_;
}

std::shared_ptr<CameraBase> ScalebarBase::camera1() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return camera1_;
}

std::shared_ptr<CameraBase> ScalebarBase::camera2() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return camera2_;
}

void ScalebarBase::setMarkers(const std::shared_ptr<MarkerBase>& a, const std::shared_ptr<MarkerBase>& b)
{
    std::lock_guard<std::mutex> lock(mutex());
    marker1_ = a;
    marker2_ = b;
}

void ScalebarBase::setCameras(const std::shared_ptr<CameraBase>& a, const std::shared_ptr<CameraBase>& b)
{
    std::lock_guard<std::mutex> lock(mutex());
    camera1_ = a;
    camera2_ = b;
}

std::shared_ptr<ScalebarGroup> ScalebarBase::group() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return group_.lock();
}

void ScalebarBase::setGroup(const std::shared_ptr<ScalebarGroup>& group)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        group_ = group;
    }
    setModified(true, 0x2);
}

ScalebarReference ScalebarBase::reference() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return reference_;
}

void ScalebarBase::setReference(const ScalebarReference& reference)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        reference_ = reference;
    }
    setModified(true, 0x1);
}

bool ScalebarBase::matches(int flags) const { return !(flags & 0x1) || selected(); }

void ScalebarBase::copyFrom(const ScalebarBase& other)
{
    if (&other == this) return;
    ChunkObject::copyFrom(other);
    const ScalebarReference reference = other.reference();
    std::lock_guard<std::mutex> lock(mutex());
    reference_ = reference;
}

} // namespace omb
