#pragma once
// AssetBase: the chunk-level record of one asset (a mesh model, point cloud,
// ...); the data live in the frames. AssetGroup gathers records of one kind.
// Only what the chunk and frame structure use is here so far.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geom/matrix.h"
#include "crs/coordinate_system.h"
#include "document/camera_base.h"
#include "document/chunk_transform.h"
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

    // The record's own coordinate system and global system (undefined for a
    // new record). globalCrs: the own one when defined, else the group's
    // when the group has a system, else the chunk's.
    CoordinateSystem crs() const;
    CoordinateSystem globalCrs() const;
    void setCrs(const CoordinateSystem& crs, const CoordinateSystem& global); // 0x100

    // The own transform: the identity with the flag set for a new record.
    bool hasTransform() const;
    matrix4x4<double> transform() const;
    void setTransform(const matrix4x4<double>& m); // sets the flag; 0x100
    // Drops the component link, then clears the flag (the matrix stays).
    void clearTransform();

    // The reference the record was placed by: a system (hasReference when
    // defined), its global system and a transform (identity for a new record).
    bool hasReference() const;
    CoordinateSystem referenceCrs() const;
    CoordinateSystem referenceGlobalCrs() const;
    matrix4x4<double> referenceTransform() const;
    void setReferenceCrs(const CoordinateSystem& crs, const CoordinateSystem& global); // 0x100
    void setReferenceTransform(const matrix4x4<double>& m);                          // 0x100

    // Red, green, blue and alpha; hasColor is false until a colour is set.
    bool hasColor() const;
    std::array<uint8_t, 4> color() const;
    void setColor(const std::array<uint8_t, 4>& rgba); // sets hasColor; 0x100

    // The block the record covers: a region (size 0 for none), and the block's
    // index and node numbers.
    ChunkRegion region() const;
    void setRegion(const ChunkRegion& region); // 0x100
    std::vector<int32_t> blockIndex() const;
    void setBlockIndex(const std::vector<int32_t>& index); // 0x100
    std::vector<int32_t> blockNode() const;
    void setBlockNode(const std::vector<int32_t>& node); // 0x100

    AntennaOffset antenna() const;
    void setAntenna(const AntennaOffset& antenna); // 0x100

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
    // Base fields, systems, transforms, colour, block and antenna; not the
    // kind, component, trajectory or group.
    void copyFrom(const AssetBase& other);

protected:
    AssetBase(const std::shared_ptr<Chunk>& chunk, int key, int assetType);

private:
    const int assetType_;
    // All guarded by mutex().
    std::shared_ptr<Component> component_;
    std::shared_ptr<AssetBase> trajectory_;
    std::shared_ptr<AssetGroup> group_;
    // The plain values, copied as one by copyFrom.
    struct Fields {
        CoordinateSystem crs;
        CoordinateSystem globalCrs;
        matrix4x4<double> transform = matrix4x4<double>::identity();
        bool transformSet = true;
        CoordinateSystem referenceCrs;
        CoordinateSystem referenceGlobalCrs;
        matrix4x4<double> referenceTransform = matrix4x4<double>::identity();
        std::array<uint8_t, 4> color{0, 0, 0, 0};
        bool colorSet = false;
        ChunkRegion region;
        std::vector<int32_t> blockIndex;
        std::vector<int32_t> blockNode;
        AntennaOffset antenna;
    };
    Fields fields_;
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
