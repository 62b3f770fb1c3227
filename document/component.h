#pragma once
// Component: one connected block of a chunk's alignment, with its own
// transform and region and the partition of the cameras and point clouds
// aligned in it. The active component's transform and region are mirrored
// into the chunk.

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "document/chunk_transform.h"
#include "document/object.h"

namespace omb {

// A tree node of (type index, key) items: type 6 cameras, 22 point clouds.
struct ComponentPartition {
    std::set<std::pair<int32_t, uint32_t>> items;
    std::vector<ComponentPartition> children;

    friend bool operator==(const ComponentPartition&, const ComponentPartition&) = default;
};

class Component : public ChunkObject {
public:
    static constexpr int kTypeIndex = 10;
    ~Component() override;

    // A copy of the transform record.
    ChunkTransform transform() const;
    // Validates ("Infinite values in transform are not allowed"), stores a
    // changed record, reports 0x100 and, when active, passes it to the chunk.
    void setTransform(const ChunkTransform& t);
    void resetTransform();

    ChunkRegion region() const;
    // As setTransform for the region, with 0x200.
    void setRegion(const ChunkRegion& r);
    void resetRegion();

    ComponentPartition partition() const;
    // Replaces the tree without a report.
    void setPartition(const ComponentPartition& partition);

    // The owning chunk exists and its active component key is this key.
    bool isActive() const;
    // 0x1 active component, 0x2 selected.
    bool matches(int flags) const;
    // Base fields, transform, region and partition; no report.
    void copyFrom(const Component& other);

protected:
    Component(const std::shared_ptr<Chunk>& chunk, int key);

private:
    ChunkTransform transform_;      // guarded by mutex()
    ChunkRegion region_;            // guarded by mutex()
    ComponentPartition partition_;  // guarded by mutex()
};

} // namespace omb
