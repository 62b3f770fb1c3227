#include "document/asset_base.h"

#include "document/chunk.h"
#include "document/component.h"
#include "document/detail/global_crs.h"
#include "document/metadata_values.h"

namespace omb {

namespace {

const char* const kLaserScan = "is_laser_scan";
const char* const kPivot = "is_transformation_pivot";

bool metaFlag(const Object& object, const char* key) { return boolFromText(object.meta().get(key, "false")); }

void setMetaFlag(Object& object, const char* key, bool value)
{
    if (value)
        object.setMeta(key, boolToString(true));
    else
        object.removeMeta(key);
}

template <class T>
bool replaceLinked(std::mutex& mutex, std::shared_ptr<T>& field, const std::shared_ptr<T>& value)
{
    std::shared_ptr<T> previous;
    std::lock_guard<std::mutex> lock(mutex);
    if (field == value) return false;
    previous = std::exchange(field, value);
    return true;
}

} // namespace

AssetBase::AssetBase(const std::shared_ptr<Chunk>& chunk, int key, int assetType)
    : ChunkObject(kTypeIndex, key, chunk), assetType_(assetType)
{
}

AssetBase::~AssetBase() = default;

std::shared_ptr<Component> AssetBase::component() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return component_;
}

void AssetBase::setComponent(const std::shared_ptr<Component>& component)
{
    if (replaceLinked(mutex(), component_, component)) setModified(true, 1024);
}

std::shared_ptr<AssetBase> AssetBase::trajectory() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return trajectory_;
}

void AssetBase::setTrajectory(const std::shared_ptr<AssetBase>& trajectory)
{
    if (replaceLinked(mutex(), trajectory_, trajectory)) setModified(true, 2048);
}

std::shared_ptr<AssetGroup> AssetBase::group() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return group_;
}

void AssetBase::setGroup(const std::shared_ptr<AssetGroup>& group)
{
    if (replaceLinked(mutex(), group_, group)) setModified(true, 4096);
}

CoordinateSystem AssetBase::crs() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return fields_.crs;
}

CoordinateSystem AssetBase::globalCrs() const
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (fields_.globalCrs.isDefined()) return fields_.globalCrs;
    }
    if (const auto g = group(); g && g->crs().isDefined()) return g->globalCrs();
    auto owner = chunk();
    return owner ? owner->crs() : CoordinateSystem();
}

void AssetBase::setCrs(const CoordinateSystem& crs, const CoordinateSystem& global)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        fields_.crs = crs;
        fields_.globalCrs = global;
    }
    setModified(true, 0x100);
}

bool AssetBase::hasTransform() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return fields_.transformSet;
}

matrix4x4<double> AssetBase::transform() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return fields_.transform;
}

void AssetBase::setTransform(const matrix4x4<double>& m)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        fields_.transform = m;
        fields_.transformSet = true;
    }
    setModified(true, 0x100);
}

void AssetBase::clearTransform()
{
    setComponent(nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex());
        fields_.transformSet = false;
    }
    setModified(true, 0x100);
}

bool AssetBase::hasReference() const { return referenceCrs().isDefined(); }

CoordinateSystem AssetBase::referenceCrs() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return fields_.referenceCrs;
}

CoordinateSystem AssetBase::referenceGlobalCrs() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return fields_.referenceGlobalCrs;
}

matrix4x4<double> AssetBase::referenceTransform() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return fields_.referenceTransform;
}

void AssetBase::setReferenceCrs(const CoordinateSystem& crs, const CoordinateSystem& global)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        fields_.referenceCrs = crs;
        fields_.referenceGlobalCrs = global;
    }
    setModified(true, 0x100);
}

void AssetBase::setReferenceTransform(const matrix4x4<double>& m)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        fields_.referenceTransform = m;
    }
    setModified(true, 0x100);
}

bool AssetBase::hasColor() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return fields_.colorSet;
}

std::array<uint8_t, 4> AssetBase::color() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return fields_.color;
}

void AssetBase::setColor(const std::array<uint8_t, 4>& rgba)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        fields_.color = rgba;
        fields_.colorSet = true;
    }
    setModified(true, 0x100);
}

ChunkRegion AssetBase::region() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return fields_.region;
}

void AssetBase::setRegion(const ChunkRegion& region)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        fields_.region = region;
    }
    setModified(true, 0x100);
}

std::vector<int32_t> AssetBase::blockIndex() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return fields_.blockIndex;
}

void AssetBase::setBlockIndex(const std::vector<int32_t>& index)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        fields_.blockIndex = index;
    }
    setModified(true, 0x100);
}

std::vector<int32_t> AssetBase::blockNode() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return fields_.blockNode;
}

void AssetBase::setBlockNode(const std::vector<int32_t>& node)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        fields_.blockNode = node;
    }
    setModified(true, 0x100);
}

