// Vertex and index buffers of a model: coloured and shaded geometry (one
// record per page copy of a vertex, area-weighted normals), textured
// geometry (seam vertices duplicated per page) and the draw ranges.

#include <algorithm>
#include <cmath>
#include <map>

#include "apps/render/assets/model_renderer.h"
#include "apps/render/vertex_records.h"
#include "base/failure.h"
#include "base/geom/oriented_box.h"
#include "base/parallelism.h"
#include "document/mesh/mesh.h"
#include "document/mesh/mesh_model.h"

namespace omb {

namespace {

// HSL ramp from blue (0) to red (1) at saturation 0.7166..., lightness
// level / 240, components scaled by 256 and limited to 255.
vector3<uint8_t> valueToRainbowColor(double value, int level)
{
    value = std::clamp(value, 0.0, 1.0);
    const double h = (1 - value) * 2.0 / 3.0, s = 0.7166666666666667, l = level / 240.0;
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    auto hue = [&](double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    auto byte = [](double c) { return uint8_t(std::min(c * 256, 255.0)); };
    return {byte(hue(h + 1.0 / 3)), byte(hue(h)), byte(hue(h - 1.0 / 3))};
}

vector3<uint8_t> classPaletteColor(uint32_t index)
{
    static const uint8_t palette[19][3] = {{211, 211, 211}, {153, 153, 153}, {99, 79, 55},    {30, 77, 30},
                                           {50, 148, 37},   {104, 198, 58},  {191, 65, 35},   {239, 18, 185},
                                           {235, 235, 235}, {10, 132, 239},  {130, 196, 254}, {54, 54, 54},
                                           {255, 255, 255}, {244, 163, 77},  {254, 248, 153}, {237, 198, 41},
                                           {255, 84, 84},   {127, 83, 83},   {218, 19, 169}};
    const uint8_t* c = palette[index % 19];
    return {c[0], c[1], c[2]};
}

uint32_t clampIndex(uint32_t v, size_t count) { return v < count ? v : 0; }

} // namespace

bool ModelRenderer::buildShadedGeometry(const std::shared_ptr<MeshModel>& model, const std::shared_ptr<Mesh>& mesh,
                                        const std::vector<bool>& mask, bool lines)
{
    if (renderer_->isVertexFormatSupported(Renderer::C4F_N3F_V3F))
        return buildColoredGeometry(model, mesh, mask, Renderer::C4F_N3F_V3F, lines);
    if (renderer_->isVertexFormatSupported(Renderer::V3F_N3F_C4UB))
        return buildColoredGeometry(model, mesh, mask, Renderer::V3F_N3F_C4UB, lines);
    return false;
}

bool ModelRenderer::buildColoredGeometry(const std::shared_ptr<MeshModel>& /*model*/, const std::shared_ptr<Mesh>& mesh,
                                         const std::vector<bool>& selectionMask, int format, bool lines)
{
    if (!mesh) return false;
    const uint64_t n = renderingPages_.faceOrder.size();
    const size_t V = mesh->vertices.size();
    faceCount_ = mesh->faces.size();
    vertexCount_ = V;
    selectedFaceCount_ = 0;
    vertexFormat_ = format;
    if (n == 0 || V == 0) return false;
    std::vector<uint32_t> vertexCameras;
    if (colorMode_ == 4) {
        if (mesh->faceCameras().size() != mesh->faces.size()) return false;
        vertexCameras.assign(V, ~uint32_t(0));
        for (size_t f = 0; f < mesh->faces.size(); ++f)
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = mesh->faces[f][c];
                if (v < V) vertexCameras[v] = std::min(vertexCameras[v], mesh->faceCameras()[f]);
            }
    }
    const std::vector<vector3<uint8_t>> colors = mesh->hasVertexColors() ? mesh->colorsRGB8() : std::vector<vector3<uint8_t>>();
    groupRenderingPageFaces(mesh->faces.size(), selectionMask, {});

