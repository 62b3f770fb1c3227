#include "document/detail/owned_folders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "base/failure.h"
#include "base/fs/file_ops.h"
#include "base/fs/path.h"
#include "base/fs/relative_path.h"
#include "base/mutex_pool.h"

namespace omb::detail {

namespace fs = std::filesystem;

namespace {

bool allDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// True when `inner` has every element of `outer` as its leading elements and
// at least one more.
bool strictlyInside(const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue; // a trailing separator of the outer path
        if (i == inner.end() || *i != *o) return false;
    }
    for (; i != inner.end(); ++i)
        if (!i->empty()) return true;
    return false;
}

} // namespace

std::string projectFolderOfChunk(const std::string& chunkPath)
{
    const std::string chunkFolder = parentDirectory(chunkPath);
    if (chunkFolder.empty()) return {};
    const std::string data = parentDirectory(chunkFolder);
    return data.empty() ? chunkFolder : data;
}

bool isFrameFolderName(const std::string& name) { return allDigits(name); }

bool isAssetFolderName(const std::string& name)
{
    static const char* const names[] = {"model",     "shapes",      "point_cloud", "dense_cloud",
                                        "elevation", "orthomosaic", "thumbnails",  "tiled_model",
                                        "depth_maps", "trajectory", "masks",       "images"};
    const auto dot = name.find('.');
    const std::string stem = name.substr(0, dot);
    if (dot != std::string::npos && !allDigits(name.substr(dot + 1))) return false;
    return std::find(std::begin(names), std::end(names), stem) != std::end(names);
}

bool isOwnedFolder(const std::string& folder, const std::string& root, FolderKind kind)
{
    if (folder.empty() || root.empty()) return false;
    std::error_code ec;
    const fs::path lexical = fs::absolute(fs::path(folder), ec).lexically_normal();
    if (ec) return false;
    const std::string name = lexical.has_filename() ? lexical.filename().string() : lexical.parent_path().filename().string();
    if (kind == FolderKind::frame ? !isFrameFolderName(name) : !isAssetFolderName(name)) return false;
    const fs::path realRoot = fs::canonical(fs::path(root), ec);
    if (ec) return false;
    const fs::path realFolder = fs::weakly_canonical(fs::path(folder), ec);
    if (ec) return false;
    return strictlyInside(realFolder, realRoot) && strictlyInside(lexical, fs::absolute(fs::path(root), ec).lexically_normal());
}

void removeOwnedFolder(const std::string& folder, const std::string& root, FolderKind kind)
{
    if (folder.empty()) return;
    try {
        if (!isOwnedFolder(folder, root, kind)) {
            printWarningText("Not removing a folder that is not the project's own: " + folder);
            return;
        }
        removeDirectory(folder);
    } catch (const std::exception& e) {
        printError(e);
    }
}

} // namespace omb::detail
