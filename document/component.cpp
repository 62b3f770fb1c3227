#include "document/component.h"

#include "document/chunk.h"

namespace omb {

Component::Component(const std::shared_ptr<Chunk>& chunk, int key) : ChunkObject(kTypeIndex, key, chunk) {}

Component::~Component() = default;

ChunkTransform Component::transform() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return transform_;
}

void Component::setTransform(const ChunkTransform& t)
{
    t.validate();
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (transform_ == t) return;
        transform_ = t;
    }
    setModified(true, 0x100);
    if (auto owner = chunk(); owner && owner->activeComponentKey() == key()) owner->setTransform(t);
}

void Component::resetTransform() { setTransform(ChunkTransform()); }

ChunkRegion Component::region() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return region_;
}

void Component::setRegion(const ChunkRegion& r)
{
    r.validate();
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (region_ == r) return;
        region_ = r;
    }
    setModified(true, 0x200);
    if (auto owner = chunk(); owner && owner->activeComponentKey() == key()) owner->setRegion(r);
}

void Component::resetRegion() { setRegion(ChunkRegion()); }

ComponentPartition Component::partition() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return partition_;
}

void Component::setPartition(const ComponentPartition& partition)
{
    std::lock_guard<std::mutex> lock(mutex());
    partition_ = partition;
}

bool Component::isActive() const
{
    auto owner = chunk();
    return owner && owner->activeComponentKey() == key();
}

bool Component::matches(int flags) const
{
    if ((flags & 0x1) && !isActive()) return false;
    if ((flags & 0x2) && !selected()) return false;
    return true;
}

void Component::copyFrom(const Component& other)
{
    if (&other == this) return;
    ChunkObject::copyFrom(other);
    const ChunkTransform t = other.transform();
    const ChunkRegion r = other.region();
    ComponentPartition p = other.partition();
    std::lock_guard<std::mutex> lock(mutex());
    transform_ = t;
    region_ = r;
    partition_ = std::move(p);
}

} // namespace omb
