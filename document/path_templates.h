#pragma once
// Expansion of file-name templates against the document: "frame",
// "imagefolder", "chunklabel", "projectfolder", "projectname",
// "projectpath", "filenum", and "asset", "camera", "filename", "fileext" and
// "group" for those objects (the text engine is base/values/path_template.h).

#include <cstdint>
#include <memory>
#include <string>

namespace omb {

class Asset;
class Camera;
class Chunk;
class Frame;
class Group;
class Workspace;

std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Workspace>& workspace,
                               const std::shared_ptr<Chunk>& chunk, const std::shared_ptr<Frame>& frame,
                               uint64_t number);
std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Workspace>& workspace,
                               uint64_t number);
// The chunk's active frame and its workspace.
std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Chunk>& chunk, uint64_t number);
std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Frame>& frame, uint64_t number);
// "asset" with the label of the asset's record, then the frame's placeholders.
std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Asset>& asset, uint64_t number);
// "filename" and "fileext" from the photo's file name (the camera's label
// and "png" for a photo without a path), "camera" with the camera's label,
// then the frame's placeholders.
std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Camera>& camera, uint64_t number);
// "group" with the group's label, then the given frame's placeholders.
std::string expandPathTemplate(const std::string& pathTemplate, const std::shared_ptr<Group>& group,
                               const std::shared_ptr<Frame>& frame, uint64_t number);

} // namespace omb
