#pragma once
// Textured models made in tests and benchmarks: a quad, a rounded box with a
// UV atlas over one or several pages, and a synthetic lit texture of known
// albedo and shading for it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "base/errors.h"
#include "base/progress/progress_callback.h"
#include "delighting/engine/delighting_context.h"
#include "document/mesh/mesh.h"

namespace omb::delighttest {

// A unit square in z = 0 facing +z (two faces) covering the whole of `page`.
inline std::shared_ptr<Mesh> makeTexturedQuad(int32_t page = 0)
{
    auto m = std::make_shared<Mesh>();
    m->vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};
    m->faces = {{{0, 1, 2}}, {{1, 3, 2}}};
    m->texCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    m->texFaces = {{{0, 1, 2}, page}, {{1, 3, 2}, page}};
    return m;
}

// The box [-1, 1]^3 with edges and corners rounded by `radius`: each side an
// n x n grid of quads (two faces each), vertices shared between sides. Each
// side is one square chart of the atlas; the sides are dealt to `pages` pages
// in turn and laid out on their page in a grid with a small gutter.
struct RoundedBox {
    std::shared_ptr<Mesh> mesh;
    float radius = 0.3f;
    int n = 0;
    int pages = 1;
    // Chart of each side: page, origin and size in texture units.
    struct Chart {
        int32_t page;
        float u0, v0, size;
    };
    Chart charts[6];

    // The point and unit normal of side `side` at chart coordinates (s, t) in [0, 1].
    void surface(int side, float s, float t, float* point, float* normal) const
    {
        float p[3];
        cubePoint(side, s, t, p);
        const float a = 1.0f - radius;
        float c[3], d[3];
        double len2 = 0.0;
        for (int k = 0; k < 3; ++k) {
            c[k] = std::clamp(p[k], -a, a);
            d[k] = p[k] - c[k];
            len2 += double(d[k]) * d[k];
        }
        const auto len = static_cast<float>(std::sqrt(len2));
        for (int k = 0; k < 3; ++k) {
            normal[k] = d[k] / len;
            point[k] = c[k] + radius * normal[k];
        }
    }

    static void cubePoint(int side, float s, float t, float* p)
    {
        const float a = 2.0f * s - 1.0f, b = 2.0f * t - 1.0f;
        const int axis = side / 2;
        const float sign = side % 2 ? -1.0f : 1.0f;
        // (a, b) span the two other axes, oriented so that the side faces out.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        p[axis] = sign;
        p[u] = sign > 0 ? a : -a;
        p[v] = b;
    }
};

