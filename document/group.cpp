#include "document/group.h"

namespace omb {

bool groupMatches(const ChunkObject& group, int flags)
{
    if ((flags & 0x1) && !group.enabled()) return false;
    if ((flags & 0x2) && !group.selected()) return false;
    return true;
}

Group::Group(int typeIndex, int key, const std::shared_ptr<Chunk>& chunk) : ChunkObject(typeIndex, key, chunk) {}
Group::~Group() = default;

CameraGroup::CameraGroup(const std::shared_ptr<Chunk>& chunk, int key) : Group(kTypeIndex, key, chunk) {}
CameraGroup::~CameraGroup() = default;

void CameraGroup::setType(int type)
{
    type_.store(type);
    setModified(true, 0x100);
}

bool CameraGroup::matches(int flags) const
{
    if (!groupMatches(*this, flags)) return false;
    if ((flags & 0x4) && type() != Folder) return false;
    if ((flags & 0x8) && type() != Station) return false;
    return true;
}

void CameraGroup::copyFrom(const CameraGroup& other)
{
    if (&other == this) return;
    ChunkObject::copyFrom(other);
    type_.store(other.type());
}

MarkerGroup::MarkerGroup(const std::shared_ptr<Chunk>& chunk, int key) : Group(kTypeIndex, key, chunk) {}
MarkerGroup::~MarkerGroup() = default;
bool MarkerGroup::matches(int flags) const { return groupMatches(*this, flags); }

ScalebarGroup::ScalebarGroup(const std::shared_ptr<Chunk>& chunk, int key) : Group(kTypeIndex, key, chunk) {}
ScalebarGroup::~ScalebarGroup() = default;
bool ScalebarGroup::matches(int flags) const { return groupMatches(*this, flags); }

} // namespace omb
