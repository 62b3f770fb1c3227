// The memory a model renderer needs to show its model in the current view
// mode, from the model's cached statistics (no mesh, no GPU needed).

#include <string>

#include "apps/render/assets/model_renderer.h"
#include "base/values/data_type.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/texture.h"

namespace omb {

uint64_t ModelRenderer::estimateTextureMemory(const std::shared_ptr<MeshModel>& model)
{
    const std::shared_ptr<Texture> texture = model->texture(Model::TextureType(textureType_));
    if (!texture) return 0;
    if (model->frame() && model->chunk() && textureCache_) {
        TexturesCacheKey key;
        key.texture = texture;
        if (textureCache_->get(key)) return 0;
    }
    const std::string size = texture->Object::meta().get("BuildTexture/texture_size");
    if (size.empty()) return 0;
    const uint64_t s = std::stoull(size);
    const uint64_t pages = model->pageCountByKey(texture->key());
    // The pages on the GPU as RGBA bytes, and one page decoded in its own
    // bands and sample type (with the conversion's half again) on the way.
    const uint64_t perPixel = uint64_t(double(texture->bands().size() * DataTypeInfo(texture->dataType()).bytes) * 1.5);
    return s * s * pages * 4 + s * s * perPixel;
}

uint64_t ModelRenderer::estimateMemory()
{
    const std::shared_ptr<MeshModel> model = model_.lock();
    if (!model) return 0;
    const std::shared_ptr<Chunk> chunk = model->chunk();
    if (!model->path().empty() && chunk && chunk->activeAssetKey(MeshModel::kTypeIndex) != model->key()) return 0;
    int m = viewMode;
    if (m == CustomImage) m = customImageLit_ ? Shaded : Solid;
    const MeshModel::Statistics stats = model->statistics();
    const uint64_t F = stats.faceCount, V = stats.vertexCount;
    uint64_t G = 0, M = 0, X = 0;
    switch (m) {
    case Textured: G = 12 * F + 20 * V, M = 36 * F + 39 * V, X = estimateTextureMemory(model); break;
    case Shaded: G = 12 * F + 40 * V, M = 20 * F + 31 * V; break;
    case Solid: G = 12 * F + 16 * V, M = 20 * F + 31 * V; break;
    case Wireframe: G = 24 * F + 40 * V, M = 20 * F + 31 * V; break;
    default: throw std::runtime_error("RAM estimation for view mode " + std::to_string(m) + " is not implemented.");
    }
    uint64_t total = X + 134217728 + 2 * G;
    if (!mesh_) total += M;
    return uint64_t(double(total) * 1.05);
}

} // namespace omb
