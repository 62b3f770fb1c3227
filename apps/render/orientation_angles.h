#pragma once
// Camera orientations as three angles (degrees) in four conventions, and the
// rotation matrices (row-major, camera axes in the columns) the document
// stores: conversions both ways, the sensitivity of the angles to a change
// of the matrix, covariance propagation to angle standard deviations, angle
// wrapping and the finiteness check of a region box.

#include <array>

#include "base/geom/matrix.h"
#include "base/geom/oriented_box.h"
#include "base/geom/vector.h"

namespace omb {

enum EulerAngles : int { YawPitchRoll = 1, OmegaPhiKappa = 2, PhiOmegaKappa = 3, AlphaNuKappa = 4 };

// The display name of a convention ("Yaw, Pitch, Roll", ...); empty for other codes.
const char* eulerAnglesName(int code);

matrix3x3<double> rotationX(double radians);
matrix3x3<double> rotationY(double radians);
matrix3x3<double> rotationZ(double radians);
matrix3x3<double> rotationXDerivative(double radians);
matrix3x3<double> rotationYDerivative(double radians);
matrix3x3<double> rotationZDerivative(double radians);

// Any code but 1..4 throws std::runtime_error "Unsupported euler angles".
matrix3x3<double> eulerToRotation(const vector3<double>& angles, int code);
vector3<double> rotationToEuler(const matrix3x3<double>& r, int code);
matrix3x3<double> yawPitchRollToRotation(const vector3<double>& angles);
vector3<double> rotationToYawPitchRoll(const matrix3x3<double>& r);
matrix3x3<double> omegaPhiKappaToRotation(const vector3<double>& angles);
vector3<double> rotationToOmegaPhiKappa(const matrix3x3<double>& r);
matrix3x3<double> phiOmegaKappaToRotation(const vector3<double>& angles);
vector3<double> rotationToPhiOmegaKappa(const matrix3x3<double>& r);
matrix3x3<double> alphaNuKappaToRotation(const vector3<double>& angles);
vector3<double> rotationToAlphaNuKappa(const matrix3x3<double>& r);
matrix3x3<double> yawPitchToRotation(double yaw, double pitch);
// Heading in [0, 360) and tilt in [0, 180], degrees.
std::array<double, 2> rotationToHeadingTilt(const matrix3x3<double>& r);

// Angle changes (degrees) for a change dR of the rotation R.
vector3<double> eulerAnglesDerivative(const matrix3x3<double>& r, const matrix3x3<double>& dr, int code);

// J C J^T with J = (B^T B)^-1 B^T A, A and B the 9 x 3 matrices of the
// blocks' entries (column i from block i).
matrix3x3<double> propagateRotationCovariance(const matrix3x3<double>& c, const std::array<matrix3x3<double>, 3>& first,
                                              const std::array<matrix3x3<double>, 3>& second);
matrix3x3<double> rotationCovarianceToAngleCovariance(const matrix3x3<double>& c, const matrix3x3<double>& r,
                                                      const std::array<matrix3x3<double>, 3>& derivatives);
matrix3x3<double> angleCovarianceToRotationCovariance(const matrix3x3<double>& c, const matrix3x3<double>& r,
                                                      const std::array<matrix3x3<double>, 3>& derivatives);
matrix3x3<double> moveRotationCovariance(const matrix3x3<double>& c, const matrix3x3<double>& p,
                                         const matrix3x3<double>& q);
// Standard deviations (degrees) of the angles for a rotation-vector covariance (radians^2).
vector3<double> omegaPhiKappaStdDev(const matrix3x3<double>& c, const vector3<double>& angles);
vector3<double> yawPitchRollStdDev(const matrix3x3<double>& c, const vector3<double>& angles);
vector3<double> angleStdDevFromCovariance(const matrix3x3<double>& c);

// Degrees in [-180, 180).
double wrapAngle180(double degrees);
vector3<double> wrapAngles180(const vector3<double>& angles);

// Throws std::runtime_error "Infinite values in region are not allowed" at
// the first NaN or infinite value (rotation, centre, size).
void checkRegionFinite(const OrientedBox& region);
bool isRegionFinite(const OrientedBox& region);

} // namespace omb
