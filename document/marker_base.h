#pragma once
// MarkerBase and ScalebarBase: the chunk-level records of markers and scale
// bars; every frame holds a per-frame counterpart of each.

#include <atomic>
#include <memory>

#include "base/geom/vector.h"
#include "document/object.h"

namespace omb {

class CameraBase;
class MarkerGroup;
class ScalebarGroup;
class Sensor;

struct MarkerReference {
    vector3<double> location{};
    vector3<double> accuracy{};
    bool locationSet = false;
    bool accuracySet = false;
    bool enabled = true;

    friend bool operator==(const MarkerReference&, const MarkerReference&) = default;
};

class MarkerBase : public ChunkObject {
public:
    static constexpr int kTypeIndex = 12;
    enum Type { Regular = 0, Internal = 1, Fiducial = 2 };
    ~MarkerBase() override;

    int type() const { return type_.load(); }
    // Reports 0x100 when the type changes.
    void setType(int type);
    // The sensor of a fiducial mark.
    std::shared_ptr<Sensor> sensor() const;
    void setSensor(const std::shared_ptr<Sensor>& sensor); // reports 0x400
    std::shared_ptr<MarkerGroup> group() const;
    void setGroup(const std::shared_ptr<MarkerGroup>& group); // reports 0x200
    MarkerReference reference() const;
    void setReference(const MarkerReference& reference); // reports 0x800

    // 0x1 regular, 0x2 internal, 0x4 fiducial, 0x8 enabled, 0x10 selected.
    bool matches(int flags) const;
    // Base fields, type and reference; not the sensor or the group.
    void copyFrom(const MarkerBase& other);

protected:
    MarkerBase(const std::shared_ptr<Chunk>& chunk, int key);

private:
    std::atomic<int> type_{Regular};
    std::shared_ptr<Sensor> sensor_; // guarded by mutex()
    MarkerReference reference_;      // guarded by mutex()
    std::weak_ptr<MarkerGroup> group_; // guarded by mutex()
};

struct ScalebarReference {
    double distance = 0;
    double accuracy = 0;
    bool distanceSet = false;
    bool accuracySet = false;
    bool enabled = true;

    friend bool operator==(const ScalebarReference&, const ScalebarReference&) = default;
};

class ScalebarBase : public ChunkObject {
public:
    static constexpr int kTypeIndex = 15;
    ~ScalebarBase() override;

    std::shared_ptr<MarkerBase> marker1() const;
    std::shared_ptr<MarkerBase> marker2() const;
    std::shared_ptr<CameraBase> camera1() const;
    std::shared_ptr<CameraBase> camera2() const;
    // Store one pair of end points; no report.
    void setMarkers(const std::shared_ptr<MarkerBase>& a, const std::shared_ptr<MarkerBase>& b);
    void setCameras(const std::shared_ptr<CameraBase>& a, const std::shared_ptr<CameraBase>& b);

    std::shared_ptr<ScalebarGroup> group() const;
    void setGroup(const std::shared_ptr<ScalebarGroup>& group); // reports 0x2
    ScalebarReference reference() const;
    void setReference(const ScalebarReference& reference); // reports 0x1

    // 0x1 selected; other bits are ignored.
    bool matches(int flags) const;
    // Base fields and reference; not the end points or the group.
    void copyFrom(const ScalebarBase& other);

protected:
    ScalebarBase(const std::shared_ptr<Chunk>& chunk, int key);

private:
    // All guarded by mutex().
    std::shared_ptr<CameraBase> camera1_, camera2_;
    std::shared_ptr<MarkerBase> marker1_, marker2_;
    ScalebarReference reference_;
    std::weak_ptr<ScalebarGroup> group_;
};

} // namespace omb
