#include "apps/render/orientation_angles.h"

#include <cmath>
#include <stdexcept>

namespace omb {

namespace {

constexpr double kToRadians = 3.141592653589793 / 180;
constexpr double kToDegrees = 57.29577951308232;
constexpr double kTwoPi = 2 * 3.141592653589793;

[[noreturn]] void unsupported() { throw std::runtime_error("Unsupported euler angles"); }

double R(const matrix3x3<double>& r, int i, int j) { return r.m[3 * i + j]; }

// Yaw from the angle y of the x axis: -y when y <= 0, else 2 pi - y.
double turn(double y) { return (y <= 0 ? -y : kTwoPi - y) * kToDegrees; }

double rootOneMinusSquare(double v) { return std::sqrt(1 - v * v); }

} // namespace

const char* eulerAnglesName(int code)
{
    switch (code) {
    case YawPitchRoll: return "Yaw, Pitch, Roll";
    case OmegaPhiKappa: return "Omega, Phi, Kappa";
    case PhiOmegaKappa: return "Phi, Omega, Kappa";
    case AlphaNuKappa: return "Alpha, Nu, Kappa";
    }
    return "";
}

matrix3x3<double> rotationX(double a) { return {{1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)}}; }
matrix3x3<double> rotationY(double a) { return {{std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)}}; }
matrix3x3<double> rotationZ(double a) { return {{std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1}}; }
matrix3x3<double> rotationXDerivative(double a)
{
    return {{0, 0, 0, 0, -std::sin(a), -std::cos(a), 0, std::cos(a), -std::sin(a)}};
}
matrix3x3<double> rotationYDerivative(double a)
{
    return {{-std::sin(a), 0, std::cos(a), 0, 0, 0, -std::cos(a), 0, -std::sin(a)}};
}
matrix3x3<double> rotationZDerivative(double a)
{
    return {{-std::sin(a), -std::cos(a), 0, std::cos(a), -std::sin(a), 0, 0, 0, 0}};
}

matrix3x3<double> yawPitchRollToRotation(const vector3<double>& a)
{
    return rotationZ(-a.x * kToRadians) * rotationX(a.y * kToRadians) * rotationY(a.z * kToRadians);
}
matrix3x3<double> omegaPhiKappaToRotation(const vector3<double>& a)
{
    return rotationX(a.x * kToRadians) * rotationY(a.y * kToRadians) * rotationZ(a.z * kToRadians);
}
matrix3x3<double> phiOmegaKappaToRotation(const vector3<double>& a)
{
    return rotationY(a.x * kToRadians) * rotationX(a.y * kToRadians) * rotationZ(a.z * kToRadians);
}
matrix3x3<double> alphaNuKappaToRotation(const vector3<double>& a)
{
    return rotationZ(a.x * kToRadians) * rotationX(a.y * kToRadians) * rotationZ(a.z * kToRadians);
}
matrix3x3<double> yawPitchToRotation(double yaw, double pitch) { return yawPitchRollToRotation({yaw, pitch, 0}); }

vector3<double> rotationToYawPitchRoll(const matrix3x3<double>& r)
{
    const double s = R(r, 2, 1);
    double pitch, roll, y;
    if (s >= 1 || s <= -1) {
        pitch = s >= 1 ? 90 : -90;
        roll = 0;
        y = std::atan2(R(r, 1, 0), R(r, 0, 0));
    } else {
        pitch = std::asin(s) * kToDegrees;
        roll = std::atan2(-R(r, 2, 0), R(r, 2, 2)) * kToDegrees;
        y = std::atan2(-R(r, 0, 1), R(r, 1, 1));
        if (std::abs(s) > 0.9999) {
            roll = 0;
            y = std::atan2(R(r, 1, 0), R(r, 0, 0));
        }
    }
    return {turn(y), pitch, roll};
}

vector3<double> rotationToOmegaPhiKappa(const matrix3x3<double>& r)
{
    const double phi = std::asin(R(r, 0, 2)) * kToDegrees;
    if (std::abs(R(r, 0, 2)) >= 1) return {0, phi, std::atan2(R(r, 1, 0), R(r, 1, 1)) * kToDegrees};
    return {std::atan2(-R(r, 1, 2), R(r, 2, 2)) * kToDegrees, phi, std::atan2(-R(r, 0, 1), R(r, 0, 0)) * kToDegrees};
}

