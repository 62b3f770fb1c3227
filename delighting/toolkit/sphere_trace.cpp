#include "delighting/toolkit/sphere_trace.h"

#include <cmath>

namespace omb {

namespace {

vector3<int> truncated(const vector3<double>& p)
{
    return {static_cast<int>(std::trunc(p.x)), static_cast<int>(std::trunc(p.y)), static_cast<int>(std::trunc(p.z))};
}

vector3<double> direction(const vector3<double>& from, const vector3<double>& to)
{
    const vector3<double> d = to - from;
    const double length = d.norm();
    if (length < 1e-20) return {0.0, 0.0, 0.0};
    return d / length;
}

vector3<double> real(const vector3<int>& p) { return {double(p.x), double(p.y), double(p.z)}; }

} // namespace

double pointDistance(const vector3<int>& a, const vector3<int>& b)
{
    const int dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz));
}

bool sphereTraceBlocked(const vector3<int>& a, const vector3<int>& b, const missionplanner::DistanceFunctor& f)
{
    const double length = pointDistance(a, b);
    const vector3<double> start = real(a);
    const vector3<double> d = direction(start, real(b));
    vector3<double> p = start;
    double s = f.distance(truncated(p));
    while (s > 0) {
        p = p + d * s;
        if ((p - start).norm() >= length) return false;
        s = f.distance(truncated(p));
    }
    return static_cast<long long>(length - (p - start).norm()) > 0;
}

double sphereTraceDistance(const vector3<double>& origin, const vector3<double>& target, double maxDistance,
                           double threshold, const missionplanner::DistanceFunctor& f)
{
    const vector3<double> d = direction(origin, target);
    vector3<double> p = origin;
    double s = f.distance(truncated(p));
    // Without a direction the march cannot move: it ends where it starts.
    if (d.x == 0.0 && d.y == 0.0 && d.z == 0.0) return 0.0;
    while (s > threshold) {
        p = p + d * s;
        const double travelled = (p - origin).norm();
        if (travelled >= maxDistance) return maxDistance;
        s = f.distance(truncated(p));
    }
    return (p - origin).norm();
}

} // namespace omb
