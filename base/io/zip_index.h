#pragma once
// The name index of the archive streams: where each named entry of a zip
// archive lies and how large it is.

#include <cstdint>
#include <map>
#include <string>

namespace omb {

class ZipArchive;

struct ZipIndexRecord {
    uint64_t number = 0;   // index in the archive's directory
    uint64_t position = 0; // local header offset plus the archive's start
    uint64_t size = 0;     // uncompressed size
};

// Keys are ordered by their bytes.
using ZipIndex = std::map<std::string, ZipIndexRecord>;

// The index of the engine's entry list. Folders (names ending in '/' or '\')
// and entries whose information cannot be read are left out; a later entry
// with the same key replaces the earlier one. With `lower` every ASCII letter
// of a key is lowered; with `slashes` every '\' becomes '/'.
ZipIndex buildZipIndex(const ZipArchive& archive, bool lower, bool slashes);

} // namespace omb