vector3<double> rotationToPhiOmegaKappa(const matrix3x3<double>& r)
{
    const double omega = -std::asin(R(r, 1, 2)) * kToDegrees;
    if (std::abs(R(r, 1, 2)) >= 1) return {0, omega, std::atan2(-R(r, 0, 1), R(r, 0, 0)) * kToDegrees};
    return {std::atan2(R(r, 0, 2), R(r, 2, 2)) * kToDegrees, omega, std::atan2(R(r, 1, 0), R(r, 1, 1)) * kToDegrees};
}

vector3<double> rotationToAlphaNuKappa(const matrix3x3<double>& r)
{
    return {std::atan2(R(r, 0, 2), -R(r, 1, 2)) * kToDegrees, std::acos(R(r, 2, 2)) * kToDegrees,
            std::atan2(R(r, 2, 0), R(r, 2, 1)) * kToDegrees};
}

matrix3x3<double> eulerToRotation(const vector3<double>& angles, int code)
{
    switch (code) {
    case YawPitchRoll: return yawPitchRollToRotation(angles);
    case OmegaPhiKappa: return omegaPhiKappaToRotation(angles);
    case PhiOmegaKappa: return phiOmegaKappaToRotation(angles);
    case AlphaNuKappa: return alphaNuKappaToRotation(angles);
    }
    unsupported();
}

vector3<double> rotationToEuler(const matrix3x3<double>& r, int code)
{
    switch (code) {
    case YawPitchRoll: return rotationToYawPitchRoll(r);
    case OmegaPhiKappa: return rotationToOmegaPhiKappa(r);
    case PhiOmegaKappa: return rotationToPhiOmegaKappa(r);
    case AlphaNuKappa: return rotationToAlphaNuKappa(r);
    }
    unsupported();
}

std::array<double, 2> rotationToHeadingTilt(const matrix3x3<double>& r)
{
    const double c = R(r, 2, 2);
    const double tilt = c >= 1 ? 0 : c <= -1 ? 180 : std::acos(c) * kToDegrees;
    return {turn(std::atan2(R(r, 1, 0), R(r, 0, 0))), tilt};
}

vector3<double> eulerAnglesDerivative(const matrix3x3<double>& r, const matrix3x3<double>& dr, int code)
{
    auto a = [&](int i, int j) { return R(r, i, j); };
    auto d = [&](int i, int j) { return R(dr, i, j); };
    auto ratio = [](double num, double den) { return num / den; };
    vector3<double> out;
    switch (code) {
    case YawPitchRoll:
        out = {ratio(a(1, 1) * d(0, 1) - a(0, 1) * d(1, 1), a(0, 1) * a(0, 1) + a(1, 1) * a(1, 1)),
               d(2, 1) / rootOneMinusSquare(a(2, 1)),
               ratio(a(2, 0) * d(2, 2) - a(2, 2) * d(2, 0), a(2, 2) * a(2, 2) + a(2, 0) * a(2, 0))};
        break;
    case OmegaPhiKappa:
        out = {ratio(a(1, 2) * d(2, 2) - a(2, 2) * d(1, 2), a(2, 2) * a(2, 2) + a(1, 2) * a(1, 2)),
               d(0, 2) / rootOneMinusSquare(a(0, 2)),
               ratio(a(0, 1) * d(0, 0) - a(0, 0) * d(0, 1), a(0, 0) * a(0, 0) + a(0, 1) * a(0, 1))};
        break;
    case PhiOmegaKappa:
        out = {-ratio(a(0, 2) * d(2, 2) - a(2, 2) * d(0, 2), a(2, 2) * a(2, 2) + a(0, 2) * a(0, 2)),
               -d(1, 2) / rootOneMinusSquare(a(1, 2)),
               -ratio(a(1, 0) * d(1, 1) - a(1, 1) * d(1, 0), a(1, 1) * a(1, 1) + a(1, 0) * a(1, 0))};
        break;
    case AlphaNuKappa:
        out = {-ratio(a(1, 2) * d(0, 2) - a(0, 2) * d(1, 2), a(0, 2) * a(0, 2) + a(1, 2) * a(1, 2)),
               -d(2, 2) / rootOneMinusSquare(a(2, 2)),
               ratio(a(2, 1) * d(2, 0) - a(2, 0) * d(2, 1), a(2, 1) * a(2, 1) + a(2, 0) * a(2, 0))};
        break;
    default: unsupported();
    }
    return out * kToDegrees;
}

