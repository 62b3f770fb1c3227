#pragma once
// Cropping a mesh to the polygons of a region in a map coordinate system.
//
// The transformer type maps model coordinates into the region's system and
// provides: `vector3<double> transform(const vector3<double>&) const`,
// `bbox3<double> transformBox(const bbox3<double>&) const` (bounds of the
// eight transformed corners), `matrix4x4<double> linearization(const
// vector3<double>&) const` (the local Jacobian with translation),
// `void setMatrix(const matrix4x4<double>&)` and copying. The region type
// provides the lists of rings `outerPolygons` and `holes` and
// `int classifyBox(const bbox3<double>&) const` on the x and y ranges of a box:
// 0 inside, 1 outside, 2 crossing a border.
//
// All distances, the threshold included, are in the projected units scaled
// at the mesh's centre so that they are about model units.

#include <cfloat>
#include <cmath>
#include <vector>

#include "document/mesh/mesh_crop.h"

namespace omb {

namespace detail {

using Ring = std::vector<vector2<double>>;

inline double cross2(const vector2<double>& u, const vector2<double>& v) { return u.x * v.y - u.y * v.x; }
inline vector2<double> sub2(const vector2<double>& a, const vector2<double>& b) { return {a.x - b.x, a.y - b.y}; }
inline double area2(const vector2<double>& u, const vector2<double>& v, const vector2<double>& w)
{
    return cross2(sub2(v, u), sub2(w, u)) / 2;
}

// +1 or -1 when the segment p -> q crosses the edge a -> b (by the side of p),
// 0 when they do not cross or only touch.
inline int signedCrossing(const vector2<double>& p, const vector2<double>& q, const vector2<double>& a,
                          const vector2<double>& b)
{
    const double pab = area2(p, a, b);
    if (pab * area2(q, a, b) < 0 && area2(p, q, b) * area2(p, q, a) < 0) return pab >= 0 ? 1 : -1;
    return 0;
}

// Unit direction of a -> b; zero for an edge shorter than 1e-20.
inline vector2<double> unitDirection(const vector2<double>& a, const vector2<double>& b)
{
    const vector2<double> d = sub2(b, a);
    const double len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len < 1e-20) return {0, 0};
    return {d.x / len, d.y / len};
}

// The polygon classification: vertices mapped to the scaled plane, cut by
// the first ring edge that the mesh edge crosses.
struct PolygonCut {
    std::vector<uint8_t> sides;
    std::vector<vector2<double>> projected; // per classified vertex
    std::vector<Ring> rings;

    uint8_t side(uint32_t i) const { return sides[i]; }
    float crossing(uint32_t i, uint32_t j) const
    {
        const vector2<double>& s = projected[i];
        const vector2<double>& e = projected[j];
        for (const Ring& ring : rings)
            for (size_t k = 0; k < ring.size(); ++k) {
                const vector2<double>& a = ring[k];
                const vector2<double>& b = ring[(k + 1) % ring.size()];
                if (signedCrossing(s, e, a, b) == 0) continue;
                const vector2<double> d = unitDirection(a, b);
                const vector2<double> nrm{-d.y, d.x};
                const vector2<double> as = sub2(a, s);
                const vector2<double> es = sub2(e, s);
                return static_cast<float>((nrm.x * as.x + nrm.y * as.y) / (nrm.x * es.x + nrm.y * es.y));
            }
        return 0.0f;
    }
};

} // namespace detail

template <class Transformer>
void Mesh::cropToPolygons(const std::vector<std::vector<vector2<double>>>& rings, bool removeInside,
                          const Transformer& transformer, double threshold)
{
    if (faces.empty() || vertices.empty()) return;
    const bbox3<float> box = boundingBox();
    const vector3<float> centre{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                                (box.min.z + box.max.z) * 0.5f};
    const matrix4x4<double> J = transformer.linearization(vector3<double>{centre.x, centre.y, centre.z});
    const double wx = std::sqrt(J(0, 0) * J(0, 0) + J(1, 0) * J(1, 0) + J(2, 0) * J(2, 0));
    const double wy = std::sqrt(J(0, 1) * J(0, 1) + J(1, 1) * J(1, 1) + J(2, 1) * J(2, 1));

    detail::PolygonCut cut;
    cut.rings = rings;
    for (detail::Ring& ring : cut.rings)
        for (vector2<double>& p : ring) p = {p.x * wx, p.y * wy};
    Transformer scaled = transformer;
    matrix4x4<double> diag = matrix4x4<double>::identity();
    diag(0, 0) = wx;
    diag(1, 1) = wy;
    scaled.setMatrix(diag);

    const bbox3<double> mapped = scaled.transformBox(
        bbox3<double>{{box.min.x, box.min.y, box.min.z}, {box.max.x, box.max.y, box.max.z}});
    double xmin = mapped.min.x, ymin = mapped.min.y;
    for (const detail::Ring& ring : cut.rings)
        for (const vector2<double>& p : ring) {
            if (p.x < xmin) xmin = p.x;
            if (p.y < ymin) ymin = p.y;
        }
    const vector2<double> reference{xmin - 1, ymin - 1};

    const size_t n = vertices.size();
    cut.sides.resize(n);
    cut.projected.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const MeshVertex& v = vertices[i];
        const vector3<double> t = scaled.transform(vector3<double>{v.x, v.y, v.z});
        const vector2<double> q{t.x, t.y};
        cut.projected[i] = q;
        float distance = FLT_MAX;
        int winding = 0;
        for (const detail::Ring& ring : cut.rings)
            for (size_t k = 0; k < ring.size(); ++k) {
                const vector2<double>& a = ring[k];
                const vector2<double>& b = ring[(k + 1) % ring.size()];
                const vector2<double> d = detail::unitDirection(a, b);
                const vector2<double> qa = detail::sub2(q, a);
                const vector2<double> bq = detail::sub2(b, q);
                double dist;
                if (qa.x * d.x + qa.y * d.y > 0 && bq.x * d.x + bq.y * d.y > 0) {
                    dist = std::fabs(detail::cross2(d, qa));
                } else {
                    const double da = std::sqrt(qa.x * qa.x + qa.y * qa.y);
                    const double db = std::sqrt(bq.x * bq.x + bq.y * bq.y);
                    dist = std::min(da, db);
                }
                if (static_cast<float>(dist) < distance) distance = static_cast<float>(dist);
                winding += detail::signedCrossing(reference, q, a, b);
            }
        if (threshold > distance)
            cut.sides[i] = VertexBand;
        else
            cut.sides[i] = ((winding != 0) == removeInside) ? VertexRemove : VertexKeep;
    }
    clipMesh(*this, cut);
}

template <class Region, class Transformer>
void Mesh::cropToShapes(const Region& region, const Transformer& transformer, double threshold)
{
    const bbox3<float> box = boundingBox();
    const bbox3<double> mapped =
        transformer.transformBox(bbox3<double>{{box.min.x, box.min.y, box.min.z}, {box.max.x, box.max.y, box.max.z}});
    switch (region.classifyBox(mapped)) {
    case 0: return;
    case 1:
        std::vector<MeshVertex>().swap(vertices);
        std::vector<MeshFace>().swap(faces);
        std::vector<vector2<float>>().swap(texCoords);
        std::vector<MeshTexFace>().swap(texFaces);
        std::vector<uint8_t>().swap(colors_.bytes);
        return;
    default:
        if (!region.outerPolygons.empty()) cropToPolygons(region.outerPolygons, false, transformer, threshold);
        if (!region.holes.empty()) cropToPolygons(region.holes, true, transformer, threshold);
        return;
    }
}

} // namespace omb