inline RoundedBox makeRoundedBox(int n, float radius = 0.3f, int pages = 1)
{
    RoundedBox box;
    box.n = n;
    box.radius = radius;
    box.pages = pages;
    auto mesh = std::make_shared<Mesh>();
    box.mesh = mesh;

    // Charts: sides dealt to pages in turn, each page a grid of its sides.
    std::vector<std::vector<int>> sidesOf(static_cast<size_t>(pages));
    for (int s = 0; s < 6; ++s) sidesOf[static_cast<size_t>(s % pages)].push_back(s);
    for (int p = 0; p < pages; ++p) {
        const auto k = static_cast<int>(sidesOf[static_cast<size_t>(p)].size());
        const int cols = static_cast<int>(std::ceil(std::sqrt(double(k))));
        const int rows = (k + cols - 1) / cols;
        const float cell = 1.0f / static_cast<float>(std::max(cols, rows));
        const float gutter = 0.02f * cell;
        for (int i = 0; i < k; ++i) {
            const int side = sidesOf[static_cast<size_t>(p)][static_cast<size_t>(i)];
            box.charts[side] = {p, static_cast<float>(i % cols) * cell + gutter,
                                static_cast<float>(i / cols) * cell + gutter, cell - 2.0f * gutter};
        }
    }

    std::map<std::tuple<int, int, int>, uint32_t> shared;
    for (int side = 0; side < 6; ++side) {
        std::vector<uint32_t> vid(static_cast<size_t>((n + 1) * (n + 1)));
        std::vector<uint32_t> tid(vid.size());
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const float s = float(i) / float(n), t = float(j) / float(n);
                float p[3];
                RoundedBox::cubePoint(side, s, t, p);
                const std::tuple<int, int, int> key{int(std::lround((p[0] + 1) * n)), int(std::lround((p[1] + 1) * n)),
                                                    int(std::lround((p[2] + 1) * n))};
                auto it = shared.find(key);
                if (it == shared.end()) {
                    float q[3], nn[3];
                    box.surface(side, s, t, q, nn);
                    it = shared.emplace(key, static_cast<uint32_t>(mesh->vertices.size())).first;
                    mesh->vertices.push_back({q[0], q[1], q[2], 0.0f});
                }
                const size_t at = static_cast<size_t>(j * (n + 1) + i);
                vid[at] = it->second;
                const RoundedBox::Chart& c = box.charts[side];
                tid[at] = static_cast<uint32_t>(mesh->texCoords.size());
                mesh->texCoords.push_back({c.u0 + c.size * s, c.v0 + c.size * t});
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const size_t a = static_cast<size_t>(j * (n + 1) + i), b = a + 1, c = a + static_cast<size_t>(n + 1),
                             d = c + 1;
                const int32_t page = box.charts[side].page;
                mesh->faces.push_back({{vid[a], vid[b], vid[d]}});
                mesh->texFaces.push_back({{tid[a], tid[b], tid[d]}, page});
                mesh->faces.push_back({{vid[a], vid[d], vid[c]}});
                mesh->texFaces.push_back({{tid[a], tid[d], tid[c]}, page});
            }
    }
    return box;
}

// Known ground truth on a rounded box: the albedo (patches of a small
// palette laid out in texture space, independent of the surface direction),
// the shading of every texel (ambient plus one directional light, from the
// analytic normal) and the lit texture = albedo x shading. covered marks the
// texels inside the charts.
struct SyntheticScene {
    PageImages albedo, shading, lit;
    std::map<uint64_t, std::vector<uint8_t>> covered;
};

// saturation scales the palette's colours about grey (1: the palette as it is).
inline SyntheticScene makeSyntheticScene(const RoundedBox& box, uint64_t size, uint32_t seed = 7, int patch = 6,
                                         float saturation = 1.0f)
{
    static const float base[5][3] = {
        {0.80f, 0.25f, 0.20f}, {0.20f, 0.55f, 0.80f}, {0.85f, 0.80f, 0.30f}, {0.35f, 0.70f, 0.30f}, {0.60f, 0.60f, 0.60f}};
    float palette[5][3];
    for (int i = 0; i < 5; ++i) {
        const float grey = (base[i][0] + base[i][1] + base[i][2]) / 3.0f;
        for (int k = 0; k < 3; ++k) palette[i][k] = grey + saturation * (base[i][k] - grey);
    }
    const float light[3] = {0.3f / 1.0f, 0.5f, 0.8f};
    const float ll = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, 4);
    const uint64_t cells = (size + uint64_t(patch) - 1) / uint64_t(patch);
    SyntheticScene scene;
    for (int p = 0; p < box.pages; ++p) {
        const auto page = static_cast<uint64_t>(p);
        std::vector<int> colourOf(cells * cells);
        for (int& c : colourOf) c = pick(rng);
        typed_image<float> albedo, shading, lit;
        makeConstantImage(albedo, size, size, {0, 0, 0});
        makeConstantImage(shading, size, size, {0, 0, 0});
        makeConstantImage(lit, size, size, {0, 0, 0});
        std::vector<uint8_t> covered(size * size, 0);
        for (uint64_t row = 0; row < size; ++row)
            for (uint64_t x = 0; x < size; ++x) {
                const float u = (float(x) + 0.5f) / float(size);
                const float v = (float(size - 1 - row) + 0.5f) / float(size);
                const float* c = palette[colourOf[(row / uint64_t(patch)) * cells + x / uint64_t(patch)]];
                float* a = &albedo.at(x, row);
                for (int k = 0; k < 3; ++k) a[k] = c[k];
                for (int side = 0; side < 6; ++side) {
                    const RoundedBox::Chart& ch = box.charts[side];
                    if (ch.page != p) continue;
                    const float s = (u - ch.u0) / ch.size, t = (v - ch.v0) / ch.size;
                    if (s < 0.01f || s > 0.99f || t < 0.01f || t > 0.99f) continue;
                    float q[3], nn[3];
                    box.surface(side, s, t, q, nn);
                    const float d = (nn[0] * light[0] + nn[1] * light[1] + nn[2] * light[2]) / ll;
                    const float shade = 0.3f + 0.7f * std::max(0.0f, d);
                    covered[row * size + x] = 1;
                    float* sh = &shading.at(x, row);
                    float* l = &lit.at(x, row);
                    for (int k = 0; k < 3; ++k) {
                        sh[k] = shade;
                        l[k] = a[k] * shade;
                    }
                }
            }
        scene.albedo.emplace(page, albedo);
        scene.shading.emplace(page, shading);
        scene.lit.emplace(page, lit);
        scene.covered.emplace(page, std::move(covered));
    }
    return scene;
}

