#pragma once
// Rotations about one axis, written out as tests expect them. Included only
// by tests.

#include <cmath>

#include "base/geom/matrix.h"

namespace omb::test {

// Rotation by deg degrees about x, y or z (right-handed, column vectors).
inline matrix3x3<double> rx(double deg)
{
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {{1, 0, 0, 0, c, -s, 0, s, c}};
}
inline matrix3x3<double> ry(double deg)
{
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {{c, 0, s, 0, 1, 0, -s, 0, c}};
}
inline matrix3x3<double> rz(double deg)
{
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {{c, -s, 0, s, c, 0, 0, 0, 1}};
}

} // namespace omb::test
