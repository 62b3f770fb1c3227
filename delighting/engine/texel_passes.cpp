#include "delighting/engine/texel_passes.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace omb::detail {
namespace {
std::atomic<uint64_t> gTeamThreshold{uint64_t(1) << 18};
}

uint64_t teamThreshold() { return gTeamThreshold.load(std::memory_order_relaxed); }

SmallWorkTeamScope::SmallWorkTeamScope(int threads)
    : previous_(gTeamThreshold.exchange(1)), previousThreads_(omp_get_max_threads())
{
    omp_set_num_threads(threads);
}

SmallWorkTeamScope::~SmallWorkTeamScope()
{
    gTeamThreshold.store(previous_);
    omp_set_num_threads(previousThreads_);
}

uint64_t textureFaceCount(const DelightingContext& ctx) { return ctx.mesh ? ctx.mesh->texFaces.size() : 0; }

const std::vector<uint8_t>& usableFaces(DelightingContext& ctx)
{
    EngineCache& cache = ctx.cache();
    const uint64_t count = textureFaceCount(ctx);
    if (cache.faceUsable.size() == count || !ctx.mesh) return cache.faceUsable;
    OMB_CHECK(count < kMaxCoverageFaces, "Too many faces");
    const Mesh& mesh = *ctx.mesh;
    const uint64_t vertices = mesh.vertices.size(), coords = mesh.texCoords.size();
    const uint64_t normals = ctx.vertex_normals.size();
    std::vector<uint8_t> usable(count, 0);
    const auto n = static_cast<int64_t>(count);
#pragma omp parallel for schedule(static) if (threadParallelism() && worthTeam(count))
    for (int64_t i = 0; i < n; ++i) {
        const auto f = static_cast<uint64_t>(i);
        if (f >= mesh.faces.size()) continue;
        const MeshFace& face = mesh.faces[f];
        const MeshTexFace& tex = mesh.texFaces[f];
        bool ok = true;
        for (int k = 0; k < 3; ++k)
            ok = ok && face[k] < vertices && face[k] < normals && tex[k] < coords;
        usable[f] = ok ? 1 : 0;
    }
    cache.faceUsable = std::move(usable);
    return cache.faceUsable;
}

std::vector<uint64_t> referencedPages(DelightingContext& ctx, const PageImages& pages)
{
    const std::map<uint64_t, PageCoverage>& coverage = pageCoverage(ctx, pages);
    std::vector<uint64_t> out;
    for (const auto& entry : coverage)
        if (entry.second.covered && pages.count(entry.first)) out.push_back(entry.first);
    return out;
}

