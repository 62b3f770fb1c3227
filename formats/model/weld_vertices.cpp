#include "formats/model/weld_vertices.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "document/mesh/mesh.h"

namespace omb {

namespace {

// A total order on floats for sorting: NaN after everything.
bool lessTotal(float a, float b)
{
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

bool samePosition(const MeshVertex& a, const MeshVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

void weldVertices(Mesh& mesh)
{
    if (mesh.vertices.empty() || mesh.faces.empty()) return;
    const std::vector<MeshVertex>& v = mesh.vertices;
    std::vector<uint32_t> order(v.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (lessTotal(v[a].x, v[b].x)) return true;
        if (lessTotal(v[b].x, v[a].x)) return false;
        if (lessTotal(v[a].y, v[b].y)) return true;
        if (lessTotal(v[b].y, v[a].y)) return false;
        return lessTotal(v[a].z, v[b].z);
    });

    const bool colored = mesh.hasVertexColors() && !mesh.colors().empty();
    std::vector<uint32_t> remap(v.size());
    std::vector<MeshVertex> kept;
    std::vector<uint32_t> keptSource;
    kept.reserve(v.size());
    for (uint32_t k = 0; k < order.size(); ++k) {
        const uint32_t i = order[k];
        if (kept.empty() || !samePosition(kept.back(), v[i])) {
            kept.push_back(v[i]);
            keptSource.push_back(i);
        }
        remap[i] = uint32_t(kept.size() - 1);
    }
    if (colored) {
        ColorArray colors;
        colors.copyFormat(mesh.colors());
        colors.resize(keptSource.size());
        for (size_t j = 0; j < keptSource.size(); ++j)
            colors.setElement(j, mesh.colors().bytes.data() + keptSource[j] * mesh.colors().elementSize());
        mesh.colors().swap(colors);
    }
    mesh.vertices = std::move(kept);
    for (MeshFace& f : mesh.faces)
        for (uint32_t& c : f.v)
            if (c < remap.size()) c = remap[c];
}

} // namespace omb
