// ModelRenderer: life cycle, page-change notification, the render pass,
// invalidation and settings.

#include "apps/render/assets/model_renderer.h"

#include "apps/render/assets/model_texture_patcher.h"

#include <cmath>
#include <iostream>

#include "document/asset_base.h"
#include "document/chunk.h"
#include "document/mesh/mesh.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/texture.h"

namespace omb {

// Page changes reported by the document, possibly from a worker thread,
// waiting for the GUI thread. The connection holds this record, not the
// renderer, so an emission running while the renderer is destroyed touches
// only the record.
struct ModelRenderer::PendingPages {
    std::mutex mutex;
    std::vector<std::pair<std::weak_ptr<const Object>, std::set<size_t>>> changes;
    std::vector<const ModelTexturePatcher*> invalidPatchers;
};

bool ModelRenderer::TexturesCacheKey::operator==(const TexturesCacheKey& other) const
{
    return !texture.owner_before(other.texture) && !other.texture.owner_before(texture) &&
           customImage == other.customImage;
}

void ModelRenderer::TexturesCacheDeleter::operator()(TexturePages& pages) const
{
    if (!renderer) return;
    for (auto& [page, texture] : pages) renderer->releaseTexture(texture);
    renderer->collectGarbage();
}

ModelRenderer::ModelRenderer(Renderer* renderer, const std::shared_ptr<MeshModel>& model, TextureCache* textureCache)
    : textureCache_(textureCache), renderer_(renderer), customImage_(typed_image<uint8_t>()), model_(model),
      pending_(std::make_shared<PendingPages>())
{
    std::weak_ptr<PendingPages> inbox = pending_;
    pagesConnection_ = Texture::pagesChanged().connect([inbox](const Texture* texture, const std::set<size_t>& pages) {
        // Never throws into the emitter (a task, or a texture's destructor).
        try {
            auto record = inbox.lock();
            if (!record || !texture) return;
            // The weak self pointer keeps the texture's identity even while
            // the texture is being destroyed.
            std::weak_ptr<const Object> self = texture->weak_from_this();
            std::lock_guard<std::mutex> lock(record->mutex);
            record->changes.emplace_back(std::move(self), pages);
        } catch (...) {
        }
    });
    patcherConnection_ = ModelTexturePatcher::patcherInvalidated().connect([inbox](ModelTexturePatcher* patcher) {
        if (auto record = inbox.lock()) {
            std::lock_guard<std::mutex> lock(record->mutex);
            record->invalidPatchers.push_back(patcher);
        }
    });
}

ModelRenderer::~ModelRenderer()
{
    ModelTexturePatcher::patcherInvalidated().disconnect(patcherConnection_);
    Texture::pagesChanged().disconnect(pagesConnection_);
    releaseGeometry();
    vertexFormat_ = 0;
    faceCount_ = vertexCount_ = selectedFaceCount_ = 0;
    geometryValid_ = rangesValid_ = false;
    renderer_->collectGarbage();
}

void ModelRenderer::processPendingChanges()
{
    std::vector<std::pair<std::weak_ptr<const Object>, std::set<size_t>>> changes;
    std::vector<const ModelTexturePatcher*> invalid;
    {
        std::lock_guard<std::mutex> lock(pending_->mutex);
        changes.swap(pending_->changes);
        invalid.swap(pending_->invalidPatchers);
    }
    for (const auto& [texture, pages] : changes) applyPageChange(texture, pages);
    for (const ModelTexturePatcher* p : invalid)
        if (patcher_.get() == p && !p->isValid()) patcher_.reset();
}

std::shared_ptr<ModelTexturePatcher> ModelRenderer::texturePatcher()
{
    processPendingChanges();
    if (patcher_ && !patcher_->isValid()) patcher_.reset();
    if (!patcher_)
        if (auto model = model_.lock()) patcher_ = std::make_shared<ModelTexturePatcher>(model);
    return patcher_;
}

void ModelRenderer::applyPageChange(const std::weak_ptr<const Object>& texture, const std::set<size_t>& pages)
{
    if (!textureEntry_ || textureEntry_->key.customImage) return;
    const std::weak_ptr<Texture>& shown = textureEntry_->key.texture;
    if (shown.owner_before(texture) || texture.owner_before(shown)) return;
    TexturePages& map = textureEntry_->value;
    for (size_t page : pages) {
        auto it = map.find(page);
        if (it == map.end()) continue;
        renderer_->releaseTexture(it->second);
        map.erase(it);
    }
}

void ModelRenderer::releaseGeometry()
{
    for (auto* vb : vertexBuffers_) renderer_->releaseVertexBuffer(vb);
    for (auto* ib : indexBuffers_) renderer_->releaseIndexBuffer(ib);
    vertexBuffers_.clear();
    indexBuffers_.clear();
}

void ModelRenderer::resetGeometry()
{
    releaseGeometry();
    vertexFormat_ = 0;
    faceCount_ = vertexCount_ = selectedFaceCount_ = 0;
    geometryValid_ = rangesValid_ = false;
}

bool ModelRenderer::setModel(const std::shared_ptr<MeshModel>& model)
{
    model_ = model;
    geometryValid_ = rangesValid_ = boundsValid_ = false;
    return true;
}

bool ModelRenderer::hasCustomImage() const { return !customImage_.empty(); }

// ---------------------------------------------------------------- settings

void ModelRenderer::setColorMode(int mode)
{
    if (mode == colorMode_) return;
    colorMode_ = mode;
    geometryValid_ = false;
}

void ModelRenderer::setBackFaceCulling(bool on)
{
    if (on == backFaceCulling_) return;
    backFaceCulling_ = on;
    geometryValid_ = false;
}

void ModelRenderer::setCustomImageLit(bool on)
{
    if (on == customImageLit_) return;
    customImageLit_ = on;
    geometryValid_ = false;
}

void ModelRenderer::setTextureFilter(int filter)
{
    if (filter == textureFilter_) return;
    textureFilter_ = filter;
    geometryValid_ = false;
}

void ModelRenderer::setTextureType(int type)
{
    if (type == textureType_) return;
    textureType_ = type;
    geometryValid_ = false;
}

void ModelRenderer::setColorScale(double minimum, double maximum)
{
    if (minimum == colorScaleMin_ && maximum == colorScaleMax_) return;
    colorScaleMin_ = minimum;
    colorScaleMax_ = maximum;
    invalidate(false);
}

void ModelRenderer::setCustomImage(const any_image& image)
{
    customImage_ = image;
    customImageUploaded_ = false;
}

void ModelRenderer::invalidateSelection()
{
    rangesValid_ = false;
    boundsValid_ = false;
}

void ModelRenderer::invalidate(bool dropTexture)
{
    geometryValid_ = rangesValid_ = boundsValid_ = false;
    const std::shared_ptr<MeshModel> model = model_.lock();
    if (!model || dropTexture) {
        textureEntry_.reset();
        return;
    }
    TexturesCacheKey key;
    if (viewMode == CustomImage) key.customImage = true;
    else key.texture = model->texture(Model::TextureType(textureType_));
    if (textureEntry_ && !(textureEntry_->key == key)) textureEntry_.reset();
}

// ---------------------------------------------------------------- render pass

bool ModelRenderer::isGeometryCurrent()
{
    for (size_t i = 0; i < vertexBuffers_.size(); ++i) {
        auto stale = [](const auto* b) { return b && b->handle == 0 && !b->buffer; };
        if (stale(vertexBuffers_[i]) || (i < indexBuffers_.size() && stale(indexBuffers_[i]))) geometryValid_ = false;
    }
    return viewMode == builtViewMode_ && geometryValid_;
}

void ModelRenderer::render()
{
    processPendingChanges();
    if (!isGeometryCurrent()) {
        releaseGeometry();
        vertexFormat_ = 0;
        faceCount_ = selectedFaceCount_ = vertexCount_ = 0;
        geometryValid_ = rangesValid_ = false;
    }
    const std::shared_ptr<MeshModel> model = model_.lock();
    if (!model) return;
    mesh_ = model->model(false);
    if (!mesh_) return;
    if (!boundsValid_) updateBounds();
    const std::shared_ptr<const FaceSet> filter = model->filter();
    const std::shared_ptr<const FaceSet> selection = model->selection();
    if (mesh_->faces.size() != faceCount_ || renderer_->maxFacesPerBuffer() != facesPerRenderingPage_) {
        geometryValid_ = false;
        facesPerRenderingPage_ = renderer_->maxFacesPerBuffer();
        mesh_->repair();
        buildRenderingPages(mesh_, filter);
    }
    if (viewMode != builtViewMode_ || !geometryValid_) {
        faceCount_ = vertexCount_ = 0;
        releaseGeometry();
        renderer_->collectGarbage();
        rebuildGeometry(model, mesh_, selection);
        if (viewMode == Textured && !model->pageIndexes(Model::TextureType(textureType_)).empty()) updateTextures(model);
        builtViewMode_ = viewMode;
        geometryValid_ = rangesValid_ = true;
    }
    if (viewMode == CustomImage && !customImageUploaded_) updateTextures(model);
    if (!rangesValid_) {
        faceCount_ = vertexCount_ = 0;
        releaseGeometry();
        renderer_->collectGarbage();
        rebuildGeometry(model, mesh_, selection);
        rangesValid_ = true;
    }
    if (!vertexBuffers_.empty()) drawModel(model);
}

void ModelRenderer::drawModel(const std::shared_ptr<MeshModel>& model)
{
    const bool textured = viewMode == Textured && textureEntry_ && !textureEntry_->value.empty();
    const bool wireframe = viewMode == Wireframe, custom = viewMode == CustomImage;

    matrix4x4<double> placement = matrix4x4<double>::identity();
    if (const auto base = model->assetBase()) placement = base->transform();
    if (const auto chunk = model->chunk()) placement = chunk->transform().matrix() * placement;
    const matrix4x4<double> modelView = renderer_->camera().viewMatrix() * placement;
    matrix4x4<float> mv;
    for (int i = 0; i < 16; ++i) mv.m[i] = float(modelView.m[i]);

    const Renderer::Material saved = renderer_->material();
    Renderer::Material selectionMaterial;
    selectionMaterial.source = 0;
    selectionMaterial.colorA = selectionMaterial.colorB = {176, 128, 128, 255};
    Renderer::Material modelMaterial;
    if (!textured) {
        const MeshModel::Color color = model->ownColor().value_or(MeshModel::defaultColor());
        modelMaterial.source = colorMode_ != 0 ? 5 : 0;
        modelMaterial.colorA = modelMaterial.colorB = {color[0], color[1], color[2], color[3]};
    }
    if (wireframe) renderer_->setLineWidth(0);
    renderer_->setModelViewMatrix(mv);
    renderer_->setCullFace(backFaceCulling_);
    const uint64_t F = facesPerRenderingPage_;
    for (const DrawRange& r : drawRanges_) {
        const bool sel = r.flags & 1;
        if (textured || custom) {
            modelMaterial.texture = nullptr;
            if (textureEntry_ && r.texturePage < textureEntry_->value.size()) {
                auto it = textureEntry_->value.find(r.texturePage);
                if (it != textureEntry_->value.end()) modelMaterial.texture = it->second;
            }
        }
        renderer_->setMaterial(sel ? selectionMaterial : modelMaterial);
        renderer_->setLighting(!(textured && !sel));
        renderer_->setRuntimeNormals(viewMode == Solid || (custom && !customImageLit_));
        renderer_->setMatcap(custom && !sel);
        for (size_t i = 0; i < vertexBuffers_.size(); ++i) {
            const uint64_t lo = std::max<uint64_t>(r.begin, i * F), hi = std::min<uint64_t>(r.end, (i + 1) * F);
            if (hi <= lo) continue;
            uint64_t count = hi - lo, first = 3 * (lo - i * F);
            Renderer::PrimitiveType primitive = Renderer::Triangles;
            if (wireframe) {
                primitive = Renderer::Lines;
                count *= 3;
                first *= 2;
            }
            if (!indexBuffers_.empty()) renderer_->drawBuffers(primitive, count, vertexBuffers_[i], indexBuffers_[i], first);
            else renderer_->drawVertexBuffer(primitive, count, vertexBuffers_[i], first);
        }
        renderer_->setRuntimeNormals(false);
        renderer_->setMatcap(false);
        renderer_->setLighting(false);
    }
    renderer_->setCullFace(false);
    renderer_->setModelViewMatrix(matrix4x4<float>::identity());
    renderer_->setMaterial(saved);
}

} // namespace omb