const std::map<uint64_t, PageCoverage>& pageCoverage(DelightingContext& ctx, const PageImages& pages)
{
    EngineCache& cache = ctx.cache();
    const std::vector<uint8_t>& usable = usableFaces(ctx);
    const Mesh& mesh = *ctx.mesh;

    // The pages drawn to, in the sizes of this page map.
    std::map<uint64_t, std::pair<uint64_t, uint64_t>> wanted;
    for (uint64_t f = 0; f < usable.size(); ++f) {
        if (!usable[f]) continue;
        const uint64_t page = facePage(mesh, f);
        if (wanted.count(page)) continue;
        const auto it = pages.find(page);
        if (it == pages.end()) continue;
        wanted[page] = {it->second.width(), it->second.height()};
    }
    // The cache serves any page map whose drawn pages it holds in their sizes.
    bool same = !cache.coverage.empty() || wanted.empty();
    for (const auto& [page, size] : wanted) {
        if (!same) break;
        const auto it = cache.coverage.find(page);
        same = it != cache.coverage.end() && it->second.width == size.first && it->second.height == size.second;
    }
    if (same) return cache.coverage;

    cache.coverage.clear();
    std::map<uint64_t, PageCoverage> built;
    for (const auto& [page, size] : wanted) {
        PageCoverage& c = built[page];
        c.width = size.first;
        c.height = size.second;
        c.winners.resize(size.first * size.second);
        uint32_t* winners = c.winners.data();
        const auto rows = static_cast<int64_t>(c.height);
        const uint64_t width = c.width;
#pragma omp parallel for schedule(static) if (threadParallelism() && worthTeam(width * c.height))
        for (int64_t r = 0; r < rows; ++r) std::fill_n(winners + static_cast<uint64_t>(r) * width, width, 0u);
    }
    // Faces drawn in parallel; each texel keeps the largest face index that
    // reaches it, which is the face a sequential pass in mesh order draws last.
    forEachFace(ctx, pages, nullptr, [&](uint64_t f, int) {
        PageCoverage& c = built.find(facePage(mesh, f))->second;
        uint32_t* winners = c.winners.data();
        const uint64_t w = c.width, top = c.height - 1;
        rasterizeFace(mesh, f, c.width, c.height, [&](int32_t x, int32_t y, uint32_t placement) {
            const uint32_t mark = coverageCell(f, placement);
            std::atomic_ref<uint32_t> cell(winners[(top - uint64_t(y)) * w + uint64_t(x)]);
            uint32_t old = cell.load(std::memory_order_relaxed);
            while (old < mark && !cell.compare_exchange_weak(old, mark, std::memory_order_relaxed)) {
            }
        });
    });
    for (auto& [page, c] : built) {
        const auto rows = static_cast<int64_t>(c.height);
        const uint64_t width = c.width;
        const uint32_t* winners = c.winners.data();
        uint64_t covered = 0;
#pragma omp parallel for schedule(static) reduction(+ : covered) if (threadParallelism() && worthTeam(width * c.height))
        for (int64_t r = 0; r < rows; ++r) {
            const uint32_t* row = winners + static_cast<uint64_t>(r) * width;
            for (uint64_t x = 0; x < width; ++x) covered += row[x] != 0;
        }
        c.covered = covered;
    }
    cache.coverage = std::move(built);
    return cache.coverage;
}

void resetUncoveredTexels(DelightingContext& ctx, PageImages& map, const PageImages& geometry)
{
    const std::map<uint64_t, PageCoverage>& coverage = pageCoverage(ctx, geometry);
    for (auto& entry : map) {
        // Plain references: OpenMP regions of older clang cannot name structured bindings.
        const auto& page = entry.first;
        auto& image = entry.second;
        const auto it = coverage.find(page);
        if (it == coverage.end()) continue;
        const PageCoverage& cover = it->second;
        if (cover.covered == 0) continue;
        OMB_CHECK(cover.width == image.width() && cover.height == image.height(), "Page size mismatch");
        const uint64_t n = image.channels();
        const auto rows = static_cast<int64_t>(cover.height);
#pragma omp parallel for schedule(static) if (threadParallelism() && worthTeam(cover.width * cover.height))
        for (int64_t r = 0; r < rows; ++r) {
            const auto row = static_cast<uint64_t>(r);
            const uint32_t* winners = cover.winners.data() + row * cover.width;
            float* p = image.row(row);
            for (uint64_t x = 0; x < cover.width; ++x)
                if (winners[x] == 0)
                    for (uint64_t c = 0; c < n && c < 3; ++c) p[x * n + c] = kUnsetColor[c];
        }
    }
}

void buildIncidence(DelightingContext& ctx)
{
    EngineCache& cache = ctx.cache();
    if (cache.incidenceBuilt) return;
    const Mesh& mesh = *ctx.mesh;
    const uint64_t vertices = mesh.vertices.size();
    std::vector<uint64_t> offsets(vertices + 1, 0);
    for (const MeshFace& face : mesh.faces)
        for (int k = 0; k < 3; ++k)
            if (face[k] < vertices) ++offsets[face[k] + 1];
    for (uint64_t v = 0; v < vertices; ++v) offsets[v + 1] += offsets[v];
    std::vector<uint32_t> faces(offsets[vertices]);
    std::vector<uint64_t> fill(offsets.begin(), offsets.end() - 1);
    for (uint64_t f = 0; f < mesh.faces.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = mesh.faces[f][k];
            if (v < vertices) faces[fill[v]++] = static_cast<uint32_t>(f);
        }
    cache.incidentOffsets = std::move(offsets);
    cache.incidentFaces = std::move(faces);
    cache.incidenceBuilt = true;
}

} // namespace omb::detail
