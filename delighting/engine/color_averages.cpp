#include "delighting/engine/color_averages.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "delighting/engine/texel_passes.h"
#include "delighting/engine/texel_raster.h"

namespace omb {
namespace {

float distance(const vector3<float>& a, const vector3<float>& b)
{
    const vector3<float> d = a - b;
    const float sum = d.x * d.x + d.y * d.y + d.z * d.z;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

vector3<float> faceAverageOf(const Mesh& mesh, uint64_t face, const typed_image<float>& image)
{
    FaceColorSum sum(&image);
    detail::rasterizeFace(mesh, face, image.width(), image.height(),
                          [&](int32_t x, int32_t y, uint32_t) { sum.add(x, y); });
    if (sum.count == 0) return kUnsetColor;
    const auto n = static_cast<double>(sum.count);
    return {static_cast<float>(sum.sums[0] / n), static_cast<float>(sum.sums[1] / n),
            static_cast<float>(sum.sums[2] / n)};
}

} // namespace

vector3<float> faceAverageColor(DelightingContext& ctx, uint64_t face, const PageImages& pages)
{
    const std::vector<uint8_t>& usable = detail::usableFaces(ctx);
    if (face >= usable.size() || !usable[face]) return kUnsetColor;
    const auto it = pages.find(detail::facePage(*ctx.mesh, face));
    if (it == pages.end()) return kUnsetColor;
    return faceAverageOf(*ctx.mesh, face, it->second);
}

std::vector<vector3<float>> faceAverageColors(DelightingContext& ctx, const PageImages& pages,
                                              StageProgress* stage)
{
    std::vector<vector3<float>> averages(detail::textureFaceCount(ctx), kUnsetColor);
    const Mesh& mesh = *ctx.mesh;
    detail::forEachFace(ctx, pages, stage, [&](uint64_t f, int) {
        averages[f] = faceAverageOf(mesh, f, pages.find(detail::facePage(mesh, f))->second);
    });
    return averages;
}

float delightLuminance(const vector3<float>& c)
{
    return static_cast<float>(0.21 * static_cast<double>(c.x) + 0.72 * static_cast<double>(c.y) +
                              0.07 * static_cast<double>(c.z));
}

vector3<float> weightedDominantColor(const std::vector<vector3<float>>& averages, float target)
{
    // Sums over fixed blocks of faces, added up in block order: the same
    // result on any number of threads.
    constexpr uint64_t kBlock = 4096;
    const uint64_t count = averages.size();
    const uint64_t blocks = (count + kBlock - 1) / kBlock;
    std::vector<std::array<double, 4>> partial(blocks);
    parallelFor(0, static_cast<int64_t>(blocks), [&](int64_t b) {
        std::array<double, 4> acc{0.0, 0.0, 0.0, 0.0};
        const uint64_t end = std::min(count, static_cast<uint64_t>(b + 1) * kBlock);
        for (uint64_t i = static_cast<uint64_t>(b) * kBlock; i < end; ++i) {
            const vector3<float>& c = averages[i];
            if (isUnsetColor(c)) continue;
            const double off = std::fabs(static_cast<double>(delightLuminance(c)) - static_cast<double>(target));
            const auto weight = static_cast<float>(std::pow(1.0 - off, 4.0));
            for (int k = 0; k < 3; ++k) acc[k] += static_cast<double>(weight) * static_cast<double>(c[k]);
            acc[3] += weight;
        }
        partial[static_cast<size_t>(b)] = acc;
    }, threadParallelism() && detail::worthTeam(count));
    double colour[3] = {0.0, 0.0, 0.0};
    double sum = 0.0;
    for (const std::array<double, 4>& acc : partial) {
        for (int k = 0; k < 3; ++k) colour[k] += acc[k];
        sum += acc[3];
    }
    if (sum > 0.0)
        for (double& v : colour) v /= sum;
    return {static_cast<float>(colour[0]), static_cast<float>(colour[1]), static_cast<float>(colour[2])};
}

vector3<float> dominantColorOfAverages(DelightingContext& ctx, const std::vector<vector3<float>>& averages,
                                       float target)
{
    StageProgress stage(detail::textureFaceCount(ctx), "Obtaining dominant color", ctx.stage_weight,
                        &ctx.progress_done, ctx.progress);
    const vector3<float> colour = weightedDominantColor(averages, target);
    stage.stepTo(stage.steps());
    return colour;
}

vector3<float> dominantColor(DelightingContext& ctx, const PageImages& pages, float target)
{
    StageProgress stage(detail::textureFaceCount(ctx), "Obtaining dominant color", ctx.stage_weight,
                        &ctx.progress_done, ctx.progress);
    return weightedDominantColor(faceAverageColors(ctx, pages, &stage), target);
}

void FaceSet::clear()
{
    faces.clear();
    if (++mark == 0) {
        std::fill(stamp.begin(), stamp.end(), 0u);
        mark = 1;
    }
}

void collectFacesWithinRadius(float radius, const vector3<float>& centre, uint32_t q, FaceSet& set,
                              const FaceNeighbourhood& tables, int depth)
{
    if (depth > 50) return;
    const std::vector<uint64_t>& offsets = *tables.incidentOffsets;
    const std::vector<uint32_t>& incident = *tables.incidentFaces;
    for (uint64_t i = offsets[q]; i < offsets[q + 1]; ++i) {
        const uint32_t f = incident[i];
        if (set.contains(f) || !(distance(centre, (*tables.centroids)[f]) < radius)) continue;
        set.insert(f);
        const MeshFace& face = tables.mesh->faces[f];
        for (int k = 0; k < 3; ++k)
            if (face[k] != q) collectFacesWithinRadius(radius, centre, face[k], set, tables, depth + 1);
    }
}

std::vector<vector3<float>> fillAverageVertexColorsOfAverages(DelightingContext& ctx,
                                                              const std::vector<vector3<float>>& averages,
                                                              float radiusFactor)
{
    const Mesh& mesh = *ctx.mesh;
    const uint64_t vertexCount = mesh.vertices.size();
    StageProgress stage(vertexCount, "Filling average vertex colors", ctx.stage_weight, &ctx.progress_done,
                        ctx.progress);
    detail::buildIncidence(ctx);
    const detail::EngineCache& cache = ctx.cache();
    const uint64_t faceCount = mesh.faces.size();

    // Centroids and normals of the faces, computed once for all vertices.
    std::vector<vector3<float>> centroids(faceCount), faceNormals(faceCount);
    const auto nf = static_cast<int64_t>(faceCount);
#pragma omp parallel for schedule(static) if (threadParallelism() && detail::worthTeam(faceCount))
    for (int64_t i = 0; i < nf; ++i) {
        const MeshFace& face = mesh.faces[static_cast<size_t>(i)];
        if (face[0] >= vertexCount || face[1] >= vertexCount || face[2] >= vertexCount) continue;
        const vector3<float> a = mesh.vertices[face[0]].position(), b = mesh.vertices[face[1]].position(),
                             c = mesh.vertices[face[2]].position();
        centroids[i] = {(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
        vector3<float> n = ctx.vertex_normals[face[0]] + ctx.vertex_normals[face[1]] + ctx.vertex_normals[face[2]];
        const double length = std::sqrt(static_cast<double>(n.x * n.x + n.y * n.y + n.z * n.z));
        faceNormals[i] = length < 1e-20 ? vector3<float>{0.0f, 0.0f, 0.0f} : n * static_cast<float>(1.0 / length);
    }

    std::vector<vector3<float>> colours(vertexCount, kUnsetColor);
    const int threads = detail::maxThreads();
    std::vector<FaceSet> sets(static_cast<size_t>(threads));
    const FaceNeighbourhood tables{&mesh, &cache.incidentOffsets, &cache.incidentFaces, &centroids};
    constexpr int64_t kBlock = 1024;
    const auto nv = static_cast<int64_t>(vertexCount);
    detail::parallelBlocks((nv + kBlock - 1) / kBlock, &stage, [&](int64_t b, int thread) {
        FaceSet& set = sets[static_cast<size_t>(thread)];
        if (set.stamp.size() != faceCount) set = FaceSet(faceCount);
        const int64_t end = std::min(nv, (b + 1) * kBlock);
        for (int64_t iv = b * kBlock; iv < end; ++iv) {
            const auto v = static_cast<uint32_t>(iv);
            const vector3<float> centre = mesh.vertices[v].position();
            float reach = 0.0f;
            for (uint64_t i = cache.incidentOffsets[v]; i < cache.incidentOffsets[v + 1]; ++i) {
                const MeshFace& face = mesh.faces[cache.incidentFaces[i]];
                for (int k = 0; k < 3; ++k)
                    reach = std::max(reach, distance(centre, mesh.vertices[face[k]].position()));
            }
            set.clear();
            collectFacesWithinRadius(radiusFactor * reach, centre, v, set, tables, 0);
            // The faces in index order, as an ordered set gives them.
            std::sort(set.faces.begin(), set.faces.end());
            const vector3<float>& normal = ctx.vertex_normals[v];
            vector3<float> colour{0.0f, 0.0f, 0.0f};
            float sum = 0.0f;
            for (const uint32_t f : set.faces) {
                if (f >= averages.size() || isUnsetColor(averages[f])) continue;
                const float weight = std::clamp(faceNormals[f].dot(normal), 0.0f, 1.0f);
                colour = colour + averages[f] * weight;
                sum += weight;
            }
            colours[v] = sum > 0.0f ? colour / sum : kUnsetColor;
        }
    }, detail::worthTeam(vertexCount));
    return colours;
}

std::vector<vector3<float>> fillAverageVertexColors(DelightingContext& ctx, const PageImages& pages,
                                                    float radiusFactor)
{
    return fillAverageVertexColorsOfAverages(ctx, faceAverageColors(ctx, pages, nullptr), radiusFactor);
}

} // namespace omb
