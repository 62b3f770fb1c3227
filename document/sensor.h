#pragma once
// Sensor: a calibration group of a chunk's cameras: projection type, image
// size, physical pixel size and focal length, the initial and adjusted
// calibrations with their fixed and per-photo parameters, band layout and
// sample type, axes, reference, vignetting, black level and sensitivity.
// Rigs of sensors (master and slave offsets) and antennas are not here yet.

#include <atomic>
#include <memory>
#include <optional>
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

    // Sensors form no rigs yet: every sensor is its own master.
    bool isMaster() const { return true; }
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
