// Rendering pages of a model: the shown faces clustered in space, cut into
// pages of facesPerRenderingPage faces, regrouped inside each page by texture
// page and selection, and the vertices numbered per page.

#include <algorithm>
#include <cmath>
#include <map>

#include "apps/render/assets/median_selection.h"
#include "apps/render/assets/model_renderer.h"
#include "base/failure.h"
#include "base/parallelism.h"
#include "document/mesh/mesh.h"

namespace omb {

namespace {

// One bit per face from the filter's ranges, clipped to the face count;
// reading stops at the first range that begins at or beyond it. Returns the
// summed clipped range lengths.
uint64_t filterMask(const ModelRenderer::FaceSet& filter, uint64_t count, std::vector<bool>& mask)
{
    mask.assign(count, false);
    uint64_t expected = 0;
    bool reading = true;
    for (const auto& r : filter.ranges()) {
        expected += std::min<uint64_t>(r.second, count) - std::min<uint64_t>(r.first, count);
        if (!reading || r.first >= count) {
            reading = false;
            continue;
        }
        for (uint64_t f = r.first; f < std::min<uint64_t>(r.second, count); ++f) mask[f] = true;
    }
    return expected;
}

// Splits g: faces whose first vertex lies above the sample median on the
// axis of largest spread move, in order, to the new group.
void splitGroup(const Mesh& mesh, std::vector<uint32_t>& g, std::vector<uint32_t>& out)
{
    if (g.empty()) return;
    constexpr int kSamples = 1001;
    std::vector<float> coords[3];
    for (auto& c : coords) c.resize(kSamples);
    uint64_t state = 1;
    const uint32_t vertexCount = uint32_t(mesh.vertices.size());
    for (int s = 0; s < kSamples; ++s) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const uint32_t face = g[state % g.size()];
        uint32_t v = mesh.faces[face][0];
        if (v >= vertexCount) v = 0;
        const MeshVertex& p = mesh.vertices[v];
        coords[0][s] = p.x;
        coords[1][s] = p.y;
        coords[2][s] = p.z;
    }
    int axis = 0;
    float best = -1, median = 0;
    for (int a = 0; a < 3; ++a) {
        std::vector<float> scratch = coords[a];
        const float m = medianOfFloats(scratch.data(), kSamples);
        float spread = 0;
        for (float c : coords[a]) spread += std::abs(c - m);
        if (a == 0 || spread > best) {
            best = spread;
            axis = a;
            median = m;
        }
    }
    out.reserve(size_t(double(g.size()) * 1.1 * 0.5));
    size_t kept = 0;
    for (uint32_t face : g) {
        uint32_t v = mesh.faces[face][0];
        if (v >= vertexCount) v = 0;
        const MeshVertex& p = mesh.vertices[v];
        const float c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
        if (c > median) out.push_back(face);
        else g[kept++] = face;
    }
    g.resize(kept);
    g.shrink_to_fit();
}

} // namespace

uint32_t ModelRenderer::RenderingPages::localIndex(uint32_t vertex, uint32_t page) const
{
    const RenderingPageVertex& s = vertexSlots[vertex];
    if (s.page == -2) {
        auto it = sharedVertexSlots.find(vertex);
        if (it == sharedVertexSlots.end()) return 0;
        for (const auto& e : it->second)
            if (e.page == int(page)) return uint32_t(e.localIndex);
        return 0;
    }
    return s.page == int(page) ? uint32_t(s.localIndex) : 0;
}

void ModelRenderer::RenderingPages::pagesOfVertex(uint32_t vertex, std::vector<RenderingPageVertex>& out) const
{
    const RenderingPageVertex& s = vertexSlots[vertex];
    out.clear();
    if (s.page == -2) {
        auto it = sharedVertexSlots.find(vertex);
        if (it != sharedVertexSlots.end()) out = it->second;
    } else if (s.page != -1) {
        out.push_back(s);
    }
}

uint64_t ModelRenderer::filteredFaceCount(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<const FaceSet>& filter)
{
    if (!mesh) return 0;
    if (!filter) return mesh->faces.size();
    std::vector<bool> mask;
    return filterMask(*filter, mesh->faces.size(), mask);
}

