#pragma once
// SelectionShape: the region dragged out in the 3D view to select things, in
// window coordinates: a rectangle (two corners), a circle (centre and a rim
// point) or a free polygon decided through a rasterised mask.

#include <cstdint>
#include <vector>

#include "base/geom/bbox.h"
#include "base/geom/vector.h"
#include "image/typed_image.h"

namespace omb {

class SelectionShape {
public:
    enum Kind : int32_t { None = 0, Rectangle = 1, Circle = 2, Polygon = 3 };

    SelectionShape() = default;

    void reset();
    void beginPolygon();
    void addPoint(const vector2<double>& p) { points.push_back(p); }
    void setCircle(const vector2<double>& centre, double radius);
    // Rectangle: the corners as stored; circle: the centre +- the radius;
    // polygon: the points' extent; otherwise the empty box.
    bbox2<double> boundingBox() const;
    // Rectangle and circle strictly inside; polygon by its mask (a non-zero
    // sample at the truncated point).
    bool contains(const vector2<double>& p) const;

    std::vector<vector2<double>> points;
    typed_image<uint8_t> mask; // one channel, filled by the selection tool
    vector2<double> cornerA{};
    vector2<double> cornerB{};
    int32_t kind = None;
};

} // namespace omb
