#pragma once
// A rectangular box turned freely in space: column j of the rotation is the
// direction of local axis j in world coordinates, size holds the full edge
// lengths. A point p has local coordinates rotation^T (p - centre) and lies
// in the box when |l_j| <= size_j / 2 on every axis. Pure functions: nothing
// is allocated, nothing fails.

#include "base/geom/bbox.h"
#include "base/geom/matrix.h"
#include "base/geom/vector.h"

namespace omb {

struct OrientedBox {
    matrix3x3<double> rotation = matrix3x3<double>::identity();
    vector3<double> centre{};
    vector3<double> size{};

    // Local coordinates of a world point.
    vector3<double> toLocal(const vector3<double>& p) const { return rotation.transposed() * (p - centre); }
    // Inside or on the boundary: |dot(p - centre, column k)| <= size_k / 2
    // on every axis k.
    bool contains(const vector3<double>& p) const;
    // Corner n is centre + rotation (+-hx, +-hy, +-hz), h = size / 2; bit 0 of
    // n chooses -hx, bit 1 -hy, bit 2 -hz.
    void corners(vector3<double> out[8]) const;
    // True when the box and the axis-aligned box overlap or touch; an empty
    // axis-aligned box overlaps nothing.
    bool intersectsBox(const bbox3<double>& other) const;

    friend bool operator==(const OrientedBox&, const OrientedBox&) = default;
};

// The axis-aligned box as it lies after the transform (exact for similarity
// and axis-scaling transforms); an empty box gives centre and size zero with
// the transform's rotation.
OrientedBox orientedBoxOf(const bbox3<double>& box, const matrix4x4<double>& transform);
// Overlap by the six face axes only: boxes separated only along an edge-edge
// axis are reported as overlapping; touching counts as overlap.
bool orientedBoxesIntersect(const OrientedBox& a, const OrientedBox& b);

} // namespace omb
