#pragma once
// The camera calibration record of a sensor or camera (projection type,
// image size, focal length, principal point, affinity and distortion terms,
// Fourier corrections, the rational polynomial model of satellite images),
// its covariance, and the per-band vignetting of a sensor or photo.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/geom/bbox.h"

namespace omb {

// Projection type codes of sensors and calibrations; 1, 2, 3 and 10 form
// the frame family.
enum SensorType : int32_t {
    SensorTypeFrame0 = 0,
    SensorTypeFrame = 1,
    SensorTypeFisheye = 2,
    SensorTypeEquidistantFisheye = 3,
    SensorTypeSpherical = 4,
    SensorTypeTransverseSpherical = 5,
    SensorTypeCylindrical = 6,
    SensorTypeTransverseCylindrical = 7,
    SensorTypeRpc = 8,
    SensorTypeUnnamed = 9,
    SensorTypeEquisolidFisheye = 10,
};
bool isFrameFamily(int32_t type);

// The rational polynomial model of a satellite image: sample and line
// offsets and scales, longitude/latitude/height offsets and scales, and the
// 20 coefficients of the four polynomials.
struct RpcModel {
    std::array<double, 2> imageOffset{};
    std::array<double, 2> imageScale{};
    std::array<double, 2> inverseImageScale{};
    std::array<double, 3> objectOffset{};
    std::array<double, 3> objectScale{};
    std::array<double, 3> inverseObjectScale{};
    std::array<double, 20> lineNumerator{};
    std::array<double, 20> lineDenominator{};
    std::array<double, 20> sampleNumerator{};
    std::array<double, 20> sampleDenominator{};

    // The scale setters also store the reciprocals (0 for a zero scale).
    void setImageScale(const std::array<double, 2>& scale);
    void setObjectScale(const std::array<double, 3>& scale);

    friend bool operator==(const RpcModel&, const RpcModel&) = default;
};

struct CalibrationCorrections {
    bbox2<double> extent; // empty by default
    std::vector<double> coefficients;

    friend bool operator==(const CalibrationCorrections&, const CalibrationCorrections&) = default;
};

struct Calibration {
    int32_t type = SensorTypeFrame;
    uint64_t width = 0;
    uint64_t height = 0;
    double f = 0;
    double cx = 0, cy = 0; // offsets from the image centre, pixels
    double b1 = 0, b2 = 0, b3 = 0;
    double k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    double p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    CalibrationCorrections corrections;
    std::optional<RpcModel> rpc; // type 8 only

    Calibration() = default;
    // All terms 0 except f, which takes the default focal length of the
    // type for that image size (a 50 mm lens on a 36 x 24 mm frame for frame
    // cameras, 20 mm for fisheyes, a full turn for spherical ones, 1 for rpc).
    Calibration(int32_t type, uint64_t width, uint64_t height);

    // The term of a parameter index (0 "f" ... 17 "s4"); null for others.
    double* param(int index);
    const double* param(int index) const;
    // Copies the parameters whose bits are set in the mask from another calibration.
    void copyParams(const Calibration& from, int32_t mask);

    friend bool operator==(const Calibration&, const Calibration&) = default;
};

// Parameter indices 0..17: f, cx, cy, b1, b2, b3, k1..k4, p1..p4, s1..s4.
// A mask sets bit n for index n.
constexpr int32_t kFullParamMask = 4063; // f, cx, cy, b1, b2, k1..k4, p1, p2
constexpr int32_t kRpcPhotoParamMask = 63; // f, cx, cy, b1, b2, b3

// n parameter indices and the n x n matrix row by row.
struct CalibrationCovariance {
    std::vector<int32_t> params;
    std::vector<double> coefficients;

    bool empty() const { return params.empty() && coefficients.empty(); }
    friend bool operator==(const CalibrationCovariance&, const CalibrationCovariance&) = default;
};

// Per band, ten polynomial coefficients c(i, j) with i + j <= 3 in the slot
// order (0,0) (1,0) (0,1) (2,0) (0,2) (1,1) (3,0) (0,3) (2,1) (1,2).
struct Vignetting {
    std::vector<std::array<double, 10>> bands;
    std::array<bool, 2> flags{}; // not stored in documents

    bool hasRecord() const { return !bands.empty(); }
    friend bool operator==(const Vignetting&, const Vignetting&) = default;
};
// The slot of an exponent pair; -1 outside the table.
int vignettingSlot(int i, int j);

} // namespace omb
