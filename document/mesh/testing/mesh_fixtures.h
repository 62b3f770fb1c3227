#pragma once
// Small meshes made in tests: a unit cube and a two-page quad strip.

#include <memory>

#include "document/mesh/mesh.h"

namespace omb::testing {

// Unit cube [0, 1]^3: 8 vertices, 12 outward faces, no texture data.
inline std::shared_ptr<Mesh> makeCube()
{
    auto m = std::make_shared<Mesh>();
    for (int i = 0; i < 8; ++i)
        m->vertices.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1), 0.5f + 0.01f * i});
    const uint32_t f[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                               {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& face : f) m->faces.push_back({{face[0], face[1], face[2]}});
    return m;
}

// A strip of two unit quads in the plane z = 0 along x (x from 0 to 2), two
// triangles each; the first quad on page 0, the second on page 1. Each quad
// has its own texture coordinates (a seam along x = 1), vertex colours
// (uint8 RGB), confidences and one camera per face.
inline std::shared_ptr<Mesh> makeQuadStrip()
{
    auto m = std::make_shared<Mesh>();
    for (int x = 0; x <= 2; ++x)
        for (int y = 0; y <= 1; ++y) m->vertices.push_back({float(x), float(y), 0.0f, 0.25f * float(x + y)});
    // vertex index = 2x + y
    m->faces = {{{0, 2, 1}}, {{1, 2, 3}}, {{2, 4, 3}}, {{3, 4, 5}}};
    m->texCoords = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
    m->texFaces = {{{0, 2, 1}, 0}, {{1, 2, 3}, 0}, {{4, 6, 5}, 1}, {{5, 6, 7}, 1}};
    m->faceCameras() = {3, 3, 7, 7};
    std::vector<vector3<uint8_t>> rgb;
    for (int i = 0; i < 6; ++i) rgb.push_back({uint8_t(10 * i), uint8_t(100 + i), uint8_t(200 - i)});
    m->setColorsRGB8(rgb);
    m->setHasVertexConfidence(true);
    return m;
}

} // namespace omb::testing
