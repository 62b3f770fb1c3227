#include "base/io/zip_index.h"

#include "base/io/zip_archive.h"

namespace omb {

namespace zipdetail {
std::string lowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}
} // namespace zipdetail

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
        if (lower) key = zipdetail::lowerAscii(std::move(key));
        index[std::move(key)] = ZipIndexRecord{i, info.position, info.uncompressedSize};
    }
    return index;
}

} // namespace omb
