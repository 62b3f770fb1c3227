#include "base/geom/rotation.h"

#include <algorithm>
#include <cmath>

#include "base/geom/svd.h"

namespace omb {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesPerRadian = 57.29577951308232;

matrix3x3<double> rotX(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{1, 0, 0, 0, c, -s, 0, s, c}};
}
matrix3x3<double> rotY(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{c, 0, s, 0, 1, 0, -s, 0, c}};
}
matrix3x3<double> rotZ(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{c, -s, 0, s, c, 0, 0, 0, 1}};
}

// The generators of rotations about x, y and z (derivative rows at r = 0).
constexpr double kGenerators[3][9] = {
    {0, 0, 0, 0, 0, -1, 0, 1, 0},
    {0, 0, 1, 0, 0, 0, -1, 0, 0},
    {0, -1, 0, 1, 0, 0, 0, 0, 0},
};

// U·Vᵀ of the decomposition m = U·W·Vᵀ.
matrix3x3<double> nearestOrthogonal(const matrix3x3<double>& m)
{
    double a[9], w[3], ut[9], vt[9], work[6];
    std::copy(m.m, m.m + 9, a);
    svdDecompose(a, 3, 3, 3, w, ut, 3, vt, 3, work);
    matrix3x3<double> q;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q(i, j) = ut[i] * vt[j] + ut[3 + i] * vt[3 + j] + ut[6 + i] * vt[6 + j];
    return q;
}

// Unit axis k of a rotation by (nearly) a half turn, from its symmetric part
// R + Rᵀ ≈ 2(k·kᵀ) − 2·I. The column with the largest diagonal element is
// used, so that no component is divided by a value near zero.
vector3<double> halfTurnAxis(const matrix3x3<double>& r)
{
    int a = 0;
    for (int i = 1; i < 3; ++i)
        if (r(i, i) > r(a, a)) a = i;
    vector3<double> k;
    for (int i = 0; i < 3; ++i) k[i] = i == a ? r(a, a) + 1.0 : 0.5 * (r(i, a) + r(a, i));
    const double n = k.norm();
    return n > 0 ? k / n : vector3<double>{1, 0, 0};
}

} // namespace

matrix3x3<double> yawPitchRollToRotation(const vector3<double>& angles)
{
    const double f = kPi / 180.0;
    return rotZ(-angles.x * f) * rotX(angles.y * f) * rotY(angles.z * f);
}

vector3<double> rotationToYawPitchRoll(const matrix3x3<double>& r)
{
    const double t = r(2, 1);
    double h, pitch, roll;
    if (t >= 1 || std::isnan(t)) {
        pitch = kPi / 2;
        roll = 0;
        h = std::atan2(r(1, 0), r(0, 0));
    } else if (t <= -1) {
        pitch = -kPi / 2;
        roll = 0;
        h = std::atan2(r(1, 0), r(0, 0));
    } else {
        h = std::atan2(-r(0, 1), r(1, 1));
        roll = std::atan2(-r(2, 0), r(2, 2));
        pitch = std::asin(t);
    }
    if (!(std::fabs(t) <= 0.9999)) {
        h = std::atan2(r(1, 0), r(0, 0));
        roll = 0;
    }
    if (h > 0) h -= kTwoPi;
    return {-h * kDegreesPerRadian, pitch * kDegreesPerRadian, roll * kDegreesPerRadian};
}

matrix3x3<double> rotationVectorToMatrix(const vector3<double>& r, double* derivative)
{
    const double theta = r.norm();
    if (theta < 2.220446049250313e-16) {
        if (derivative) std::copy(&kGenerators[0][0], &kGenerators[0][0] + 27, derivative);
        return matrix3x3<double>::identity();
    }
    const vector3<double> k = r / theta;
    const double c = std::cos(theta), s = std::sin(theta), c1 = 1.0 - c;
    const double kkt[9] = {k.x * k.x, k.x * k.y, k.x * k.z, k.y * k.x, k.y * k.y,
                           k.y * k.z, k.z * k.x, k.z * k.y, k.z * k.z};
    const double kx[9] = {0, -k.z, k.y, k.z, 0, -k.x, -k.y, k.x, 0};
    matrix3x3<double> R;
    for (int e = 0; e < 9; ++e) R.m[e] = (e % 4 == 0 ? c : 0.0) + c1 * kkt[e] + s * kx[e];
    if (derivative) {
        const double dkkt[3][9] = {
            {2 * k.x, k.y, k.z, k.y, 0, 0, k.z, 0, 0},
            {0, k.x, 0, k.x, 2 * k.y, k.z, 0, k.z, 0},
            {0, 0, k.x, 0, 0, k.y, k.x, k.y, 2 * k.z},
        };
        const double a1 = s - 2.0 * c1 / theta;
        const double a2 = c1 / theta;
        const double a3 = c - s / theta;
        const double a4 = s / theta;
        for (int i = 0; i < 3; ++i) {
            const double ki = k[i];
            double* row = derivative + 9 * i;
            for (int e = 0; e < 9; ++e)
                row[e] = (e % 4 == 0 ? -s * ki : 0.0) + a1 * ki * kkt[e] + a2 * dkkt[i][e] + a3 * ki * kx[e] +
                         a4 * kGenerators[i][e];
        }
    }
    return R;
}

vector3<double> rotationMatrixToVector(const matrix3x3<double>& m)
{
    const matrix3x3<double> R = nearestOrthogonal(m);
    const vector3<double> v{R(2, 1) - R(1, 2), R(0, 2) - R(2, 0), R(1, 0) - R(0, 1)};
    const double s = std::sqrt(v.dot(v) * 0.25);
    const double c = std::clamp((R(0, 0) + R(1, 1) + R(2, 2) - 1.0) * 0.5, -1.0, 1.0);
    // atan2 rather than acos(c): the same angle, without the loss of half the
    // digits that acos suffers near a half turn.
    const double theta = std::atan2(s, c);
    if (s < 1e-5) {
        if (c > 0) return {0, 0, 0};
        // About a half turn, where the antisymmetric part no longer gives the
        // axis: take it from the symmetric part, with a fixed sign for an
        // exact half turn and the sign of the antisymmetric part otherwise.
        vector3<double> k = halfTurnAxis(R);
        int lead = 0;
        while (lead < 2 && std::fabs(k[lead]) < 1e-6) ++lead;
        if (k[lead] < 0) k = -k;
        if (v.dot(k) < 0 && s > 1e-12) k = -k;
        return k * theta;
    }
    return v * (theta / (2.0 * s));
}

} // namespace omb
