#include "apps/render/plane.h"

#include "base/geom/svd.h"

namespace omb {

namespace {

vector3<double> unit(const vector3<double>& v)
{
    const double n = v.norm();
    return n < 1e-20 ? vector3<double>{} : v / n;
}

} // namespace

bool fitPlane(const vector3<double>* points, size_t count, vector3<double>& centroid, vector3<double>& normal)
{
    if (count == 0) return false;
    vector3<double> sum{};
    for (size_t i = 0; i < count; ++i) sum = sum + points[i];
    centroid = sum / double(count);
    double cov[9] = {};
    for (size_t i = 0; i < count; ++i) {
        const vector3<double> q = points[i] - centroid;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) cov[3 * r + c] += q[size_t(r)] * q[size_t(c)];
    }
    double w[3], vt[9], work[6];
    svdDecompose(cov, 3, 3, 3, w, nullptr, 3, vt, 3, work);
    normal = unit({vt[6], vt[7], vt[8]});
    return true;
}

bool Plane::fromPoints(const vector3<double>& p0, const vector3<double>& p1, const vector3<double>& p2)
{
    if (p0 == p1 || p0 == p2 || p1 == p2) {
        *this = Plane();
        return false;
    }
    const vector3<double> n = unit((p0 - p2).cross(p0 - p1));
    a = n.x, b = n.y, c = n.z;
    d = -(a * p0.x + b * p0.y + c * p0.z);
    return true;
}

bool Plane::fitPoints(const vector3<double>* points, size_t count)
{
    vector3<double> centroid, n;
    if (!fitPlane(points, count, centroid, n)) return false;
    a = n.x, b = n.y, c = n.z;
    d = -n.dot(centroid);
    return true;
}

bool Plane::intersectLine(const vector3<double>& p, const vector3<double>& q, vector3<double>& out) const
{
    const vector3<double> n = normal();
    const double m = n.dot(q - p);
    if (m == 0) return false;
    const double t = (n.dot(p) + d) / m;
    out = p - (q - p) * t;
    return true;
}

vector3<double> Plane::projectPoint(const vector3<double>& p) const { return p - normal() * (normal().dot(p) + d); }

bool Plane::zAt(double x, double y, double& z) const
{
    if (c == 0) return false;
    z = -(a * x + b * y + d) / c;
    return true;
}

Plane Plane::transformed(const matrix4x4<double>& m) const
{
    const double* e = m.m;
    const vector3<double> n{e[0] * a + e[1] * b + e[2] * c, e[4] * a + e[5] * b + e[6] * c, e[8] * a + e[9] * b + e[10] * c};
    const vector3<double> point = m.transformPoint(normal() * -d);
    const vector3<double> u = unit(n);
    Plane out;
    out.a = u.x, out.b = u.y, out.c = u.z;
    out.d = -u.dot(point);
    return out;
}

} // namespace omb
