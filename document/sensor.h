#pragma once
// Sensor: a calibration group of a chunk's cameras: projection type, image
// size, physical pixel size and focal length, the initial and adjusted
// calibrations with their fixed and per-photo parameters, band layout and
// sample type, axes, reference, vignetting, black level and sensitivity.
// Sensors form rigs: a slave sensor names its master and holds its offset to
// it (location and rotation); the rig's GPS/INS antenna offset is held by
// the master.

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/calibration.h"
#include "document/camera_base.h"
#include "document/object.h"

namespace omb {

class Sensor : public ChunkObject {
public:
    static constexpr int kTypeIndex = 20;
    enum FilmTransform : int32_t { Conformal = 0, Affine = 1, Projective = 2 };
    ~Sensor() override;

    int32_t type() const;
    // A new type drops the initial calibration.
    void setType(int32_t type);
    uint64_t width() const;
    uint64_t height() const;
    void setResolution(uint64_t width, uint64_t height);
    double pixelWidth() const;
    double pixelHeight() const;
    void setPixelSize(double width, double height);
    double focalLength() const;
    void setFocalLength(double focalLength);
    // The orientation convention of the device axes (11: z backward, y up).
    int32_t axes() const;
    void setAxes(int32_t axes);

    bool isFilm() const { return film_.load(); }
    void setFilm(bool film);
    int32_t filmTransform() const;
    void setFilmTransform(int32_t transform);
    bool rollingShutter() const;
    void setRollingShutterEnabled(bool enabled);
    int32_t rollingShutterFlags() const;
    void setRollingShutterFlags(int32_t flags);
    int32_t layerIndex() const;
    void setLayerIndex(int32_t index);
    int32_t dataType() const;
    void setDataType(int32_t type);
    std::vector<std::string> bands() const;
    // Stores the labels without those equal to "alpha" in any letter case.
    void setBands(const std::vector<std::string>& bands);

    std::optional<Calibration> initialCalibration() const;
    void setInitialCalibration(const Calibration& calibration);
    std::optional<Calibration> adjustedCalibration() const;
    void setAdjustedCalibration(const Calibration& calibration);
    // The adjusted calibration with the per-photo parameters reset to the
    // default calibration of the type and size and the fixed parameters taken
    // from the initial one; without an adjusted calibration the initial one,
    // or one made from type, size, focal length and pixel size.
    Calibration calibration() const;
    int32_t fixedParams() const;
    void setFixedParams(int32_t mask);
    int32_t photoParams() const;
    void setPhotoParams(int32_t mask);
    std::optional<CalibrationCovariance> covariance() const;
    void setCovariance(const std::optional<CalibrationCovariance>& covariance);

    // Measured offset of the sensor (location and rotation with accuracies).
    using Reference = CameraReference;
    Reference reference() const;
    void setReference(const Reference& reference);
    Vignetting vignetting() const;
    void setVignetting(const Vignetting& vignetting);
    std::vector<double> blackLevel() const;
    void setBlackLevel(const std::vector<double>& values);
    std::vector<double> sensitivity() const;
    void setSensitivity(const std::vector<double>& values);
    bool normalizeSensitivity() const;
    void setNormalizeSensitivity(bool on);
    bool normalizeToFloat() const;
    void setNormalizeToFloat(bool on);

    // The offset of a slave to its master: a location and a rotation (row by
    // row), each possibly absent, fixed or adjusted, with a 3x3 covariance.
    std::optional<vector3<double>> location() const;
    void setLocation(const std::optional<vector3<double>>& location);
    bool locationFixed() const;
    void setLocationFixed(bool fixed);
    matrix3x3<double> locationCovariance() const;
    void setLocationCovariance(const matrix3x3<double>& covariance);
    std::optional<matrix3x3<double>> rotation() const;
    void setRotation(const std::optional<matrix3x3<double>>& rotation);
    bool rotationFixed() const;
    void setRotationFixed(bool fixed);
    matrix3x3<double> rotationCovariance() const;
    void setRotationCovariance(const matrix3x3<double>& covariance);

    // The rig: -1 when the sensor has no master.
    int masterKey() const;
    bool hasMaster() const { return masterKey() != -1; }
    bool isMaster() const { return !hasMaster(); }
    // The master sensor of the chunk, or null.
    std::shared_ptr<Sensor> master() const;
    // Links the sensor to a master; null or the sensor itself removes the
    // link. Fails with "Can't set slave sensor as master" when the master has
    // a master of its own and "Can't set master sensor as slave" when this
    // sensor has slaves.
    void setMaster(const std::shared_ptr<Sensor>& master);
    // The rig of the sensor: its master (itself when it has none) first, then
    // the master's slaves in the chunk's sensor order.
    std::vector<std::shared_ptr<Sensor>> planes() const;
    // The antenna offset of the rig, held by its master.
    AntennaOffset antenna() const;
    void setAntenna(const AntennaOffset& antenna);

    // The keys of the chunk's fiducial marks placed on this sensor.
    std::set<int> fiducialKeys() const;
    // The "has_depth" and "has_intensity" metadata keys as booleans.
    bool hasDepth() const;
    bool hasIntensity() const;
    // Sets "has_depth" to "true", or removes it.
    void setHasDepth(bool hasDepth);

    // 0x1 master sensors, 0x2 slave sensors, 0x4 film sensors.
    bool matches(int flags) const;
    void copyFrom(const Sensor& other);

protected:
    Sensor(const std::shared_ptr<Chunk>& chunk, int key);

private:
    struct Data {
        int32_t type = SensorTypeFrame;
        uint64_t width = 0, height = 0;
        double pixelWidth = 0, pixelHeight = 0, focalLength = 0;
        int32_t axes = 11;
        int32_t filmTransform = Affine;
        bool rollingShutter = false;
        int32_t rollingShutterFlags = 63;
        int32_t layerIndex = 0;
        int32_t dataType = 0;
        std::vector<std::string> bands;
        std::optional<Calibration> initial, adjusted;
        int32_t fixedParams = 0, photoParams = 0;
        std::optional<CalibrationCovariance> covariance;
        Reference reference;
        Vignetting vignetting;
        std::vector<double> blackLevel, sensitivity;
        bool normalizeSensitivity = false, normalizeToFloat = false;
        std::optional<vector3<double>> location = vector3<double>{0, 0, 0};
        bool locationFixed = true;
        matrix3x3<double> locationCovariance{};
        std::optional<matrix3x3<double>> rotation = matrix3x3<double>::identity();
        bool rotationFixed = true;
        matrix3x3<double> rotationCovariance{};
        int masterKey = -1;
        AntennaOffset antenna;
    };
    template <class T>
    T get(T Data::*member) const;
    // Stores a different value and marks the sensor modified.
    template <class T>
    void set(T Data::*member, const T& value);

    std::atomic<bool> film_{false};
    Data data_; // guarded by mutex()
};

} // namespace omb