    const uint64_t F = facesPerRenderingPage_;
    const uint64_t P = (n - 1) / F + 1;
    for (uint64_t k = 0; k < P; ++k) {
        const uint64_t faces = std::min<uint64_t>(F, n - k * F);
        Renderer::IndexBuffer* ib = renderer_->createIndexBuffer(Renderer::UInt32, faces * (lines ? 6 : 3), nullptr);
        if (!ib) return false;
        indexBuffers_.push_back(ib);
        auto* out = static_cast<uint32_t*>(renderer_->lockIndexBuffer(ib));
        if (!out) return false;
        for (uint64_t l = k * F; l < n && l < (k + 1) * F; ++l) {
            const MeshFace& face = mesh->faces[renderingPageFaceOrder_[l]];
            uint32_t idx[3];
            for (int c = 0; c < 3; ++c) idx[c] = renderingPages_.localIndex(clampIndex(face[c], V), uint32_t(k));
            const uint64_t q = 3 * (l - k * F);
            if (lines) {
                uint32_t* o = out + 2 * q;
                o[0] = idx[0], o[1] = idx[1], o[2] = idx[1], o[3] = idx[2], o[4] = idx[2], o[5] = idx[0];
            } else {
                out[q] = idx[0], out[q + 1] = idx[1], out[q + 2] = idx[2];
            }
        }
        renderer_->unlockIndexBuffer(ib);
    }
    std::vector<unsigned char*> pages(P, nullptr);
    for (uint64_t i = 0; i < P; ++i) {
        Renderer::VertexBuffer* vb =
            renderer_->createVertexBuffer(Renderer::VertexFormat(format), renderingPages_.pageVertexCounts[i], nullptr);
        vertexBuffers_.push_back(vb);
        if (!vb) return false;
        pages[i] = static_cast<unsigned char*>(renderer_->lockVertexBuffer(vb));
        if (!pages[i]) return false;
    }
    // The altitude colouring uses the linear approximation of the model's
    // placement (exact for the matrix-only transformer).
    const matrix4x4<double>& M = modelMatrix_;
    const int mode = colorMode_;
    const double scaleMin = colorScaleMin_, scaleMax = colorScaleMax_;
    const size_t stride = Renderer::vertexSize(format);
    ExceptionSlot slot;
#pragma omp parallel if (threadParallelism())
    {
        std::vector<RenderingPageVertex> copies;
#pragma omp for schedule(static)
        for (int64_t vi = 0; vi < int64_t(V); ++vi) {
            if (slot.failed) continue;
            try {
                const uint32_t v = uint32_t(vi);
                renderingPages_.pagesOfVertex(v, copies);
                if (copies.empty()) continue;
                const MeshVertex& p = mesh->vertices[v];
                vector3<uint8_t> color = v < colors.size() ? colors[v] : vector3<uint8_t>{0, 0, 0};
                if (mode == 2) {
                    const double x = std::clamp(1 - (double(p.confidence) - 1) / 254, 0.0, 1.0);
                    color = valueToRainbowColor(std::pow(x, 40), 128);
                } else if (mode == 3) {
                    const double a = (M.m[8] * p.x + M.m[9] * p.y + M.m[10] * p.z + M.m[11]) /
                                     (M.m[12] * p.x + M.m[13] * p.y + M.m[14] * p.z + M.m[15]);
                    color = valueToRainbowColor((a - scaleMin) / (scaleMax - scaleMin), 128);
                } else if (mode == 4) {
                    const uint32_t c = vertexCameras[v];
                    uint32_t index = 7;
                    if (c != ~uint32_t(0)) {
                        const uint32_t r = c % 17;
                        index = r > 6 ? r + 1 : r;
                    }
                    color = classPaletteColor(index);
                }
                for (const auto& copy : copies) {
                    unsigned char* record = pages[size_t(copy.page)] + size_t(copy.localIndex) * stride;
                    if (format == Renderer::C4F_N3F_V3F) {
                        const float s = 1.0f / 255.0f;
                        *reinterpret_cast<render::VertexC4F_N3F_V3F*>(record) = {
                            color.x * s, color.y * s, color.z * s, 1.0f, 0, 0, 0, p.x, p.y, p.z};
                    } else if (format == Renderer::V3F_N3F_C4UB) {
                        *reinterpret_cast<render::VertexV3F_N3F_C4UB*>(record) = {p.x, p.y, p.z, 0, 0, 0,
                                                                                  color.z, color.y, color.x, 255};
                    } else {
                        *reinterpret_cast<render::VertexC4UB_V3F*>(record) = {color.x, color.y, color.z, 255,
                                                                              p.x, p.y, p.z};
                    }
                }
            } catch (...) {
                slot.capture(std::current_exception());
            }
        }
    }
    slot.rethrowIfSet();
    if (format == Renderer::C4F_N3F_V3F) computeNormals(*mesh, pages, stride, 16);
    else if (format == Renderer::V3F_N3F_C4UB) computeNormals(*mesh, pages, stride, 12);
    for (auto* vb : vertexBuffers_) renderer_->unlockVertexBuffer(vb);
    return true;
}

void ModelRenderer::computeNormals(const Mesh& mesh, const std::vector<unsigned char*>& pages, size_t stride,
                                   size_t normalOffset)
{
    const size_t V = mesh.vertices.size();
    auto normalAt = [&](const RenderingPageVertex& c) {
        return reinterpret_cast<float*>(pages[size_t(c.page)] + size_t(c.localIndex) * stride + normalOffset);
    };
    std::vector<RenderingPageVertex> copies;
    for (uint32_t v = 0; v < V; ++v) {
        renderingPages_.pagesOfVertex(v, copies);
        for (const auto& c : copies) std::fill(normalAt(c), normalAt(c) + 3, 0.0f);
    }
    for (uint32_t f : renderingPageFaceOrder_) {
        const MeshFace& face = mesh.faces[f];
        uint32_t idx[3];
        for (int c = 0; c < 3; ++c) idx[c] = clampIndex(face[c], V);
        const vector3<float> p0 = mesh.vertices[idx[0]].position(), p1 = mesh.vertices[idx[1]].position(),
                             p2 = mesh.vertices[idx[2]].position();
        const vector3<float> n = (p1 - p0).cross(p2 - p0);
        for (uint32_t v : idx) {
            renderingPages_.pagesOfVertex(v, copies);
            for (const auto& c : copies) {
                float* out = normalAt(c);
                out[0] += n.x, out[1] += n.y, out[2] += n.z;
            }
        }
    }
    for (size_t page = 0; page < pages.size(); ++page)
        for (uint64_t i = 0; i < renderingPages_.pageVertexCounts[page]; ++i) {
            float* out = reinterpret_cast<float*>(pages[page] + i * stride + normalOffset);
            const float sum = out[0] * out[0] + out[1] * out[1] + out[2] * out[2];
            const float length = float(std::sqrt(double(sum)));
            const float f = length < 1e-20f ? 0.0f : 1.0f / length;
            out[0] *= f, out[1] *= f, out[2] *= f;
        }
}

bool ModelRenderer::buildTexturedGeometry(const std::shared_ptr<MeshModel>& /*model*/, const std::shared_ptr<Mesh>& mesh,
                                          const std::vector<bool>& selectionMask)
{
    if (!mesh) return false;
    const uint64_t n = renderingPages_.faceOrder.size();
    const size_t V = mesh->vertices.size(), T = mesh->texCoords.size();
    faceCount_ = mesh->faces.size();
    vertexCount_ = 0;
    selectedFaceCount_ = 0;
    vertexFormat_ = Renderer::T2F_V3F;
    if (n == 0 || V == 0 || T == 0 || mesh->texFaces.size() != mesh->faces.size()) return false;
    std::vector<int32_t> texturePages(mesh->texFaces.size());
    for (size_t f = 0; f < texturePages.size(); ++f) texturePages[f] = mesh->texFaces[f].page;
    groupRenderingPageFaces(mesh->faces.size(), selectionMask, texturePages);

    std::vector<int32_t> firstTexCoord(V, -1);
    const uint64_t F = facesPerRenderingPage_;
    const uint64_t P = (n - 1) / F + 1;
    std::vector<std::map<std::pair<int32_t, int32_t>, uint32_t>> seamVertices(P);
    for (uint64_t i = 0; i < P; ++i) {
        const uint64_t faces = std::min<uint64_t>(F, n - i * F);
        Renderer::IndexBuffer* ib = renderer_->createIndexBuffer(Renderer::UInt32, 3 * faces, nullptr);
        if (!ib) return false;
        indexBuffers_.push_back(ib);
        auto* out = static_cast<uint32_t*>(renderer_->lockIndexBuffer(ib));
        if (!out) return false;
        for (uint64_t l = i * F; l < n && l < (i + 1) * F; ++l) {
            const uint32_t f = renderingPageFaceOrder_[l];
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = clampIndex(mesh->faces[f][c], V);
                const int32_t t = int32_t(clampIndex(mesh->texFaces[f][c], T));
                const uint32_t local = renderingPages_.localIndex(v, uint32_t(i));
                if (firstTexCoord[v] == -1) firstTexCoord[v] = t;
                uint32_t index = local;
                if (t != firstTexCoord[v]) {
                    auto& seams = seamVertices[i];
                    auto [it, inserted] = seams.try_emplace({int32_t(v), t}, 0);
                    if (inserted) it->second = uint32_t(renderingPages_.pageVertexCounts[i] + seams.size() - 1);
                    index = it->second;
                }
                out[3 * (l - i * F) + uint64_t(c)] = index;
            }
        }
        renderer_->unlockIndexBuffer(ib);
    }
    std::vector<render::VertexT2F_V3F*> pages(P, nullptr);
    for (uint64_t i = 0; i < P; ++i) {
        Renderer::VertexBuffer* vb = renderer_->createVertexBuffer(
            Renderer::T2F_V3F, renderingPages_.pageVertexCounts[i] + seamVertices[i].size(), nullptr);
        vertexBuffers_.push_back(vb);
        if (!vb) return false;
        pages[i] = static_cast<render::VertexT2F_V3F*>(renderer_->lockVertexBuffer(vb));
        if (!pages[i]) return false;
    }
    // Base records: each vertex writes only its own page copies.
#pragma omp parallel if (threadParallelism())
    {
        std::vector<RenderingPageVertex> copies;
#pragma omp for schedule(static)
        for (int64_t vi = 0; vi < int64_t(V); ++vi) {
            const uint32_t v = uint32_t(vi);
            renderingPages_.pagesOfVertex(v, copies);
            const vector2<float> uv = mesh->texCoords[firstTexCoord[v] < 0 ? 0 : size_t(firstTexCoord[v])];
            const MeshVertex& p = mesh->vertices[v];
            for (const auto& c : copies) pages[size_t(c.page)][c.localIndex] = {uv.x, uv.y, p.x, p.y, p.z};
        }
    }
    for (uint64_t i = 0; i < P; ++i)
        for (const auto& [key, index] : seamVertices[i]) {
            const vector2<float> uv = mesh->texCoords[size_t(key.second)];
            const MeshVertex& p = mesh->vertices[size_t(key.first)];
            pages[i][index] = {uv.x, uv.y, p.x, p.y, p.z};
        }
    for (auto* vb : vertexBuffers_) renderer_->unlockVertexBuffer(vb);
    return true;
}

