#pragma once
// Plane: a x + b y + c z + d = 0, normal (a, b, c) of unit length when built
// by the operations below (all zero when the construction degenerates).

#include <cstddef>
#include <vector>

#include "base/geom/matrix.h"
#include "base/geom/vector.h"

namespace omb {

// Least-squares plane: the centroid and the unit normal along the least
// spread; false for no points.
bool fitPlane(const vector3<double>* points, size_t count, vector3<double>& centroid, vector3<double>& normal);

struct Plane {
    double a = 0, b = 0, c = 0, d = 0;

    Plane() = default;
    Plane(const vector3<double>& p0, const vector3<double>& p1, const vector3<double>& p2) { fromPoints(p0, p1, p2); }
    Plane(const vector3<double>* points, size_t count) { fitPoints(points, count); }

    // Through three points; false (zero plane) when two are equal; three
    // distinct collinear points give the zero plane and true.
    bool fromPoints(const vector3<double>& p0, const vector3<double>& p1, const vector3<double>& p2);
    // Least-squares plane; false (unchanged) without points.
    bool fitPoints(const vector3<double>* points, size_t count);
    bool fitPoints(const std::vector<vector3<double>>& points) { return fitPoints(points.data(), points.size()); }
    // The point of the unbounded line through p and q; false when parallel.
    bool intersectLine(const vector3<double>& p, const vector3<double>& q, vector3<double>& out) const;
    vector3<double> projectPoint(const vector3<double>& p) const;
    // Height above (x, y); false for a vertical plane.
    bool zAt(double x, double y, double& z) const;
    // The plane carried by m (exact for rotations, translations, uniform scales).
    Plane transformed(const matrix4x4<double>& m) const;
    vector3<double> normal() const { return {a, b, c}; }
};

} // namespace omb
