#pragma once
// Groups that organise a chunk's cameras, markers and scale bars.

#include <atomic>
#include <memory>

#include "document/object.h"

namespace omb {

// Base of the chunk-level group kinds; adds nothing to ChunkObject.
class Group : public ChunkObject {
public:
    ~Group() override;

protected:
    Group(int typeIndex, int key, const std::shared_ptr<Chunk>& chunk);
};

class CameraGroup : public Group {
public:
    static constexpr int kTypeIndex = 8;
    enum Type { Folder = 0, Station = 1 };
    ~CameraGroup() override;

    int type() const { return type_.load(); }
    // Stores the type and reports 0x100, also when it is unchanged.
    void setType(int type);
    // 0x1 enabled, 0x2 selected, 0x4 folder, 0x8 station.
    bool matches(int flags) const;
    void copyFrom(const CameraGroup& other);

protected:
    CameraGroup(const std::shared_ptr<Chunk>& chunk, int key);

private:
    std::atomic<int> type_{Folder};
};

class MarkerGroup : public Group {
public:
    static constexpr int kTypeIndex = 13;
    ~MarkerGroup() override;
    // 0x1 enabled, 0x2 selected.
    bool matches(int flags) const;

protected:
    MarkerGroup(const std::shared_ptr<Chunk>& chunk, int key);
};

class ScalebarGroup : public Group {
public:
    static constexpr int kTypeIndex = 16;
    ~ScalebarGroup() override;
    // 0x1 enabled, 0x2 selected.
    bool matches(int flags) const;

protected:
    ScalebarGroup(const std::shared_ptr<Chunk>& chunk, int key);
};

// The enabled/selected test shared by the group kinds.
bool groupMatches(const ChunkObject& group, int flags);

} // namespace omb
