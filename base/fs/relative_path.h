#pragma once
// Paths relative to a base file or folder, and stored locations made absolute
// again. Neither direction touches the file system beyond reading the current
// folder: the paths need not exist. Results use "/" as separator.

#include <string>

namespace omb {

// The path relative to the base folder (the base's own folder when
// baseIsFolder is false). Where no relative form exists (another drive or
// root) the absolute normalised path. The common leading folders may differ
// in letter case. Raises std::runtime_error
//   Can't make "<path>" relative to "<base>": base is not a file
// when baseIsFolder is false and the base has no file name.
std::string makeRelativePath(const std::string& path, const std::string& base, bool baseIsFolder);

// The absolute form of a stored location read against the base (its folder
// when baseIsFolder is false). Web URLs are joined as texts; a web URL
// location is returned unchanged. An empty location gives the base's folder
// with a trailing "/". Raises the same error as makeRelativePath for a base
// that is not a file.
std::string makeAbsoluteLocation(const std::string& location, const std::string& base, bool baseIsFolder);

// True when the path lies directly inside the folder.
bool isDirectChild(const std::string& folder, const std::string& path);

} // namespace omb
