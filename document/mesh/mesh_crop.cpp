// Cropping a mesh to an oriented box (inside or outside) and by a plane.

#include "document/mesh/mesh_crop.h"

#include <cmath>

#include "base/geom/oriented_box.h"

namespace omb {

float BoxCut::crossing(uint32_t a, uint32_t b) const
{
    const MeshVertex& pa = mesh->vertices[a];
    const MeshVertex& pb = mesh->vertices[b];
    for (const CutPlane& plane : planes) {
        const double g = plane.evaluate(pa);
        const double m = plane.evaluate(pb);
        if (g * m < 0) return static_cast<float>(g / (g - m));
    }
    return 0.0f;
}

void boxPlanes(const OrientedBox& box, CutPlane planes[6])
{
    for (int k = 0; k < 3; ++k) {
        const vector3<double> axis{box.rotation(0, k), box.rotation(1, k), box.rotation(2, k)};
        const double ac = axis.dot(box.centre);
        planes[k] = {-axis, -ac - box.size[k] / 2};
        planes[k + 3] = {axis, ac - box.size[k] / 2};
    }
}

void Mesh::cutByPlane(const vector3<double>& n, double d, double threshold)
{
    const CutPlane plane{n, d};
    PlaneCut cut;
    cut.values.resize(vertices.size());
    cut.sides.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const double v = plane.evaluate(vertices[i]);
        cut.values[i] = static_cast<float>(v);
        cut.sides[i] = v >= threshold ? VertexKeep : (v <= -threshold ? VertexRemove : VertexBand);
    }
    clipMesh(*this, cut);
}

void Mesh::cropToRegion(const OrientedBox& box, double threshold, bool inverted)
{
    CutPlane planes[6];
    boxPlanes(box, planes);
    if (!inverted) {
        for (const CutPlane& plane : planes) cutByPlane(plane.normal, plane.offset, threshold);
        return;
    }
    BoxCut cut;
    cut.mesh = this;
    std::copy(planes, planes + 6, cut.planes);
    cut.sides.resize(vertices.size());
    const vector3<double> half = box.size * 0.5;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const MeshVertex& v = vertices[i];
        const vector3<double> l = box.toLocal({v.x, v.y, v.z});
        bool outside = false;
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            const double a = std::fabs(l[k]);
            outside = outside || a > half[k] + threshold;
            inside = inside && a <= half[k] - threshold;
        }
        cut.sides[i] = outside ? VertexKeep : (inside ? VertexRemove : VertexBand);
    }
    clipMesh(*this, cut);
}

} // namespace omb
