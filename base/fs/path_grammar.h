#pragma once
// The lexical grammar of path texts shared by the path functions. All
// functions take texts whose separators are already "/".

#include <string>
#include <vector>

namespace omb::pathgrammar {

// Length of the root name: 2 for a drive, 3 for a device prefix, the server
// part of "//server", else 0.
size_t rootNameLength(const std::string& p);
// End of the run of separators after the root name.
size_t rootDirectoryEnd(const std::string& p);
bool isDriveRoot(const std::string& p);
bool isAbsolute(const std::string& p);
// Start of the file name: after the last separator, never inside the root name.
size_t fileNameStart(const std::string& p);

// A path split into its root and names; `trailing` is a separator after the
// last name.
struct Elements {
    std::string rootName;
    bool rootDirectory = false;
    std::vector<std::string> names;
    bool trailing = false;

    std::string text() const;
};
Elements split(const std::string& p);

// Lexical normalisation: "." removed, "name/.." pairs removed, ".." after the
// root directory removed, no separator after a last "..", "" becomes ".".
std::string normal(const std::string& p);

} // namespace omb::pathgrammar
