#include "base/io/zip_index.h"

#include "base/io/zip_archive.h"
#include "base/text.h"

namespace omb {

ZipIndex buildZipIndex(const ZipArchive& archive, bool lower, bool slashes)
{
    ZipIndex index;
    ZipEntryInfo info;
    for (uint64_t i = 0; i < archive.entryCount(); ++i) {
        if (!archive.entryInfo(i, info) || info.name.empty()) continue;
        const char last = info.name.back();
        if (last == '/' || last == '\\') continue;
        std::string key = std::move(info.name);
        if (slashes) {
            for (char& c : key) {
                if (c == '\\') c = '/';
            }
        }
        if (lower) key = toLower(key);
        index[std::move(key)] = ZipIndexRecord{i, info.position, info.uncompressedSize};
    }
    return index;
}

} // namespace omb
