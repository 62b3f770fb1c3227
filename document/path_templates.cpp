#include "document/path_templates.h"

#include "base/fs/path.h"
#include "base/values/path_template.h"
#include "document/asset.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/group.h"
#include "document/workspace/workspace.h"

namespace omb {

std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Workspace>& workspace,
                               const std::shared_ptr<Chunk>& chunk, const std::shared_ptr<Frame>& frame,
                               uint64_t number)
{
    std::string text = pathTemplate;
    if (frame) {
        if (const auto owner = frame->chunk()) replacePlaceholder(text, "frame", uint64_t(owner->frameIndex(frame->key()) + 1));
        if (const auto first = frame->cameraAt(0))
            if (const auto photo = first->photo()) replacePlaceholder(text, "imagefolder", parentDirectory(photo->path()));
    }
    if (chunk) replacePlaceholder(text, "chunklabel", chunk->label());
    if (workspace) {
        const std::string project = workspace->path();
        replacePlaceholder(text, "projectfolder", project.empty() ? std::string() : parentDirectory(project));
        replacePlaceholder(text, "projectname", project.empty() ? std::string() : fileStem(project));
        replacePlaceholder(text, "projectpath", project);
    }
    replacePlaceholder(text, "filenum", number);
    return text;
}

std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Workspace>& workspace,
                               uint64_t number)
{
    return expandPathTemplate(pathTemplate, workspace, nullptr, nullptr, number);
}

std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Chunk>& chunk, uint64_t number)
{
    const auto frame = chunk ? chunk->activeFrame() : nullptr;
    return expandPathTemplate(pathTemplate, chunk ? chunk->workspace() : nullptr, chunk, frame, number);
}

std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Frame>& frame, uint64_t number)
{
    const auto chunk = frame ? frame->chunk() : nullptr;
    return expandPathTemplate(pathTemplate, chunk ? chunk->workspace() : nullptr, chunk, frame, number);
}

std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Asset>& asset, uint64_t number)
{
    std::string text = pathTemplate;
    std::shared_ptr<Frame> frame;
    if (asset) {
        if (const auto record = asset->assetBase()) replacePlaceholder(text, "asset", record->label());
        frame = asset->frame();
    }
    return expandPathTemplate(text, frame, number);
}

std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Camera>& camera, uint64_t number)
{
    std::string text = pathTemplate;
    std::shared_ptr<Frame> frame;
    if (camera) {
        const auto base = camera->cameraBase();
        const std::string label = base ? base->label() : std::string();
        if (const auto photo = camera->photo()) {
            if (!photo->path().empty()) {
                const auto [name, extension] = splitPhotoFileName(photo->path());
                replacePlaceholder(text, "filename", name);
                replacePlaceholder(text, "fileext", extension);
            } else {
                replacePlaceholder(text, "filename", label);
                replacePlaceholder(text, "fileext", std::string("png"));
            }
        }
        replacePlaceholder(text, "camera", label);
        frame = camera->frame();
    }
    return expandPathTemplate(text, frame, number);
}

std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Group>& group,
                               const std::shared_ptr<Frame>& frame, uint64_t number)
{
    std::string text = pathTemplate;
    if (group) replacePlaceholder(text, "group", group->label());
    return expandPathTemplate(text, frame, number);
}

} // namespace omb
