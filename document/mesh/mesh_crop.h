#pragma once
// The classifications that cropping hands to the face splitting (clipMesh):
// one side byte per vertex (VertexKeep, VertexRemove, VertexBand) and the
// rule that places the new vertex on a crossing edge.

#include <cstdint>
#include <vector>

#include "base/geom/vector.h"
#include "document/mesh/mesh.h"
#include "image/conversions/mesh_clip.h"

namespace omb {

// A plane (n, d) evaluates p to n.p - d; positive values lie on the side that stays.
struct CutPlane {
    vector3<double> normal{};
    double offset = 0;

    double evaluate(const MeshVertex& v) const { return normal.x * v.x + normal.y * v.y + normal.z * v.z - offset; }
};

// By one plane: the signed value of each vertex.
struct PlaneCut {
    std::vector<float> values;
    std::vector<uint8_t> sides;

    uint8_t side(uint32_t i) const { return sides[i]; }
    float crossing(uint32_t a, uint32_t b) const { return values[a] / (values[a] - values[b]); }
};

// Against the six planes of a box at once (the inverted box crop).
struct BoxCut {
    const Mesh* mesh = nullptr;
    std::vector<uint8_t> sides;
    CutPlane planes[6];

    uint8_t side(uint32_t i) const { return sides[i]; }
    // The first plane that strictly separates the ends gives t; 0 when none does.
    float crossing(uint32_t a, uint32_t b) const;
};

// The six planes of an oriented box, each positive inside the box's slab on
// its axis: -a0, -a1, -a2 (bounding the + faces), then +a0, +a1, +a2.
void boxPlanes(const OrientedBox& box, CutPlane planes[6]);

} // namespace omb
