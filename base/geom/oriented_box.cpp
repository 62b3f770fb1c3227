#include "base/geom/oriented_box.h"

#include <cmath>

#include <limits>

namespace omb {

namespace {

// Whether the local bounds of points in b's frame stay within b's half sizes on every axis.
bool pointsReachBox(const vector3<double>* points, int count, const OrientedBox& b)
{
    bbox3<double> local;
    for (int i = 0; i < count; ++i) {
        const vector3<double> l = b.toLocal(points[i]);
        for (int k = 0; k < 3; ++k) {
            if (l[k] < local.min[k]) local.min[k] = l[k];
            if (l[k] > local.max[k]) local.max[k] = l[k];
        }
    }
    for (int k = 0; k < 3; ++k)
        if (local.min[k] > b.size[k] / 2 || local.max[k] < -b.size[k] / 2) return false;
    return true;
}

} // namespace

bool OrientedBox::contains(const vector3<double>& p) const
{
    const vector3<double> local = toLocal(p);
    for (int k = 0; k < 3; ++k)
        if (!(std::abs(local[k]) <= size[k] / 2)) return false;
    return true;
}

void OrientedBox::corners(vector3<double> out[8]) const
{
    const vector3<double> h = size * 0.5;
    for (int n = 0; n < 8; ++n) {
        const vector3<double> l{(n & 1) ? -h.x : h.x, (n & 2) ? -h.y : h.y, (n & 4) ? -h.z : h.z};
        out[n] = centre + rotation * l;
    }
}

bool OrientedBox::intersectsBox(const bbox3<double>& other) const
{
    vector3<double> c[8];
    corners(c);
    bbox3<double> world;
    for (const vector3<double>& p : c) world.extend(p);
    if (world.min.x > other.max.x || world.max.x < other.min.x || world.min.y > other.max.y ||
        world.max.y < other.min.y || world.min.z > other.max.z || world.max.z < other.min.z)
        return false;
    vector3<double> boxCorners[8];
    for (int n = 0; n < 8; ++n)
        boxCorners[n] = {(n & 1) ? other.max.x : other.min.x, (n & 2) ? other.max.y : other.min.y,
                         (n & 4) ? other.max.z : other.min.z};
    return pointsReachBox(boxCorners, 8, *this);
}

OrientedBox orientedBoxOf(const bbox3<double>& box, const matrix4x4<double>& transform)
{
    OrientedBox r;
    r.rotation = transform.rotation();
    if (box.isEmpty()) return r;
    r.centre = transform.transformPoint((box.min + box.max) * 0.5);
    const vector3<double> s = transform.scaleFactors();
    const vector3<double> d = box.max - box.min;
    r.size = {d.x * s.x, d.y * s.y, d.z * s.z};
    return r;
}

bool orientedBoxesIntersect(const OrientedBox& a, const OrientedBox& b)
{
    vector3<double> c[8];
    a.corners(c);
    if (!pointsReachBox(c, 8, b)) return false;
    b.corners(c);
    return pointsReachBox(c, 8, a);
}

} // namespace omb