// How much shading a texture still carries: the correlation of its luminance
// with the known shading, and its error against the albedo after the best
// single gain (relative to the albedo), over the covered texels.
struct Quality {
    double correlation = 0.0;
    double error = 0.0;
};

inline Quality measure(const PageImages& texture, const SyntheticScene& scene)
{
    double n = 0, sl = 0, ss = 0, sll = 0, sss = 0, sls = 0, ta = 0, tt = 0, aa = 0;
    for (const auto& [page, image] : texture) {
        const std::vector<uint8_t>& covered = scene.covered.at(page);
        const typed_image<float>& albedo = scene.albedo.at(page);
        const typed_image<float>& shading = scene.shading.at(page);
        for (uint64_t i = 0; i < image.width() * image.height(); ++i) {
            if (!covered[i]) continue;
            const float* t = image.data() + 3 * i;
            const float* a = albedo.data() + 3 * i;
            const double l = 0.21 * t[0] + 0.72 * t[1] + 0.07 * t[2], s = shading.data()[3 * i];
            n += 1;
            sl += l;
            ss += s;
            sll += l * l;
            sss += s * s;
            sls += l * s;
            for (int k = 0; k < 3; ++k) {
                ta += double(t[k]) * a[k];
                tt += double(t[k]) * t[k];
                aa += double(a[k]) * a[k];
            }
        }
    }
    Quality q;
    q.correlation = (sls / n - sl / n * ss / n) / std::sqrt((sll / n - sl / n * sl / n) * (sss / n - ss / n * ss / n));
    const double gain = ta / tt;
    q.error = std::sqrt((gain * gain * tt - 2 * gain * ta + aa) / aa);
    return q;
}

// A progress callback that records what it is told and can cancel.
class RecordingProgress : public ProgressCallback {
public:
    mutable std::vector<double> values;
    mutable std::vector<std::string> statuses;
    mutable std::vector<std::pair<double, double>> subranges;
    // Throw aborted at this checkpoint call (counting from 1); 0: never.
    uint64_t cancelAt = 0;
    // Checkpoint calls so far.
    mutable uint64_t checkpoints = 0;

    void progress(double percent) const override { values.push_back(percent); }
    bool setSubrange(double begin, double end) const override
    {
        subranges.emplace_back(begin, end);
        return false;
    }
    void setStatus(const std::string& text) const override { statuses.push_back(text); }
    void setStatus(const char* text) const override { statuses.emplace_back(text); }
    void checkpoint() const override
    {
        ++checkpoints;
        if (cancelAt && checkpoints >= cancelAt) throw aborted();
    }
};

} // namespace omb::delighttest
