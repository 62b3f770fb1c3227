#pragma once
// Triangles of a simple or self-intersecting 2D polygon (odd winding rule),
// through the GLU tessellator.

#include <cstdint>
#include <vector>

#include "base/geom/vector.h"

namespace omb {

struct TessellationContext {
    // The polygon's points, then the points made at crossings.
    std::vector<vector2<double>> vertices;
    // Indices into vertices, three per triangle.
    std::vector<uint64_t> triangles;
    int primitiveType = 0;
    std::vector<uint64_t> current;
};

// Three output points per triangle; none for fewer than three points.
void tessellatePolygon(const std::vector<vector2<double>>& polygon, std::vector<vector2<double>>& output);
// The same, leaving the result as indices in the context.
void tessellateInPlace(TessellationContext& context, const std::vector<vector2<double>>& polygon);

} // namespace omb
