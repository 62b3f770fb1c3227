#include "apps/render/selection_shape.h"

#include <algorithm>
#include <cmath>

namespace omb {

void SelectionShape::reset()
{
    kind = None;
    points.clear();
    mask = typed_image<uint8_t>();
}

void SelectionShape::beginPolygon()
{
    kind = Polygon;
    points.clear();
    mask = typed_image<uint8_t>();
}

void SelectionShape::setCircle(const vector2<double>& centre, double radius)
{
    kind = Circle;
    cornerA = centre;
    cornerB = {centre.x + radius, centre.y};
}

bbox2<double> SelectionShape::boundingBox() const
{
    bbox2<double> box;
    switch (kind) {
    case Rectangle: box.min = cornerA, box.max = cornerB; break;
    case Circle: {
        const double r = std::hypot(cornerB.x - cornerA.x, cornerB.y - cornerA.y);
        box.min = {cornerA.x - r, cornerA.y - r};
        box.max = {cornerA.x + r, cornerA.y + r};
        break;
    }
    case Polygon:
        for (const auto& p : points) {
            box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
            box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
        }
        break;
    }
    return box;
}

bool SelectionShape::contains(const vector2<double>& p) const
{
    switch (kind) {
    case Polygon: {
        if (p.x < 0 || p.y < 0) return false;
        const uint64_t x = uint64_t(p.x), y = uint64_t(p.y);
        if (x >= mask.width() || y >= mask.height()) return false;
        return mask.at(x, y) != 0;
    }
    case Rectangle:
        return p.x > std::min(cornerA.x, cornerB.x) && p.x < std::max(cornerA.x, cornerB.x) &&
               p.y > std::min(cornerA.y, cornerB.y) && p.y < std::max(cornerA.y, cornerB.y);
    case Circle: {
        const double dx = p.x - cornerA.x, dy = p.y - cornerA.y;
        const double rx = cornerB.x - cornerA.x, ry = cornerB.y - cornerA.y;
        return dx * dx + dy * dy < rx * rx + ry * ry;
    }
    }
    return false;
}

} // namespace omb
