#pragma once
// clipMesh: cuts a triangle mesh along the boundary of a region and keeps one
// side. Faces wholly kept stay, faces wholly on the other side go, faces that
// straddle the boundary are replaced by their kept part (one triangle or
// two) with new vertices on the boundary, whose position, texture
// coordinate and colour are interpolated along the cut edge. Neighbouring
// faces that cut the same edge with the same texture coordinates share the
// new vertex; across a texture seam each side gets its own.
//
// The mesh type provides the arrays `vertices` (records with x, y, z and a
// fourth word), `faces` and `texFaces` (three indices each, indexable),
// `texCoords` (two floats), `faceCameras()`, `colors()` (a ColorArray) and
// `removeFaces(mask)`, which drops the faces whose mask byte is set and then
// the vertices, colours and texture coordinates no face uses any more.
//
// The cut kind classifies the vertices present when it was made
// (side(i): 1 keep, 2 remove, 4 within the threshold band: kept but never
// cut) and gives the fraction t of an edge a -> b at which the boundary is
// crossed (crossing(a, b)). New vertices are never classified.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "image/conversions/color_array.h"

namespace omb {

enum VertexSide : uint8_t {
    VertexKeep = 1,
    VertexRemove = 2,
    VertexBand = 4,
};

template <class MeshT, class Cut>
void clipMesh(MeshT& mesh, const Cut& cut)
{
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    const size_t F = mesh.faces.size();
    if (F == 0 || mesh.vertices.empty()) return;
    const bool withUV = mesh.texFaces.size() == F;
    const bool withCameras = mesh.faceCameras().size() == F;
    ColorArray& colors = mesh.colors();
    // Colours take part when there is one per vertex: a new vertex's colour
    // is written at its index, which lies past a shorter array.
    const bool withColors = colors.size() >= 1 && colors.size() == mesh.vertices.size();
    const uint64_t channels = colors.channels;

    using Corner = std::pair<uint32_t, uint32_t>; // vertex index, texture-coordinate index
    std::map<std::pair<Corner, Corner>, Corner> edges;

    auto cutVertex = [&](const Corner& a, const Corner& b) -> Corner {
        const std::pair<Corner, Corner> key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
        const auto found = edges.find(key);
        if (found != edges.end()) return found->second;
        const float t = cut.crossing(a.first, b.first);
        const auto& pa = mesh.vertices[a.first];
        const auto& pb = mesh.vertices[b.first];
        typename std::decay_t<decltype(mesh.vertices)>::value_type v{};
        v.x = (1 - t) * pa.x + t * pb.x;
        v.y = (1 - t) * pa.y + t * pb.y;
        v.z = (1 - t) * pa.z + t * pb.z;
        const uint32_t vi = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back(v);
        uint32_t ti = kNone;
        if (withUV) {
            const auto ua = mesh.texCoords[a.second];
            const auto ub = mesh.texCoords[b.second];
            ti = static_cast<uint32_t>(mesh.texCoords.size());
            mesh.texCoords.push_back({(1 - t) * ua.x + t * ub.x, (1 - t) * ua.y + t * ub.y});
        }
        const Corner made(vi, ti);
        edges.emplace(key, made);
        if (withColors) {
            colors.resize(colors.size() + 1);
            for (uint64_t c = 0; c < channels; ++c)
                colors.setValue(vi, c,
                                colors.valueAsDouble(b.first, c) * t + colors.valueAsDouble(a.first, c) * (1.0 - t));
        }
        return made;
    };

    for (size_t f = 0; f < F; ++f) {
        Corner corner[3];
        for (int k = 0; k < 3; ++k) corner[k] = Corner(mesh.faces[f][k], withUV ? mesh.texFaces[f][k] : kNone);
        const uint8_t s0 = cut.side(corner[0].first), s1 = cut.side(corner[1].first), s2 = cut.side(corner[2].first);
        const uint8_t K = s0 | s1 | s2;
        if (!(K & VertexKeep)) {
            for (int k = 0; k < 3; ++k) mesh.faces[f][k] = kNone;
            continue;
        }
        if (!(K & VertexRemove)) continue;
        Corner polygon[6];
        int count = 0;
        const uint8_t sides[3] = {s0, s1, s2};
        for (int k = 0; k < 3; ++k) {
            const Corner a = corner[k];
            const Corner b = corner[(k + 1) % 3];
            const uint8_t sa = sides[k];
            const uint8_t sb = sides[(k + 1) % 3];
            const uint8_t E = sa | sb;
            if ((E & VertexKeep) && !(E & VertexRemove)) {
                polygon[count++] = b;
            } else if ((E & VertexKeep) && (E & VertexRemove)) {
                polygon[count++] = cutVertex(a, b);
                if (sa == VertexRemove) polygon[count++] = b;
            } else if (!(E & VertexKeep) && sb == VertexBand) {
                polygon[count++] = b;
            }
        }
        if (count != 3 && count != 4) continue;
        for (int k = 0; k < 3; ++k) {
            mesh.faces[f][k] = polygon[k].first;
            if (withUV) mesh.texFaces[f][k] = polygon[k].second;
        }
        if (count == 4) {
            auto face = mesh.faces[f];
            face[0] = polygon[0].first;
            face[1] = polygon[2].first;
            face[2] = polygon[3].first;
            mesh.faces.push_back(face);
            if (withUV) {
                auto tex = mesh.texFaces[f];
                tex[0] = polygon[0].second;
                tex[1] = polygon[2].second;
                tex[2] = polygon[3].second;
                mesh.texFaces.push_back(tex);
            }
            if (withCameras) mesh.faceCameras().push_back(mesh.faceCameras()[f]);
        }
    }

    std::vector<uint8_t> mask(mesh.faces.size(), 0);
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        mask[f] = (mesh.faces[f][0] == kNone || mesh.faces[f][1] == kNone || mesh.faces[f][2] == kNone) ? 1 : 0;
    mesh.removeFaces(mask);
}

} // namespace omb
