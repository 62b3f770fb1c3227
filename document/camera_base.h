#pragma once
// CameraBase: the chunk-level record of a camera (links to sensor, group,
// component and laser-scan record, type, pose with its covariances, own
// calibration, rolling-shutter record, orientation), and CameraTrack. Rigs
// of cameras and reference values are not here yet.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/geom/matrix.h"
#include "base/geom/vector.h"
#include "document/calibration.h"
#include "document/object.h"

namespace omb {

class AssetBase;
class CameraGroup;
class Component;
class Sensor;

// The measured position and orientation of a camera (GNSS/INS): location,
// rotation (angles in the chunk's reference-angle convention) and their
// accuracies, each with a presence flag, and enabled flags for both parts.
struct CameraReference {
    vector3<double> location{0, 0, 0};
    vector3<double> rotation{0, 0, 0};
    vector3<double> locationAccuracy{0, 0, 0};
    vector3<double> rotationAccuracy{0, 0, 0};
    bool locationSet = false;
    bool rotationSet = false;
    bool locationAccuracySet = false;
    bool rotationAccuracySet = false;
    bool enabled = true;
    bool rotationEnabled = true;

    friend bool operator==(const CameraReference&, const CameraReference&) = default;
};

// One adjustable 3-vector of a GPS/INS antenna offset: a measured reference
// value with its accuracy, an estimate with its covariance (row by row), and
// whether the reference value stands fixed in place of the estimate.
struct AntennaComponent {
    vector3<double> reference{0, 0, 0};
    vector3<double> referenceAccuracy{0, 0, 0};
    vector3<double> estimate{0, 0, 0};
    matrix3x3<double> covariance{};
    bool hasReference = false;
    bool hasEstimate = false;
    bool fixed = true;

    // The reference value when fixed or without an estimate, else the estimate.
    vector3<double> value() const { return fixed || !hasEstimate ? reference : estimate; }
    bool fixedAtZero() const { return fixed && reference.x == 0 && reference.y == 0 && reference.z == 0; }
    friend bool operator==(const AntennaComponent&, const AntennaComponent&) = default;
};

// The GPS/INS antenna offset of a camera rig: lever arm (x, y, z), rotation
// (yaw, pitch, roll) and a GPS bias (x, y, z).
struct AntennaOffset {
    AntennaComponent location{{0, 0, 0}, {0.05, 0.05, 0.05}};
    AntennaComponent rotation{{0, 0, 0}, {2, 2, 2}};
    AntennaComponent bias{{0, 0, 0}, {0.05, 0.05, 0.05}};

    friend bool operator==(const AntennaOffset&, const AntennaOffset&) = default;
};

// The motion of a camera while a rolling shutter reads its image out.
struct RollingShutter {
    vector3<double> translation{0, 0, 0};
    matrix3x3<double> rotation = matrix3x3<double>::identity();

    // No translation and no rotation.
    bool isZero() const { return translation == vector3<double>{0, 0, 0} && rotation == matrix3x3<double>::identity(); }
    friend bool operator==(const RollingShutter&, const RollingShutter&) = default;
};

class CameraBase : public ChunkObject {
public:
    static constexpr int kTypeIndex = 7;
    enum Type { Regular = 0, Keyframe = 1 };
    ~CameraBase() override;

    int type() const { return type_.load(); }
    void setType(int type);

    std::shared_ptr<Sensor> sensor() const;
    void setSensor(const std::shared_ptr<Sensor>& sensor); // reports 0x10000
    std::shared_ptr<CameraGroup> group() const;
    void setGroup(const std::shared_ptr<CameraGroup>& group); // reports 0x4000
    std::shared_ptr<Component> component() const;
    void setComponent(const std::shared_ptr<Component>& component); // reports 0x40000 when changed
    // The record of the laser scan this camera is a station of.
    std::shared_ptr<AssetBase> scanAsset() const;
    void setScanAsset(const std::shared_ptr<AssetBase>& asset);
    bool hasScanAsset() const { return scanAsset() != nullptr; }

