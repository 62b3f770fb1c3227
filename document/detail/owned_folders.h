#pragma once
// Removal of the project folders that frames and assets leave behind. Their
// paths come from project documents, which may name any place on disk, so a
// folder is removed only when it lies inside the project's own folder and
// carries a name this program gives such folders; anything else stays where
// it is and a warning says so.

#include <string>

namespace omb::detail {

// The project's data folder (the one holding the chunk folders) for a chunk
// archive path "<data>/<chunk key>/chunk.zip"; empty when it has none.
std::string projectFolderOfChunk(const std::string& chunkPath);

// A frame folder is named by the frame's key.
bool isFrameFolderName(const std::string& name);
// An asset folder is one of the assets' folder names, optionally followed by
// "." and a number ("model", "model.1").
bool isAssetFolderName(const std::string& name);

enum class FolderKind { frame, asset };

// True when the folder lies strictly inside root (after resolving links
// and "..") and its name fits the kind.
bool isOwnedFolder(const std::string& folder, const std::string& root, FolderKind kind);

// Removes an owned folder with everything inside it (links are removed, never
// followed); prints a warning and leaves it otherwise. Never throws.
void removeOwnedFolder(const std::string& folder, const std::string& root, FolderKind kind);

} // namespace omb::detail