void ModelRenderer::rebuildGeometry(const std::shared_ptr<MeshModel>& model, const std::shared_ptr<Mesh>& mesh,
                                    const std::shared_ptr<const FaceSet>& selection)
{
    releaseGeometry();
    renderingPageFaceOrder_.clear();
    std::vector<bool> mask;
    if (selection) {
        const uint64_t count = mesh->faces.size();
        mask.assign(count, false);
        for (const auto& r : selection->ranges()) {
            if (r.first >= count) break;
            for (uint64_t f = r.first; f < std::min<uint64_t>(r.second, count); ++f) mask[f] = true;
        }
    }
    bool built = false;
    switch (viewMode) {
    case Shaded: built = buildShadedGeometry(model, mesh, mask, false); break;
    case Wireframe: built = buildShadedGeometry(model, mesh, mask, true); break;
    case Textured:
        built = renderer_->isVertexFormatSupported(Renderer::T2F_V3F) && buildTexturedGeometry(model, mesh, mask);
        break;
    default:
        if (viewMode == CustomImage && customImageLit_) built = buildShadedGeometry(model, mesh, mask, false);
        else
            built = renderer_->isVertexFormatSupported(Renderer::C4UB_V3F) &&
                    buildColoredGeometry(model, mesh, mask, Renderer::C4UB_V3F, false);
    }
    if (!built) {
        releaseGeometry();
        return;
    }
    buildDrawRanges(*mesh, mask);
}

void ModelRenderer::buildDrawRanges(const Mesh& mesh, const std::vector<bool>& mask)
{
    drawRanges_.clear();
    const uint64_t N = renderingPages_.faceOrder.size();
    if (selectedFaceCount_ == 0 && viewMode != Textured) {
        drawRanges_.push_back({0, N, 0, 0});
        return;
    }
    const bool pages = viewMode == Textured && mesh.hasUV();
    auto faceAt = [&](uint64_t j) { return j < renderingPageFaceOrder_.size() ? renderingPageFaceOrder_[j] : uint32_t(j); };
    auto flagOf = [&](uint32_t f) { return int32_t(!mask.empty() && f < mask.size() && mask[f]); };
    auto pageOf = [&](uint32_t f) { return pages ? uint32_t(mesh.texFaces[f].page) : 0u; };
    uint64_t j = 0;
    while (j < N) {
        const uint32_t f = faceAt(j);
        const int32_t flag = flagOf(f);
        const uint32_t page = pageOf(f);
        uint64_t i = j + 1;
        while (i < N && flagOf(faceAt(i)) == flag && pageOf(faceAt(i)) == page) ++i;
        drawRanges_.push_back({j, i, flag, page});
        j = i;
    }
}

} // namespace omb
