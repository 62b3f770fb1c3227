#pragma once
// Small models, texture pages and outside-tool runners for the format tests.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/testing/outside_tools.h"
#include "document/mesh/mesh.h"
#include "document/mesh/model.h"
#include "image/io/image_format.h"
#include "image/typed_image.h"

namespace omb::testing {

// A w x h RGB page of the format whose pixels depend on seed.
inline ImageBlob makePage(ImageFormat format, int seed, uint64_t w = 8, uint64_t h = 8, uint64_t channels = 3)
{
    typed_image<uint8_t> img(w, h, ChannelLayout::fromPreset(channels == 4 ? ChannelLayout::PresetRGBA : ChannelLayout::PresetRGB));
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x)
            for (uint64_t c = 0; c < channels; ++c)
                img.row(y)[x * channels + c] = uint8_t(seed * 37 + x * 11 + y * 5 + c * 60);
    return blobFromImage(img, format);
}

// A unit cube: 8 vertices, 12 triangles, 14 texture coordinates (a cross
// layout, so seams share no coordinate across pages), faces split over
// `pages` pages (face f on page f % pages), optional colours.
inline std::shared_ptr<Model> makeCube(int pages = 1, bool colors = false, bool uv = true)
{
    auto model = std::make_shared<Model>();
    Mesh& m = *model->mesh();
    const float p[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (const auto& v : p) m.vertices.push_back({v[0], v[1], v[2], 0});
    const uint32_t f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                               {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    for (const auto& t : f) m.faces.push_back({{t[0], t[1], t[2]}});
    if (uv) {
        for (int i = 0; i < 36; ++i) m.texCoords.push_back({float(i % 6) / 6.0f + 0.05f, float(i / 6) / 6.0f + 0.05f});
        for (uint32_t i = 0; i < 12; ++i)
            m.texFaces.push_back({{3 * i, 3 * i + 1, 3 * i + 2}, int32_t(i % uint32_t(pages))});
    }
    if (colors) {
        std::vector<vector3<uint8_t>> rgb;
        for (int i = 0; i < 8; ++i) rgb.push_back({uint8_t(i * 30), uint8_t(255 - i * 20), uint8_t(i * 7 + 1)});
        m.setColorsRGB8(rgb);
    }
    return model;
}

// Every face names existing vertices and, when the mesh has texture faces,
// one per face with existing coordinates and a page in range.
inline bool indicesValid(const Mesh& m)
{
    for (const MeshFace& f : m.faces)
        for (uint32_t v : f.v)
            if (v >= m.vertices.size()) return false;
    if (!m.texFaces.empty()) {
        if (m.texFaces.size() != m.faces.size()) return false;
        for (const MeshTexFace& t : m.texFaces) {
            if (t.page < 0 || t.page >= Mesh::kTexturePageLimit) return false;
            for (uint32_t c : t.t)
                if (c >= m.texCoords.size()) return false;
        }
    }
    return true;
}

// Runs a shell command; its standard output (and error) in out; the exit status.
inline int runCommand(const std::string& command, std::string& out)
{
    out.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    return pclose(pipe);
}

inline bool haveProgram(const std::string& name) { return test::haveTool(name); }

// The number after "<key>:" in `assimp info` output; -1 when absent.
inline long assimpCount(const std::string& info, const std::string& key)
{
    const size_t at = info.find("\n" + key + ":");
    if (at == std::string::npos) return -1;
    return std::strtol(info.c_str() + at + key.size() + 2, nullptr, 10);
}

// The npm glTF validator that scripts/install-deps puts into the build's
// tool folder; "" when it or node is absent.
inline std::string gltfValidatorFolder()
{
    const std::string folder = std::string(OMB_SOURCE_DIR) + "/build/tools/node_modules";
    std::string out;
    if (runCommand("test -f '" + folder + "/gltf-validator/package.json' && command -v node", out) != 0) return "";
    return folder;
}

// The validator's report of a GLB file: "errors N warnings M" and one line
// per error.
inline std::string validateGlb(const std::string& path)
{
    std::string out;
    runCommand("NODE_PATH='" + gltfValidatorFolder() + "' node '" + std::string(OMB_SOURCE_DIR) +
                   "/formats/testing/validate_glb.js' '" + path + "'",
               out);
    return out;
}

} // namespace omb::testing
