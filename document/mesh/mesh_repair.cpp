// Validation and repair of meshes taken in from files, tiles and builders.

#include <cmath>
#include <iostream>

#include "document/mesh/mesh.h"

namespace omb {

namespace {

void warn(const std::string& text) { std::cout << "Warning: " << text << std::endl; }

void warnCount(uint64_t n, const char* text)
{
    if (n > 0) std::cout << "Warning: " << n << text << std::endl;
}

bool finite(float v) { return std::isfinite(static_cast<double>(v)); }

} // namespace

void Mesh::repair()
{
    if (texCoords.empty()) texFaces.clear();
    if (vertices.empty()) faces.clear();
    if (!texFaces.empty() && texFaces.size() != faces.size()) {
        texFaces.clear();
        texCoords.clear();
        warn("UV faces count mismatch fixed");
    }
    if (!faceCameras_.empty() && faceCameras_.size() != faces.size()) {
        faceCameras_.clear();
        warn("Assigned cameras count mismatch fixed");
    }

    uint64_t badIndices = 0;
    for (MeshFace& face : faces)
        for (int k = 0; k < 3; ++k)
            if (face[k] >= vertices.size()) {
                face[k] = 0;
                ++badIndices;
            }
    warnCount(badIndices, " invalid vertex indices fixed");

    uint64_t badVertices = 0;
    for (MeshVertex& v : vertices)
        if (!finite(v.x) || !finite(v.y) || !finite(v.z)) {
            v.x = v.y = v.z = 0;
            ++badVertices;
        }
    warnCount(badVertices, " vertices with invalid (NaN) coordinates fixed");

    if (!texFaces.empty()) {
        uint64_t badUV = 0;
        uint64_t badPages = 0;
        for (MeshTexFace& t : texFaces) {
            for (int k = 0; k < 3; ++k)
                if (t[k] >= texCoords.size()) {
                    t[k] = 0;
                    ++badUV;
                }
            // A page count taken from a damaged page number (a file with page
            // 2^31 - 1) would size page tables and loops by it.
            if (t.page < 0 || t.page >= kTexturePageLimit) {
                t.page = 0;
                ++badPages;
            }
        }
        warnCount(badUV, " invalid uv indices fixed");
        warnCount(badPages, " invalid texture page indices fixed");
    }

    uint64_t badCameras = 0;
    for (uint32_t& c : faceCameras_)
        if (c >= kFaceCameraLimit) {
            c = 0;
            ++badCameras;
        }
    warnCount(badCameras, " invalid camera indices fixed");
}

} // namespace omb