matrix3x3<double> propagateRotationCovariance(const matrix3x3<double>& c, const std::array<matrix3x3<double>, 3>& first,
                                              const std::array<matrix3x3<double>, 3>& second)
{
    // B^T B and B^T A of the 9 x 3 matrices, entry (i, j) the dot product of
    // the blocks' nine entries.
    matrix3x3<double> btb, bta;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sb = 0, sa = 0;
            for (int k = 0; k < 9; ++k) {
                sb += second[size_t(i)].m[k] * second[size_t(j)].m[k];
                sa += second[size_t(i)].m[k] * first[size_t(j)].m[k];
            }
            btb.m[3 * i + j] = sb;
            bta.m[3 * i + j] = sa;
        }
    const matrix3x3<double> j = btb.inverse() * bta;
    return j * c * j.transposed();
}

namespace {

std::array<matrix3x3<double>, 3> rightGenerators(const matrix3x3<double>& r)
{
    return {r * rotationXDerivative(0), r * rotationYDerivative(0), r * rotationZDerivative(0)};
}

} // namespace

matrix3x3<double> rotationCovarianceToAngleCovariance(const matrix3x3<double>& c, const matrix3x3<double>& r,
                                                      const std::array<matrix3x3<double>, 3>& derivatives)
{
    return propagateRotationCovariance(c, rightGenerators(r), derivatives);
}

matrix3x3<double> angleCovarianceToRotationCovariance(const matrix3x3<double>& c, const matrix3x3<double>& r,
                                                      const std::array<matrix3x3<double>, 3>& derivatives)
{
    return propagateRotationCovariance(c, derivatives, rightGenerators(r));
}

matrix3x3<double> moveRotationCovariance(const matrix3x3<double>& c, const matrix3x3<double>& p,
                                         const matrix3x3<double>& q)
{
    const matrix3x3<double> g[3] = {rotationXDerivative(0), rotationYDerivative(0), rotationZDerivative(0)};
    const matrix3x3<double> pq = p * q;
    return propagateRotationCovariance(c, {p * g[0] * q, p * g[1] * q, p * g[2] * q}, {pq * g[0], pq * g[1], pq * g[2]});
}

vector3<double> angleStdDevFromCovariance(const matrix3x3<double>& c)
{
    return {std::sqrt(c.m[0]) * kToDegrees, std::sqrt(c.m[4]) * kToDegrees, std::sqrt(c.m[8]) * kToDegrees};
}

vector3<double> omegaPhiKappaStdDev(const matrix3x3<double>& c, const vector3<double>& angles)
{
    const double o = angles.x * kToRadians, p = angles.y * kToRadians, k = angles.z * kToRadians;
    const matrix3x3<double> r = rotationX(o) * rotationY(p) * rotationZ(k);
    const std::array<matrix3x3<double>, 3> d = {rotationXDerivative(o) * rotationY(p) * rotationZ(k),
                                                rotationX(o) * rotationYDerivative(p) * rotationZ(k),
                                                rotationX(o) * rotationY(p) * rotationZDerivative(k)};
    return angleStdDevFromCovariance(rotationCovarianceToAngleCovariance(c, r, d));
}

vector3<double> yawPitchRollStdDev(const matrix3x3<double>& c, const vector3<double>& angles)
{
    const double y = -angles.x * kToRadians, p = angles.y * kToRadians, ro = angles.z * kToRadians;
    const matrix3x3<double> r = rotationZ(y) * rotationX(p) * rotationY(ro);
    // d/dyaw of Rz(-yaw) is -Rz'(-yaw).
    const std::array<matrix3x3<double>, 3> d = {rotationZDerivative(y) * rotationX(p) * rotationY(ro) * -1.0,
                                                rotationZ(y) * rotationXDerivative(p) * rotationY(ro),
                                                rotationZ(y) * rotationX(p) * rotationYDerivative(ro)};
    return angleStdDevFromCovariance(rotationCovarianceToAngleCovariance(c, r, d));
}

double wrapAngle180(double a)
{
    double m = std::fmod(a + 180, 360);
    if (m < 0) m += 360;
    return m - 180;
}

vector3<double> wrapAngles180(const vector3<double>& a) { return {wrapAngle180(a.x), wrapAngle180(a.y), wrapAngle180(a.z)}; }

bool isRegionFinite(const OrientedBox& region)
{
    for (double v : region.rotation.m)
        if (!std::isfinite(v)) return false;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(region.centre[k])) return false;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(region.size[k])) return false;
    return true;
}

void checkRegionFinite(const OrientedBox& region)
{
    if (!isRegionFinite(region)) throw std::runtime_error("Infinite values in region are not allowed");
}

} // namespace omb