    // The stored pose in chunk coordinates and whether one is set.
    matrix4x4<double> storedTransform() const;
    bool isTransformSet() const;
    void setTransform(const matrix4x4<double>& transform); // reports 0x2
    void clearTransform();
    matrix3x3<double> rotationCovariance() const;
    matrix3x3<double> locationCovariance() const;
    void setRotationCovariance(const matrix3x3<double>& covariance);
    void setLocationCovariance(const matrix3x3<double>& covariance);

    bool hasOwnCalibration() const;
    // The sensor's calibration with the per-photo parameters taken from the
    // camera's own calibration (the camera's own for an rpc sensor); the
    // camera's own without a sensor, the sensor's without an own one.
    Calibration calibration() const;
    void setCalibration(const Calibration& calibration);
    // The stored record while the sensor has rolling shutter on, else the zero record.
    RollingShutter rollingShutter() const;
    void setRollingShutter(const RollingShutter& record);
    CameraReference reference() const;
    void setReference(const CameraReference& reference);
    // The image orientation code (0 unset).
    int32_t orientation() const;
    void setOrientation(int32_t orientation);

    // A camera with a pose is aligned.
    bool isAligned() const { return isTransformSet(); }

    // The rig: a slave camera names its master (-1 for a master); a master
    // keeps the keys of its slaves.
    int masterKey() const;
    bool isMaster() const { return masterKey() == -1; }
    bool hasMaster() const { return !isMaster(); }
    std::shared_ptr<CameraBase> master() const;
    std::set<int> slaveKeys() const;
    // Null or the camera itself clears the link. Fails with "Can't set slave
    // camera as master" when the master is a slave and "Can't set master
    // camera as slave" when this camera has slaves; reports 0x8000.
    void setMaster(const std::shared_ptr<CameraBase>& master);
    // The cameras of the rig (the master and its slaves) ordered by the planes
    // of the master's sensor rig; a camera whose sensor is no plane of it comes
    // last. The camera alone when it forms no rig.
    std::vector<std::shared_ptr<CameraBase>> rigCameras() const;
    // The index of the camera's sensor among the planes of its master's sensor
    // rig (0 when it is none of them); fails with null_sensor without a sensor.
    int planeIndex() const;
    // 0x1 enabled, 0x2 aligned, 0x4 selected, 0x8 master, 0x10 slave,
    // 0x40 regular, 0x80 keyframe, 0x100 not a scan station, 0x200 scan station.
    bool matches(int flags) const;
    // Base fields and the camera's own values (pose, calibration, ...); none of its links.
    void copyFrom(const CameraBase& other);

protected:
    CameraBase(const std::shared_ptr<Chunk>& chunk, int key);

private:
    std::atomic<int> type_{Regular};
    // All guarded by mutex().
    std::shared_ptr<Sensor> sensor_;
    std::shared_ptr<CameraGroup> group_;
    std::shared_ptr<Component> component_;
    std::shared_ptr<AssetBase> scanAsset_;
    matrix4x4<double> transform_;
    bool transformSet_ = false;
    matrix3x3<double> rotationCovariance_, locationCovariance_;
    std::optional<Calibration> calibration_;
    RollingShutter rollingShutter_;
    CameraReference reference_;
    int32_t orientation_ = 0;
    int masterKey_ = -1;
    std::set<int> slaveKeys_;
};

class CameraTrack : public ChunkObject {
public:
    static constexpr int kTypeIndex = 9;
    ~CameraTrack() override;

    // Playback settings of the animation.
    struct Settings {
        double duration = 30.0;
        double fieldOfView = 30.0;
        bool loop = false;
        int32_t interpolation = 0; // 0 bilinear, 1 bspline

        friend bool operator==(const Settings&, const Settings&) = default;
    };

    std::vector<uint32_t> keyframeKeys() const;
    void setKeyframeKeys(const std::vector<uint32_t>& keys); // reports 0x100
    Settings settings() const;
    void setSettings(const Settings& settings); // reports 0x100
    void copyFrom(const CameraTrack& other);

protected:
    CameraTrack(const std::shared_ptr<Chunk>& chunk, int key);

private:
    std::vector<uint32_t> keyframeKeys_; // guarded by mutex()
    Settings settings_;                  // guarded by mutex()
};

} // namespace omb
