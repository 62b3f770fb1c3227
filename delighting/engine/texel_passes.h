#pragma once
// The parallel machinery behind the engine's passes (internal to the engine).
//
// Every pass over faces or texels runs on the thread team and gives the same
// result with any number of threads:
// - passes whose texels keep the value of the last face drawn over them go
//   through the page coverage: for every texel, the index of the last face
//   (in mesh order) that covers it, found by drawing all faces in parallel
//   and keeping the largest index per texel; the texel work then runs once
//   per covered texel, rows shared among threads;
// - passes that gather per face (face averages, the latlong sums) draw faces
//   in parallel and keep per-face or per-thread results that are merged in a
//   fixed order or exactly.
// Progress is reported, and cancellation checked, by the thread that started
// the pass, between blocks of work.

#include <omp.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/parallelism.h"
#include "delighting/engine/delighting_context.h"
#include "delighting/engine/texel_raster.h"
#include "document/mesh/mesh.h"

namespace omb::detail {

// An allocator whose elements start uninitialised (resize does not write
// them), so that large buffers are first written by the thread team.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The last face covering each texel of one page, stored as face index + 1
// (0: no face), in image rows (row H - 1 - y holds raster row y).
struct PageCoverage {
    uint64_t width = 0;
    uint64_t height = 0;
    std::vector<uint32_t, UninitialisedAllocator<uint32_t>> winners;

    uint32_t at(uint64_t x, uint64_t imageRow) const { return winners[imageRow * width + x]; }
};

struct EngineCache {
    // One byte per texture face: 1 when the face and its texture face exist
    // and every index they hold is in range (the only faces the passes draw).
    std::vector<uint8_t> faceUsable;
    // Coverage per page, for pages of the sizes it was built for.
    std::map<uint64_t, PageCoverage> coverage;
    // Faces around each vertex in increasing face order (a face using a
    // vertex twice appears twice): incident[offsets[v] .. offsets[v + 1]).
    std::vector<uint64_t> incidentOffsets;
    std::vector<uint32_t> incidentFaces;
    bool incidenceBuilt = false;
};

// Number of texture faces of the context's mesh (the steps of face stages).
uint64_t textureFaceCount(const DelightingContext& ctx);
const std::vector<uint8_t>& usableFaces(DelightingContext& ctx);

// The page a texture face draws to (its page index as an unsigned value).
inline uint64_t facePage(const Mesh& mesh, uint64_t face)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(mesh.texFaces[face].page));
}

// Raster corners of a usable face on a page of width x height.
inline void faceRasterPoints(const Mesh& mesh, uint64_t face, uint64_t width, uint64_t height,
                             vector2<double> (&points)[3])
{
    const MeshTexFace& t = mesh.texFaces[face];
    for (int k = 0; k < 3; ++k) {
        const vector2<float>& uv = mesh.texCoords[t[k]];
        points[k] = rasterPoint(uv.x, uv.y, width, height);
    }
}

// Corners and corner normals of a usable face.
inline void setupTexelFace(const DelightingContext& ctx, uint64_t face, uint64_t width, uint64_t height,
                           TexelFace& out)
{
    vector2<double> points[3];
    faceRasterPoints(*ctx.mesh, face, width, height, points);
    const MeshFace& f = ctx.mesh->faces[face];
    for (int k = 0; k < 3; ++k) {
        out.corners[k] = truncatedCorner(points[k]);
        out.corner_normals[k] = ctx.vertex_normals[f[k]];
    }
}

// The coverage of every page of pages that a usable face draws to (built on
// first use, rebuilt when the page sizes differ from the cached ones).
const std::map<uint64_t, PageCoverage>& pageCoverage(DelightingContext& ctx, const PageImages& pages);

// The pages of pages that at least one usable face draws to.
std::vector<uint64_t> referencedPages(DelightingContext& ctx, const PageImages& pages);

// Incident-face lists of the mesh (built on first use).
void buildIncidence(DelightingContext& ctx);

// Runs body(block, thread) for every block in [0, blocks) on the thread team
// (one thread when the parallelism switch is off, or when the work is too
// small to be worth waking a team); thread is the index of the
// running thread in [0, maxThreads()). After each block the starting thread
// reports blocksDone / blocks of the stage's steps (when stage is set); the
// first exception ends the work and is rethrown.
// Work smaller than this (texels, faces or vertices) runs on the calling
// thread: waking a team costs more than it saves on small pages, and much
// more on a loaded machine.
uint64_t teamThreshold();
inline bool worthTeam(uint64_t items) { return items >= teamThreshold(); }

// Lowers the threshold to 1 (and the team to `threads` threads) while it
// lives, so that tests of the parallel passes can use small models.
class SmallWorkTeamScope {
public:
    explicit SmallWorkTeamScope(int threads = 4);
    ~SmallWorkTeamScope();
    SmallWorkTeamScope(const SmallWorkTeamScope&) = delete;
    SmallWorkTeamScope& operator=(const SmallWorkTeamScope&) = delete;

private:
    uint64_t previous_;
    int previousThreads_;
};

inline int maxThreads() { return threadParallelism() ? omp_get_max_threads() : 1; }