void ModelRenderer::clusterFaces(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<const FaceSet>& filter,
                                 std::vector<uint32_t>& faceOrder, uint64_t largestGroup)
{
    const uint64_t count = mesh->faces.size();
    largestGroup = std::max<uint64_t>(largestGroup, 1);
    std::vector<bool> mask;
    uint64_t expected = count;
    if (filter) expected = filterMask(*filter, count, mask);
    std::vector<std::vector<uint32_t>> groups(1);
    for (uint64_t f = 0; f < count; ++f)
        if (mask.empty() || mask[f]) groups[0].push_back(uint32_t(f));
    if (groups[0].size() != expected) throwAssertion(std::string("Filtered faces mismatch"), 1213);
    int passes = 0;
    if (expected > largestGroup) passes = int(std::log2(double(expected / largestGroup))) + 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int64_t n = int64_t(groups.size());
        groups.resize(size_t(2 * n));
        ExceptionSlot slot;
#pragma omp parallel for schedule(static) if (threadParallelism())
        for (int64_t a = 0; a < n; ++a) {
            if (slot.failed) continue;
            try {
                splitGroup(*mesh, groups[size_t(a)], groups[size_t(a + n)]);
            } catch (...) {
                slot.capture(std::current_exception());
            }
        }
        slot.rethrowIfSet();
    }
    faceOrder.clear();
    faceOrder.reserve(expected);
    for (const auto& g : groups) faceOrder.insert(faceOrder.end(), g.begin(), g.end());
    faceOrder.resize(expected);
}

void ModelRenderer::groupRenderingPageFaces(size_t faceCount, const std::vector<bool>& selectionMask,
                                            const std::vector<int32_t>& texturePages)
{
    const auto& order = renderingPages_.faceOrder;
    renderingPageFaceOrder_.resize(order.size());
    const uint64_t F = facesPerRenderingPage_;
    size_t b = 0;
    for (size_t k = 0; k < renderingPages_.pageVertexCounts.size(); ++k) {
        std::map<std::pair<int32_t, int>, std::vector<uint32_t>> groups;
        for (uint64_t l = k * F; l < (k + 1) * F && l < order.size(); ++l) {
            const uint32_t f = order[l];
            const int flag = !selectionMask.empty() && f < faceCount && f < selectionMask.size() && selectionMask[f];
            const int32_t t = texturePages.empty() ? 0 : texturePages[f];
            if (flag) ++selectedFaceCount_;
            groups[{t, flag}].push_back(f);
        }
        for (const auto& [key, faces] : groups) {
            std::copy(faces.begin(), faces.end(), renderingPageFaceOrder_.begin() + std::ptrdiff_t(b));
            b += faces.size();
        }
    }
    if (b != order.size()) throwAssertion(std::string("Invalid rendering pages sum"), 1149);
}

void ModelRenderer::buildRenderingPages(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<const FaceSet>& filter)
{
    if (!mesh) return;
    renderingPages_ = RenderingPages();
    // The page size divides and clusters by an eighth of it; the budget
    // clamp of the renderer keeps it far above 8, this keeps it sane for
    // any caller.
    const uint64_t F = std::max<uint64_t>(facesPerRenderingPage_, 8);
    facesPerRenderingPage_ = F;
    clusterFaces(mesh, filter, renderingPages_.faceOrder, F / 8);
    const auto& order = renderingPages_.faceOrder;
    const uint64_t N = order.size();
    const uint32_t V = uint32_t(mesh->vertices.size());
    renderingPages_.vertexSlots.assign(V, RenderingPageVertex{-1, -1});
    renderingPages_.pageVertexCounts.assign(N > 0 ? (N - 1) / F + 1 : 0, 0);
    auto& slots = renderingPages_.vertexSlots;
    auto& counts = renderingPages_.pageVertexCounts;
    for (uint64_t j = 0; j < N; ++j) {
        const uint64_t k = j / F;
        if (k >= 65534) throwAssertion(std::string("collection index overflow"), 1314);
        const int16_t page = int16_t(k);
        for (int c = 0; c < 3; ++c) {
            uint32_t v = mesh->faces[order[j]][c];
            if (v >= V) v = 0;
            if (V == 0) break;
            RenderingPageVertex& s = slots[v];
            if (s.page == -1) {
                s = {page, int32_t(counts[k]++)};
            } else if (s.page != page) {
                auto& list = renderingPages_.sharedVertexSlots[v];
                if (std::any_of(list.begin(), list.end(), [&](const RenderingPageVertex& e) { return e.page == page; }))
                    continue;
                if (s.page != -2) {
                    list.push_back(s);
                    s.page = -2;
                }
                list.push_back({page, int32_t(counts[k]++)});
            }
        }
    }
}

} // namespace omb
