// The chunk's transform and region, mirrored with the active component.

#include "document/chunk.h"
#include "document/component.h"

namespace omb {

ChunkTransform Chunk::transform() const
{
    std::shared_ptr<Component> active;
    {
        std::lock_guard<std::mutex> lock(mutex());
        active = componentList_.active();
        if (!active) return transform_;
    }
    return active->transform();
}

void Chunk::setTransform(const ChunkTransform& t)
{
    t.validate();
    std::shared_ptr<Component> active;
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (transform_ == t) return;
        transform_ = t;
    }
    setModified(true, ChunkChange::transform);
    {
        std::lock_guard<std::mutex> lock(mutex());
        active = componentList_.active();
    }
    // The component compares with its own record and comes back here once,
    // where the equality test ends the pair.
    if (active) active->setTransform(t);
}

void Chunk::resetTransform() { setTransform(ChunkTransform()); }

ChunkRegion Chunk::region() const
{
    std::shared_ptr<Component> active;
    {
        std::lock_guard<std::mutex> lock(mutex());
        active = componentList_.active();
        if (!active) return region_;
    }
    return active->region();
}

void Chunk::setRegion(const ChunkRegion& r)
{
    r.validate();
    std::shared_ptr<Component> active;
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (region_ == r) return;
        region_ = r;
    }
    setModified(true, ChunkChange::region);
    {
        std::lock_guard<std::mutex> lock(mutex());
        active = componentList_.active();
    }
    if (active) active->setRegion(r);
}

void Chunk::resetRegion() { setRegion(ChunkRegion()); }

void Chunk::setActiveComponent(int key)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (componentList_.activeKey() == key) return;
        componentList_.setActiveKey(key);
        // Lock order: the chunk mutex, then the component's.
        if (auto c = componentList_.get(key)) {
            transform_ = c->transform();
            region_ = c->region();
        }
    }
    setModified(true, ChunkChange::components);
}

} // namespace omb
