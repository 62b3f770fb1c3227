#include "apps/render/assets/model_texture_patcher.h"

#include "document/mesh/mesh.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/texture.h"
#include "document/object.h"

namespace omb {

// What the notifications reach: the patcher while it lives, under a lock that
// its destructor takes before it goes.
struct ModelTexturePatcher::Connection {
    std::mutex mutex;
    ModelTexturePatcher* patcher = nullptr;
};

Signal<ModelTexturePatcher*>& ModelTexturePatcher::patcherInvalidated()
{
    static Signal<ModelTexturePatcher*> signal;
    return signal;
}

ModelTexturePatcher::ModelTexturePatcher(std::shared_ptr<MeshModel> m) : model(std::move(m))
{
    if (model)
        if (const MeshPtr current = model->model(false); current && current->hasFaceCameras())
            faceCameras.assign(current->faceCameras().begin(), current->faceCameras().end());
    connection_ = std::make_shared<Connection>();
    connection_->patcher = this;
    std::weak_ptr<Connection> weak = connection_;
    pagesId_ = Texture::pagesChanged().connect([weak](const Texture* texture, const std::set<size_t>& pages) {
        if (auto c = weak.lock()) {
            std::lock_guard<std::mutex> lock(c->mutex);
            if (c->patcher) c->patcher->onTexturePagesChanged(texture, pages);
        }
    });
    modifiedId_ = frameObjectModified().connect([weak](FrameObject* object, int changes) {
        if (auto c = weak.lock()) {
            std::lock_guard<std::mutex> lock(c->mutex);
            if (c->patcher) c->patcher->onFrameObjectModified(object, changes);
        }
    });
}

ModelTexturePatcher::~ModelTexturePatcher()
{
    Texture::pagesChanged().disconnect(pagesId_);
    frameObjectModified().disconnect(modifiedId_);
    std::lock_guard<std::mutex> lock(connection_->mutex);
    connection_->patcher = nullptr;
}

void ModelTexturePatcher::onTexturePagesChanged(const Texture* texture, const std::set<size_t>& pages)
{
    if (applying || !texture || !model) return;
    if (texture->owner() != model) return;
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t page : pages) {
        pageImages.erase(page);
        pageWorkData.erase(page);
        loadedPageImages.erase(page);
    }
}

void ModelTexturePatcher::onFrameObjectModified(FrameObject* object, int /*changes*/)
{
    if (applying || !object || !model) return;
    if (object->key() != model->key()) return;
    valid = false;
    patcherInvalidated()(this);
}

} // namespace omb
