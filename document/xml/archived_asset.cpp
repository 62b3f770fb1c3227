#include "document/xml/archived_asset.h"

#include "base/errors.h"
#include "base/fs/file_ops.h"
#include "base/fs/path.h"
#include "document/frame.h"

namespace omb {

ArchivedAsset::ArchivedAsset(int typeIndex, const std::string& path, const std::string& secondPath)
    : Asset(typeIndex), secondPath_(secondPath)
{
    setStoragePath(path);
    setLoaded(true);
}

ArchivedAsset::~ArchivedAsset() = default;

std::set<std::string> ArchivedAsset::files() const
{
    std::set<std::string> files = Asset::files();
    if (!secondPath_.empty()) files.insert(secondPath_);
    return files;
}

namespace {

// The folder name that the program gives assets of a type.
const char* folderName(int type)
{
    switch (type) {
    case 19: return "shapes";
    case 21: return "point_cloud";
    case 22: return "dense_cloud";
    case 25: return "tiled_model";
    case 26: return "elevation";
    case 27: return "orthomosaic";
    case 28: return "images";
    case 29: return "masks";
    case 30: return "depth_maps";
    case 31: return "thumbnails";
    case 36: return "trajectory";
    default: return "model";
    }
}

std::string copyInto(const std::string& source, const std::string& folder, const ProgressCallback& progress)
{
    if (source.empty()) return std::string();
    const std::string target = folder + "/" + fileName(source);
    if (!copyFile(source, target, progress)) throw file_io_error("Can't copy file: " + source);
    return target;
}

} // namespace

std::shared_ptr<Asset> ArchivedAsset::copy(const std::shared_ptr<Frame>& target, int key,
                                           const ProgressCallback& progress)
{
    if (!target) return nullptr;
    const std::string folder = target->dataFolder(folderName(typeIndex()));
    if (folder.empty()) throw std::runtime_error("Empty frame path");
    auto result = std::make_shared<ArchivedAsset>(typeIndex(), copyInto(storagePath(), folder, progress),
                                                  copyInto(secondPath_, folder, progress));
    result->copyMetaFrom(*this);
    if (key < 0) target->addAsset(typeIndex(), result);
    else target->setAsset(typeIndex(), key, result);
    return result;
}

} // namespace omb
