#pragma once
// ModelTexturePatcher: the working object of painting a photo into a mesh
// model's texture pages: the model, a copy of its face cameras and per-page
// working data. Page changes of the model drop that page's data; any other
// change of the model makes the patcher invalid, which it announces with
// patcherInvalidated so that its owner drops it.
//
// The notifications arrive on the thread that changed the document; the
// page data are guarded by the patcher's mutex, and a notification never
// runs while the patcher is being destroyed.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "base/signal.h"
#include "image/any_image.h"

namespace omb {

class FrameObject;
class Mesh;
class MeshModel;
class Texture;

class ModelTexturePatcher {
public:
    struct PageWorkData {
        std::vector<int32_t> faces;
        std::vector<float> weights;
        std::vector<int32_t> cameras;
        std::vector<uint8_t> mask;
    };

    // Raised (on the notifying thread) when the patched model changed.
    static Signal<ModelTexturePatcher*>& patcherInvalidated();

    // Copies the face cameras of the model's mesh (-1 for none); connects the
    // notifications. Read errors of the mesh pass through.
    explicit ModelTexturePatcher(std::shared_ptr<MeshModel> model);
    ~ModelTexturePatcher();
    ModelTexturePatcher(const ModelTexturePatcher&) = delete;
    ModelTexturePatcher& operator=(const ModelTexturePatcher&) = delete;

    // Unless applying: for a texture of the patched model, forgets the page
    // data of the listed pages.
    void onTexturePagesChanged(const Texture* texture, const std::set<size_t>& pages);
    // Unless applying: for the patched model (matched by key), clears valid
    // and raises patcherInvalidated.
    void onFrameObjectModified(FrameObject* object, int changes);

    bool isValid() const { return valid.load(); }

    std::shared_ptr<MeshModel> model;
    std::shared_ptr<Mesh> mesh;
    std::atomic<bool> valid{true};
    std::atomic<bool> applying{false};
    int32_t dataType = 0;
    ChannelLayout channelLayout;
    std::set<size_t> pageIndexes;
    std::map<size_t, any_image> pageImages;
    std::map<size_t, PageWorkData> pageWorkData;
    std::map<size_t, any_image> loadedPageImages;
    std::vector<int32_t> faceCameras;
    // Guards the page maps against notifications from other threads.
    std::mutex mutex;

private:
    struct Connection;
    std::shared_ptr<Connection> connection_;
    size_t pagesId_ = 0;
    size_t modifiedId_ = 0;
};

} // namespace omb
