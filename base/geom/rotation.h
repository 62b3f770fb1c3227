#pragma once
// Conversions between 3x3 rotation matrices, yaw/pitch/roll angles and
// rotation vectors. Pure functions: no state, no allocation, no failures.

#include "base/geom/matrix.h"
#include "base/geom/vector.h"

namespace omb {

// Rz(−yaw)·Rx(pitch)·Ry(roll) for (yaw, pitch, roll) in degrees: yaw turns
// clockwise about z seen from +z, pitch and roll follow the right-hand rule.
matrix3x3<double> yawPitchRollToRotation(const vector3<double>& angles);

// (yaw, pitch, roll) in degrees with yaw in [0, 360), pitch in [−90, 90] and
// roll in (−180, 180]; near the poles (|R21| > 0.9999) roll is 0 and the
// whole turn about z goes into yaw.
vector3<double> rotationToYawPitchRoll(const matrix3x3<double>& r);

// Rodrigues' formula for the rotation vector r (axis times angle in radians).
// When `derivative` is given, it receives 3 rows of 9 values: row i holds the
// derivatives of the nine matrix elements (row-major) by component i of r.
matrix3x3<double> rotationVectorToMatrix(const vector3<double>& r, double* derivative = nullptr);

// The rotation vector of the orthogonal matrix nearest to m (scale and small
// errors are removed first); (0, 0, 0) for the identity. Half turns give
// the angle π about their axis, the axis taken with its first clearly
// non-zero component positive.
vector3<double> rotationMatrixToVector(const matrix3x3<double>& m);

} // namespace omb
