#pragma once
// The EXIF-directory and GPS-directory fields that travel between files and
// metadata maps: metadata key, tag, and the field type used when the field
// is written into an EXIF block and when it is read through libtiff (0 for
// fields that libtiff does not read through the tables).

#include <cstdint>
#include <span>

namespace omb {

enum TiffFieldType : uint16_t {
    TiffByte = 1,
    TiffAscii = 2,
    TiffShort = 3,
    TiffLong = 4,
    TiffRational = 5,
    TiffSByte = 6,
    TiffUndefined = 7,
    TiffSShort = 8,
    TiffSLong = 9,
    TiffSRational = 10,
    TiffFloat = 11,
    TiffDouble = 12,
    TiffIfd = 13,
};

struct MetaTagRow {
    int key;
    uint16_t tag;
    uint16_t exifType;
    uint16_t tiffType;
};

// Keys 47 to 114 in order.
std::span<const MetaTagRow> exifDirectoryTags();
// Keys 115 to 148 in order: GPS tags 0 to 31, then tags 53248 and 53249.
std::span<const MetaTagRow> gpsDirectoryTags();

} // namespace omb
