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

#include <algorithm>
#include <atomic>
#include <cmath>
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

// How a face reaches a texel, kept beside the face in the page coverage:
// bits 0 and 1 pick the copy of the face one tile over (bit 0: one page width
// to the left, bit 1: one page height down), bit 2 marks the texel holding
// the centre of a face that covers no texel centre itself.
inline constexpr uint32_t kTileCopyLeft = 1;
inline constexpr uint32_t kTileCopyDown = 2;
inline constexpr uint32_t kCentreTexel = 4;
inline constexpr uint32_t kPlacementBits = 3;
// Faces beyond this count do not fit the coverage's cells.
inline constexpr uint64_t kMaxCoverageFaces = (uint64_t(1) << (32 - kPlacementBits)) - 1;

// The last face covering each texel of one page and how it reaches the
// texel, stored as (face index + 1) << kPlacementBits | placement (0: no
// face), in image rows (row H - 1 - y holds raster row y).
struct PageCoverage {
    uint64_t width = 0;
    uint64_t height = 0;
    // Texels some face reaches.
    uint64_t covered = 0;
    std::vector<uint32_t, UninitialisedAllocator<uint32_t>> winners;

    uint32_t at(uint64_t x, uint64_t imageRow) const { return winners[imageRow * width + x]; }
};

inline uint32_t coverageCell(uint64_t face, uint32_t placement)
{
    return static_cast<uint32_t>((face + 1) << kPlacementBits) | placement;
}
inline uint64_t cellFace(uint32_t cell) { return (cell >> kPlacementBits) - 1; }
inline uint32_t cellPlacement(uint32_t cell) { return cell & ((1u << kPlacementBits) - 1); }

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

// Raster corners of a usable face on a page of width x height, placed as
// the page repeats: the texture coordinates less the whole-tile offset of
// their smallest u and smallest v (exact in float), then moved by the tile
// copy of `placement`. A face with a non-finite coordinate gets non-finite
// corners (the rasteriser visits nothing).
inline void faceRasterPoints(const Mesh& mesh, uint64_t face, uint64_t width, uint64_t height, uint32_t placement,
                             vector2<double> (&points)[3])
{
    const MeshTexFace& t = mesh.texFaces[face];
    const vector2<float>& a = mesh.texCoords[t[0]];
    const vector2<float>& b = mesh.texCoords[t[1]];
    const vector2<float>& c = mesh.texCoords[t[2]];
    const float tileU = std::floor(std::min(a.x, std::min(b.x, c.x)));
    const float tileV = std::floor(std::min(a.y, std::min(b.y, c.y)));
    const double dx = (placement & kTileCopyLeft) ? static_cast<double>(width) : 0.0;
    const double dy = (placement & kTileCopyDown) ? static_cast<double>(height) : 0.0;
    const vector2<float>* uv[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k) {
        const vector2<double> p = rasterPoint(uv[k]->x - tileU, uv[k]->y - tileV, width, height);
        points[k] = {p.x - dx, p.y - dy};
    }
}

// Calls fn(x, y, placement) for every texel of a page of width x height that
// a usable face reaches: the texel centres inside the placed face
// (rasterizeTriangle's rules), inside its copy one tile to the left and/or
// down where the face reaches past the page's right or top edge, and, for a
// face of non-zero area that holds no texel centre (smaller than a texel),
// the texel holding its centre. Returns the number of calls.
template <class Fn>
uint64_t rasterizeFace(const Mesh& mesh, uint64_t face, uint64_t width, uint64_t height, Fn&& fn)
{
    vector2<double> base[3];
    faceRasterPoints(mesh, face, width, height, 0, base);
    const double right = std::max(base[0].x, std::max(base[1].x, base[2].x));
    const double top = std::max(base[0].y, std::max(base[1].y, base[2].y));
    const auto w = static_cast<int64_t>(width), h = static_cast<int64_t>(height);
    uint64_t visits = 0;
    for (uint32_t copy = 0; copy < 4; ++copy) {
        if ((copy & kTileCopyLeft) && !(right > static_cast<double>(width) - 1.0)) continue;
        if ((copy & kTileCopyDown) && !(top > static_cast<double>(height) - 1.0)) continue;
        vector2<double> p[3] = {base[0], base[1], base[2]};
        for (vector2<double>& q : p) {
            if (copy & kTileCopyLeft) q.x -= static_cast<double>(width);
            if (copy & kTileCopyDown) q.y -= static_cast<double>(height);
        }
        rasterizeTriangle(p[0], p[1], p[2], 0, 0, w, h, [&](int32_t x, int32_t y) {
            ++visits;
            fn(x, y, copy);
        });
    }
    if (visits) return visits;
    const vector2<double>&a = base[0], &b = base[1], &c = base[2];
    const double area2 = (c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x);
    if (!(area2 != 0.0) || !std::isfinite(area2)) return 0;
    // The texel whose centre is nearest the face's centre, wrapped onto the page.
    double cx = std::floor((a.x + b.x + c.x) / 3.0 + 0.5), cy = std::floor((a.y + b.y + c.y) / 3.0 + 0.5);
    uint32_t placement = kCentreTexel;
    if (cx >= static_cast<double>(width)) {
        cx -= static_cast<double>(width);
        placement |= kTileCopyLeft;
    }
    if (cy >= static_cast<double>(height)) {
        cy -= static_cast<double>(height);
        placement |= kTileCopyDown;
    }
    if (!(cx >= 0.0 && cx < static_cast<double>(width) && cy >= 0.0 && cy < static_cast<double>(height))) return 0;
    fn(static_cast<int32_t>(cx), static_cast<int32_t>(cy), placement);
    return 1;
}

// Corners and corner normals of a usable face reaching a texel with
// `placement`; the centre texel of a face smaller than a texel takes the
// face's centre (equal corners: every barycentric weight 1/3).
inline void setupTexelFace(const DelightingContext& ctx, uint64_t face, uint64_t width, uint64_t height,
                           uint32_t placement, TexelFace& out)
{
    vector2<double> points[3];
    faceRasterPoints(*ctx.mesh, face, width, height, placement & (kTileCopyLeft | kTileCopyDown), points);
    const MeshFace& f = ctx.mesh->faces[face];
    for (int k = 0; k < 3; ++k) {
        out.corners[k] = cornerTexel((placement & kCentreTexel) ? points[0] : points[k]);
        out.corner_normals[k] = ctx.vertex_normals[f[k]];
    }
}

// The coverage of every page of pages that a usable face draws to (built on
// first use, rebuilt when the page sizes differ from the cached ones).
const std::map<uint64_t, PageCoverage>& pageCoverage(DelightingContext& ctx, const PageImages& pages);

// The pages of pages on which at least one texel is reached by a face.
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
        if (cover.covered == 0 || pages.find(page) == pages.end()) continue;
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
                    setupTexelFace(ctx, cellFace(w), cover.width, cover.height, cellPlacement(w), face);
                    current = w;
                }
                texel(static_cast<int32_t>(x), y, row, cellFace(w), face);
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