template <class Body>
void parallelBlocks(int64_t blocks, StageProgress* stage, Body&& body, bool worthTeam = true)
{
    ExceptionSlot slot;
    std::atomic<int64_t> done{0};
    const bool team = worthTeam && threadParallelism() && blocks > 1;
#pragma omp parallel if (team)
    {
        const int thread = omp_get_thread_num();
#pragma omp for schedule(dynamic, 1)
        for (int64_t b = 0; b < blocks; ++b) {
            if (slot.failed.load(std::memory_order_relaxed)) continue;
            try {
                body(b, thread);
                const int64_t d = done.fetch_add(1, std::memory_order_relaxed) + 1;
                if (thread == 0 && stage)
                    stage->stepTo(static_cast<uint64_t>(static_cast<double>(stage->steps()) * double(d) / double(blocks)));
            } catch (...) {
                slot.capture(std::current_exception());
            }
        }
    }
    slot.rethrowIfSet();
    if (stage) stage->stepTo(stage->steps());
}

// Calls fn(face, thread) for every usable face drawing to a page of pages,
// faces shared among threads in blocks; reports the stage by faces.
template <class Fn>
void forEachFace(DelightingContext& ctx, const PageImages& pages, StageProgress* stage, Fn&& fn)
{
    const std::vector<uint8_t>& usable = usableFaces(ctx);
    const Mesh& mesh = *ctx.mesh;
    const auto faces = static_cast<int64_t>(usable.size());
    constexpr int64_t kBlock = 2048;
    const int64_t blocks = (faces + kBlock - 1) / kBlock;
    parallelBlocks(blocks, stage, [&](int64_t b, int thread) {
        const int64_t end = std::min(faces, (b + 1) * kBlock);
        for (int64_t f = b * kBlock; f < end; ++f) {
            if (!usable[static_cast<size_t>(f)]) continue;
            if (pages.find(facePage(mesh, static_cast<uint64_t>(f))) == pages.end()) continue;
            fn(static_cast<uint64_t>(f), thread);
        }
    }, worthTeam(static_cast<uint64_t>(faces)));
}

// Visits every covered texel of every page of pages with the last face
// covering it and that face's corners and corner normals set up; rows shared
// among threads, reported to the stage by rows done. For each block of rows
// of one page, perPage(page) makes the texel function
// texel(x, y, imageRow, face, texelFace), so that page look-ups happen once
// per block.
template <class PerPage>
void forEachCoveredTexel(DelightingContext& ctx, const PageImages& pages, StageProgress* stage, PerPage&& perPage)
{
    const std::map<uint64_t, PageCoverage>& coverage = pageCoverage(ctx, pages);
    struct Block {
        uint64_t page;
        const PageCoverage* cover;
        uint64_t rowBegin, rowEnd;
    };
    std::vector<Block> blocks;
    constexpr uint64_t kRows = 8;
    uint64_t texels = 0;
    for (const auto& [page, cover] : coverage) {
        if (pages.find(page) == pages.end()) continue;
        texels += cover.width * cover.height;
        for (uint64_t r = 0; r < cover.height; r += kRows)
            blocks.push_back({page, &cover, r, std::min(cover.height, r + kRows)});
    }
    parallelBlocks(static_cast<int64_t>(blocks.size()), stage, [&](int64_t b, int) {
        const Block& block = blocks[static_cast<size_t>(b)];
        const PageCoverage& cover = *block.cover;
        auto texel = perPage(block.page);
        TexelFace face{};
        uint32_t current = 0;
        for (uint64_t row = block.rowBegin; row < block.rowEnd; ++row) {
            const uint32_t* winners = cover.winners.data() + row * cover.width;
            const auto y = static_cast<int32_t>(cover.height - 1 - row);
            for (uint64_t x = 0; x < cover.width; ++x) {
                const uint32_t w = winners[x];
                if (w == 0) continue;
                if (w != current) {
                    setupTexelFace(ctx, w - 1, cover.width, cover.height, face);
                    current = w;
                }
                texel(static_cast<int32_t>(x), y, row, static_cast<uint64_t>(w - 1), face);
            }
        }
    }, worthTeam(texels));
}

// Sets every texel of the pages of map that no face covers to the unset
// colour (pages without coverage are left alone).
void resetUncoveredTexels(DelightingContext& ctx, PageImages& map, const PageImages& geometry);

// Calls fn(rowBegin, rowEnd) over blocks of the rows [0, height) of an image
// of the given width, blocks
// shared among threads; reports the stage by the share of blocks done.
template <class Fn>
void forEachRowBlock(uint64_t height, uint64_t width, StageProgress* stage, Fn&& fn)
{
    constexpr uint64_t kRows = 8;
    const auto blocks = static_cast<int64_t>((height + kRows - 1) / kRows);
    parallelBlocks(blocks, stage, [&](int64_t b, int) {
        const uint64_t begin = static_cast<uint64_t>(b) * kRows;
        fn(begin, std::min(height, begin + kRows));
    }, worthTeam(width * height));
}

// Where an image holds its red, green and blue samples: read(t, k) is
// component k of the texel starting at t, 0 for a role the image lacks.
struct RgbRoles {
    explicit RgbRoles(const any_image& image)
    {
        const ChannelRole roles[3] = {ChannelRed, ChannelGreen, ChannelBlue};
        for (int k = 0; k < 3; ++k) index[k] = image.hasRole(roles[k]) ? image.role(roles[k]) : -1;
    }
    float read(const float* t, int k) const { return index[k] >= 0 ? t[index[k]] : 0.0f; }
    int64_t index[3];
};

} // namespace omb::detail