AntennaOffset AssetBase::antenna() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return fields_.antenna;
}

void AssetBase::setAntenna(const AntennaOffset& antenna)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        fields_.antenna = antenna;
    }
    setModified(true, 0x100);
}

bool AssetBase::isLaserScan() const { return metaFlag(*this, kLaserScan); }

void AssetBase::setLaserScan(bool laserScan)
{
    setMetaFlag(*this, kLaserScan, laserScan);
    setModified(true, 4096);
}

bool AssetBase::isEnabled(bool withGroup) const
{
    if (!enabled()) return false;
    if (!withGroup) return true;
    auto g = group();
    return !g || g->enabled();
}

bool AssetBase::isActive() const
{
    auto owner = chunk();
    return owner && owner->activeAssetKey(assetType_) == key();
}

bool AssetBase::matches(int flags) const
{
    if ((flags & 0x1) && !enabled()) return false;
    if ((flags & 0x2) && !selected()) return false;
    if ((flags & 0x4) && !isActive()) return false;
    if ((flags & 0x8) && !isLaserScan()) return false;
    if ((flags & 0x10) && isLaserScan()) return false;
    if ((flags & 0x80) && !isEnabled(true)) return false;
    if ((flags & 0x100) && !group()) return false;
    return true;
}

void AssetBase::copyFrom(const AssetBase& other)
{
    if (&other == this) return;
    ChunkObject::copyFrom(other);
    Fields fields;
    {
        std::lock_guard<std::mutex> lock(other.mutex());
        fields = other.fields_;
    }
    std::lock_guard<std::mutex> lock(mutex());
    fields_ = std::move(fields);
}

AssetGroup::AssetGroup(const std::shared_ptr<Chunk>& chunk, int key, int assetType)
    : Group(kTypeIndex, key, chunk), assetType_(assetType)
{
}

AssetGroup::~AssetGroup() = default;

CoordinateSystem AssetGroup::crs() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return crs_;
}

CoordinateSystem AssetGroup::globalCrs() const
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (globalCrs_.isDefined()) return globalCrs_;
    }
    auto owner = chunk();
    return owner ? owner->crs() : CoordinateSystem();
}

void AssetGroup::setCrs(const CoordinateSystem& crs, const CoordinateSystem& global)
{
    CoordinateSystem derived = detail::globalCrsFor(crs, global);
    {
        std::lock_guard<std::mutex> lock(mutex());
        globalCrs_ = std::move(derived);
        crs_ = crs;
    }
    setModified(true, 0x100);
}

bool AssetGroup::isReferenced() const
{
    if (!hasTransform()) return false;
    if (crs().isDefined()) return true;
    auto owner = chunk();
    return owner && owner->hasCompleteTransform();
}

bool AssetGroup::isAligned() const
{
    if (!hasTransform()) return false;
    auto owner = chunk();
    if (!owner) return false;
    const CoordinateSystem own = crs();
    return !own.isDefined() || own.sameDatumAs(owner->crsCopy2());
}

matrix4x4<double> AssetGroup::worldMatrix() const
{
    const matrix4x4<double> group = transform();
    if (crs().isDefined()) return group;
    auto owner = chunk();
    return owner ? owner->transform().matrix() * group : group;
}

bool AssetGroup::hasTransform() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return transformSet_;
}

matrix4x4<double> AssetGroup::transform() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return transformSet_ ? transform_ : matrix4x4<double>::identity();
}

void AssetGroup::setTransform(const matrix4x4<double>& m)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        transform_ = m;
        transformSet_ = true;
    }
    setModified(true, 0x100);
}

void AssetGroup::resetTransform()
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (!transformSet_) return;
        transformSet_ = false;
    }
    setModified(true, 0x100);
}

bool AssetGroup::isLaserScan() const { return metaFlag(*this, kLaserScan); }
void AssetGroup::setLaserScan(bool value) { setMetaFlag(*this, kLaserScan, value); }
bool AssetGroup::isTransformationPivot() const { return metaFlag(*this, kPivot); }
void AssetGroup::setTransformationPivot(bool value) { setMetaFlag(*this, kPivot, value); }

bool AssetGroup::matches(int flags) const { return groupMatches(*this, flags); }

void AssetGroup::copyFrom(const AssetGroup& other)
{
    if (&other == this) return;
    ChunkObject::copyFrom(other);
    matrix4x4<double> m;
    bool set;
    CoordinateSystem crs, global;
    {
        std::lock_guard<std::mutex> lock(other.mutex());
        m = other.transform_;
        set = other.transformSet_;
        crs = other.crs_;
        global = other.globalCrs_;
    }
    std::lock_guard<std::mutex> lock(mutex());
    transform_ = m;
    transformSet_ = set;
    crs_ = std::move(crs);
    globalCrs_ = std::move(global);
}

} // namespace omb
