#pragma once
// AssetBase: the chunk-level record of one asset (a mesh model, point cloud,
// ...); the data live in the frames. AssetGroup gathers records of one kind.
// Only what the chunk and frame structure use is here so far.

#include <memory>

#include "base/geom/matrix.h"
#include "crs/coordinate_system.h"
#include "document/group.h"
#include "document/object.h"

namespace omb {

class AssetGroup;
class Component;

class AssetBase : public ChunkObject {
public:
    static constexpr int kTypeIndex = 34;
    ~AssetBase() override;

    // The type index of the per-frame data the record stands for.
    int assetType() const { return assetType_; }

    std::shared_ptr<Component> component() const;
    void setComponent(const std::shared_ptr<Component>& component); // 1024 when changed
    std::shared_ptr<AssetBase> trajectory() const;
    void setTrajectory(const std::shared_ptr<AssetBase>& trajectory); // 2048 when changed
    std::shared_ptr<AssetGroup> group() const;
    void setGroup(const std::shared_ptr<AssetGroup>& group); // 4096 when changed

    // Metadata "is_laser_scan".
    bool isLaserScan() const;
    // Stores "true" or removes the key, then reports 4096.
    void setLaserScan(bool laserScan);
    // The own enabled flag and, with withGroup, the group's enabled flag.
    bool isEnabled(bool withGroup) const;
    // The chunk's active record of this kind; false without a chunk.
    bool isActive() const;

    // 0x1 enabled, 0x2 selected, 0x4 active record of its kind, 0x8 laser
    // scan, 0x10 not a laser scan, 0x80 enabled with its group, 0x100 grouped.
    // Bit 0x4 asks the chunk, so it must not be tested under the chunk mutex.
    bool matches(int flags) const;
    // Base fields; not the kind, component, trajectory or group.
    void copyFrom(const AssetBase& other);

protected:
    AssetBase(const std::shared_ptr<Chunk>& chunk, int key, int assetType);

private:
    const int assetType_;
    // All guarded by mutex().
    std::shared_ptr<Component> component_;
    std::shared_ptr<AssetBase> trajectory_;
    std::shared_ptr<AssetGroup> group_;
};

class AssetGroup : public Group {
public:
    static constexpr int kTypeIndex = 35;
    ~AssetGroup() override;

    int assetType() const { return assetType_; }

    // The group's own coordinate system (undefined when it has none).
    CoordinateSystem crs() const;
    // The group's global system when defined, else the chunk's global system
    // (an undefined system without a chunk).
    CoordinateSystem globalCrs() const;
    // Stores the system and its global system; reports 0x100. Throws
    // "Invalid global crs: ..." and changes nothing for an unfit global.
    void setCrs(const CoordinateSystem& crs, const CoordinateSystem& global = CoordinateSystem());
    // The transform is set and the group is placed: by its own system, or
    // through a complete chunk transform.
    bool isReferenced() const;
    // The transform is set, there is a chunk, and the group has no system of
    // its own or one on the chunk system's datum.
    bool isAligned() const;
    // From the group's coordinates to world coordinates: the group transform
    // when it has its own system, else the chunk's transform times it.
    matrix4x4<double> worldMatrix() const;

    bool hasTransform() const;
    // The transform when one is set, else the identity.
    matrix4x4<double> transform() const;
    // Stores the matrix, sets the flag and reports 0x100.
    void setTransform(const matrix4x4<double>& m);
    // Clears the flag (values stay) and reports 0x100; nothing when unset.
    void resetTransform();

    // Metadata flags "is_laser_scan" and "is_transformation_pivot".
    bool isLaserScan() const;
    void setLaserScan(bool value);
    bool isTransformationPivot() const;
    void setTransformationPivot(bool value);

    // 0x1 enabled, 0x2 selected.
    bool matches(int flags) const;
    // Base fields and the transform; not the kind.
    void copyFrom(const AssetGroup& other);

protected:
    AssetGroup(const std::shared_ptr<Chunk>& chunk, int key, int assetType);

private:
    const int assetType_;
    // All guarded by mutex().
    CoordinateSystem crs_;
    CoordinateSystem globalCrs_;
    matrix4x4<double> transform_{};
    bool transformSet_ = false;
};

} // namespace omb
