#include "image/io/tiff/tiff_tags.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "image/io/metadata_tags.h"
#include "image/io/exif.h"
#include "image/io/tiff/tiff_stream_client.h"

namespace omb {

namespace {

struct BaseRow {
    int key;
    uint32_t tag;
    uint16_t type;
};

constexpr BaseRow kBaseTags[] = {
    {11, 269, 2},   {12, 270, 2},   {13, 271, 2},   {14, 272, 2},   {15, 274, 3},   {16, 282, 5},
    {17, 283, 5},   {18, 285, 2},   {19, 296, 3},   {20, 297, 3},   {21, 305, 2},   {22, 306, 2},
    {23, 315, 2},   {25, 316, 2},   {29, 340, 12},  {30, 341, 12},  {33, 700, 1},   {24, 33432, 2},
    {35, 33550, 12}, {36, 34264, 12}, {37, 33922, 12}, {38, 34735, 3}, {39, 34736, 12}, {40, 34737, 2},
    {41, 42112, 2}, {42, 42113, 2}, {43, 50714, 5}, {44, 50844, 12},
};


// Elements of libtiff's internal storage for a field into a Variant.
Variant fromStorage(TIFFDataType type, int setGetSize, const void* data, uint64_t count, bool rationalsAsDouble) {
    if (!data || count == 0) return {};
    switch (type) {
    case TIFF_BYTE:
    case TIFF_UNDEFINED: return Variant(static_cast<const unsigned char*>(data), count);
    case TIFF_SBYTE: return Variant(static_cast<const signed char*>(data), count);
    case TIFF_ASCII: {
        std::string text(static_cast<const char*>(data), count);
        const size_t zero = text.find('\0');
        if (zero != std::string::npos) text.resize(zero);
        for (char& c : text) c = static_cast<char>(c & 0x7F);
        return Variant(text);
    }
    case TIFF_SHORT: return Variant(static_cast<const unsigned short*>(data), count);
    case TIFF_SSHORT: return Variant(static_cast<const short*>(data), count);
    case TIFF_LONG:
    case TIFF_IFD: return Variant(static_cast<const unsigned int*>(data), count);
    case TIFF_SLONG: return Variant(static_cast<const int*>(data), count);
    case TIFF_FLOAT: return Variant(static_cast<const float*>(data), count);
    case TIFF_DOUBLE: return Variant(static_cast<const double*>(data), count);
    case TIFF_LONG8:
    case TIFF_IFD8: return Variant(static_cast<const unsigned long long*>(data), count);
    case TIFF_SLONG8: return Variant(static_cast<const long long*>(data), count);
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL: {
        Variant v = setGetSize == 8 ? Variant(static_cast<const double*>(data), count)
                                    : Variant(static_cast<const float*>(data), count);
        v.convertTo(rationalsAsDouble ? Variant::DoubleArray : Variant::FloatArray);
        return v;
    }
    default: return {};
    }
}

int32_t storageCode(TIFFDataType type, int setGetSize) {
    switch (type) {
    case TIFF_BYTE: case TIFF_UNDEFINED: return Variant::UCharArray;
    case TIFF_SBYTE: return Variant::SCharArray;
    case TIFF_ASCII: return Variant::String;
    case TIFF_SHORT: return Variant::UShortArray;
    case TIFF_SSHORT: return Variant::ShortArray;
    case TIFF_LONG: case TIFF_IFD: return Variant::UIntArray;
    case TIFF_SLONG: return Variant::IntArray;
    case TIFF_FLOAT: return Variant::FloatArray;
    case TIFF_DOUBLE: return Variant::DoubleArray;
    case TIFF_LONG8: case TIFF_IFD8: return Variant::UInt64Array;
    case TIFF_SLONG8: return Variant::Int64Array;
    case TIFF_RATIONAL: case TIFF_SRATIONAL: return setGetSize == 8 ? Variant::DoubleArray : Variant::FloatArray;
    default: return Variant::Empty;
    }
}

// The value as given, except that an XMP packet travels as its bytes
// whatever form it was given in (a text would otherwise be read as numbers).
Variant tagValue(uint32_t tag, const Variant& value) {
    if (tag != TIFFTAG_XMLPACKET) return value;
    const std::string bytes = metaBytes(value);
    if (bytes.empty()) return {};
    return Variant(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

} // namespace

Variant readTiffTag(TIFF* tif, uint32_t tag, uint16_t expectedType, bool rationalsAsDouble) {
    const TIFFField* fip = TIFFFindField(tif, tag, TIFF_ANY);
    if (!fip) return {};
    TIFFDataType type = TIFFFieldDataType(fip);
    bool passCount = TIFFFieldPassCount(fip) != 0;
    int readCount = TIFFFieldReadCount(fip);
    if (tag == TIFFTAG_SMINSAMPLEVALUE || tag == TIFFTAG_SMAXSAMPLEVALUE) {
        passCount = false;
        readCount = 1;
        if (type == TIFF_NOTYPE) type = static_cast<TIFFDataType>(expectedType);
        double v = 0;
        if (!TIFFGetField(tif, tag, &v)) return {};
        return Variant(&v, 1);
    }
    if (type != expectedType) return {};
    const int setGetSize = TIFFFieldSetGetSize(fip);
    if (tag == TIFFTAG_COMPRESSION) {
        uint16_t v = 0;
        if (!TIFFGetField(tif, tag, &v)) return {};
        return Variant(static_cast<unsigned short>(v));
    }
    if (tag == TIFFTAG_PAGENUMBER) {
        uint16_t a = 0, b = 0;
        if (!TIFFGetField(tif, tag, &a, &b)) return {};
        const unsigned short both[2] = {a, b};
        return Variant(both, 2);
    }
    if (passCount) {
        void* data = nullptr;
        uint64_t count = 0;
        if (readCount == TIFF_VARIABLE2) {
            uint32_t n = 0;
            if (!TIFFGetField(tif, tag, &n, &data)) return {};
            count = n;
        } else {
            uint16_t n = 0;
            if (!TIFFGetField(tif, tag, &n, &data)) return {};
            count = n;
        }
        return fromStorage(type, setGetSize, data, count, rationalsAsDouble);
    }
    if (readCount == 1 && type != TIFF_ASCII) {
        alignas(8) unsigned char value[8] = {};
        if (!TIFFGetField(tif, tag, value)) return {};
        return fromStorage(type, setGetSize, value, 1, rationalsAsDouble);
    }
    void* data = nullptr;
    if (!TIFFGetField(tif, tag, &data) || !data) return {};
    const uint64_t count = type == TIFF_ASCII ? std::strlen(static_cast<const char*>(data)) + 1
                                              : static_cast<uint64_t>(readCount > 0 ? readCount : 0);
    return fromStorage(type, setGetSize, data, count, rationalsAsDouble);
}

void writeTiffTag(TIFF* tif, uint32_t tag, uint16_t expectedType, const Variant& value, bool) {
    const TIFFField* fip = TIFFFindField(tif, tag, TIFF_ANY);
    if (!fip || !value.isValid()) return;
    TIFFDataType type = TIFFFieldDataType(fip);
    if (type == TIFF_NOTYPE) type = static_cast<TIFFDataType>(expectedType);
    const int setGetSize = TIFFFieldSetGetSize(fip);
    Variant v = tagValue(tag, value);
    if (!v.isValid()) return;
    if (tag == TIFFTAG_SMINSAMPLEVALUE || tag == TIFFTAG_SMAXSAMPLEVALUE) {
        TIFFSetField(tif, tag, v.toDouble());
        return;
    }
    if (!v.convertTo(storageCode(type, setGetSize))) return;
    if (type == TIFF_RATIONAL) {
        for (double d : v.toDoubleArray())
            if (d < 0) return;
    }
    const uint64_t count = type == TIFF_ASCII ? 1 : v.count();
    if (TIFFFieldPassCount(fip)) {
        if (type == TIFF_ASCII) return;
        if (TIFFFieldWriteCount(fip) == TIFF_VARIABLE2) TIFFSetField(tif, tag, static_cast<uint32_t>(count), v.data());
        else TIFFSetField(tif, tag, static_cast<int>(count), v.data());
        return;
    }
    if (type == TIFF_ASCII) {
        const std::string text = v.toString();
        TIFFSetField(tif, tag, text.c_str());
        return;
    }
    if (tag == TIFFTAG_PAGENUMBER) {
        if (count != 2) return;
        const uint16_t* p = static_cast<const uint16_t*>(v.data());
        TIFFSetField(tif, tag, static_cast<int>(p[0]), static_cast<int>(p[1]));
        return;
    }
    const int writeCount = TIFFFieldWriteCount(fip);
    if (static_cast<int64_t>(count) != writeCount) return;
    if (writeCount == 1) {
        switch (type) {
        case TIFF_BYTE: case TIFF_UNDEFINED: TIFFSetField(tif, tag, static_cast<int>(v.toUChar())); break;
        case TIFF_SHORT: TIFFSetField(tif, tag, static_cast<int>(v.toUShort())); break;
        case TIFF_LONG: case TIFF_IFD: TIFFSetField(tif, tag, v.toUInt()); break;
        case TIFF_SLONG: TIFFSetField(tif, tag, v.toInt()); break;
        case TIFF_SBYTE: case TIFF_SSHORT: TIFFSetField(tif, tag, v.toInt()); break;
        case TIFF_FLOAT: case TIFF_DOUBLE: case TIFF_RATIONAL: case TIFF_SRATIONAL:
            TIFFSetField(tif, tag, v.toDouble());
            break;
        case TIFF_LONG8: case TIFF_IFD8: TIFFSetField(tif, tag, v.toUInt64()); break;
        case TIFF_SLONG8: TIFFSetField(tif, tag, v.toInt64()); break;
        default: break;
        }
        return;
    }
    TIFFSetField(tif, tag, v.data());
}

bool readTiffMetadata(TIFF* tif, MetadataMap& map, int groups, TiffStreamClient* client) {
    if (groups & TiffGroupMain) {
        for (const BaseRow& r : kBaseTags) {
            Variant v = readTiffTag(tif, r.tag, r.type, false);
            if (v.isValid()) map[r.key] = std::move(v);
        }
    }
    if (client && client->input()) {
        const bool big = TIFFIsBigEndian(tif) != 0;
        uint64_t offset = 0;
        if ((groups & TiffGroupExif) && TIFFGetField(tif, TIFFTAG_EXIFIFD, &offset) && offset)
            readExifDirectory(*client->input(), static_cast<uint64_t>(client->startOffset()), offset, big, map);
        offset = 0;
        if ((groups & TiffGroupGps) && TIFFGetField(tif, TIFFTAG_GPSIFD, &offset) && offset)
            readGpsDirectory(*client->input(), static_cast<uint64_t>(client->startOffset()), offset, big, map);
        return true;
    }
    const tdir_t d = TIFFCurrentDirectory(tif);
    uint64_t offset = 0;
    if ((groups & TiffGroupExif) && TIFFGetField(tif, TIFFTAG_EXIFIFD, &offset) && offset) {
        if (TIFFReadEXIFDirectory(tif, offset)) {
            for (const MetaTagRow& r : exifDirectoryTags()) {
                if (!r.tiffType) continue;
                Variant v = readTiffTag(tif, r.tag, r.tiffType, false);
                if (v.isValid()) map[r.key] = std::move(v);
            }
        }
        if (!TIFFSetDirectory(tif, d)) return false;
    }
    offset = 0;
    if ((groups & TiffGroupGps) && TIFFGetField(tif, TIFFTAG_GPSIFD, &offset) && offset) {
        if (TIFFReadGPSDirectory(tif, offset)) {
            for (const MetaTagRow& r : gpsDirectoryTags()) {
                Variant v = readTiffTag(tif, r.tag, r.tiffType, true);
                if (v.isValid()) map[r.key] = std::move(v);
            }
        }
        if (!TIFFSetDirectory(tif, d)) return false;
    }
    return TIFFCurrentDirectory(tif) == d || TIFFSetDirectory(tif, d);
}

bool writeTiffBaseTags(TIFF* tif, const MetadataMap& map) {
    if (!tif) return false;
    for (const BaseRow& r : kBaseTags) {
        auto it = map.find(r.key);
        if (it != map.end()) writeTiffTag(tif, r.tag, r.type, it->second, false);
    }
    return true;
}

bool hasExifOrGpsKeys(const MetadataMap& map) {
    for (const MetaTagRow& r : exifDirectoryTags())
        if (map.count(r.key)) return true;
    for (const MetaTagRow& r : gpsDirectoryTags())
        if (map.count(r.key)) return true;
    return false;
}

bool writeExifGpsDirectories(TIFF* tif, const MetadataMap& map, uint16_t page) {
    bool exif = false, gps = false;
    for (const MetaTagRow& r : exifDirectoryTags()) exif = exif || map.count(r.key);
    for (const MetaTagRow& r : gpsDirectoryTags()) gps = gps || map.count(r.key);
    if (exif && !TIFFSetField(tif, TIFFTAG_EXIFIFD, uint64_t{0})) return false;
    if (gps && !TIFFSetField(tif, TIFFTAG_GPSIFD, uint64_t{0})) return false;
    if (!exif && !gps) return true;
    if (!TIFFWriteDirectory(tif) || !TIFFSetDirectory(tif, page)) return false;
    const uint64_t mainOffset = TIFFCurrentDirOffset(tif);
    // TIFFFreeDirectory does not release the codec state that reading the
    // directory set up; changing the compression first does.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    uint64_t exifOffset = 0, gpsOffset = 0;
    if (exif) {
        TIFFFreeDirectory(tif);
        if (TIFFCreateEXIFDirectory(tif) != 0) return false;
        for (const MetaTagRow& r : exifDirectoryTags()) {
            auto it = map.find(r.key);
            if (it != map.end()) writeTiffTag(tif, r.tag, r.tiffType ? r.tiffType : r.exifType, it->second, false);
        }
        if (!TIFFWriteCustomDirectory(tif, &exifOffset)) return false;
    }
    if (gps) {
        TIFFFreeDirectory(tif);
        if (TIFFCreateGPSDirectory(tif) != 0) return false;
        for (const MetaTagRow& r : gpsDirectoryTags()) {
            auto it = map.find(r.key);
            if (it != map.end()) writeTiffTag(tif, r.tag, r.tiffType, it->second, true);
        }
        if (!TIFFWriteCustomDirectory(tif, &gpsOffset)) return false;
    }
    TIFFFreeDirectory(tif);
    if (TIFFCreateDirectory(tif) != 0) return false;
    std::map<uint32_t, Variant> values;
    if (exifOffset) values[TIFFTAG_EXIFIFD] = Variant(static_cast<unsigned long long>(exifOffset));
    if (gpsOffset) values[TIFFTAG_GPSIFD] = Variant(static_cast<unsigned long long>(gpsOffset));
    return patchTiffDirectory(tif, values, mainOffset);
}

namespace {

uint64_t swapBytes(uint64_t v, int n) {
    uint64_t r = 0;
    for (int i = 0; i < n; ++i) r |= ((v >> (8 * i)) & 0xFF) << (8 * (n - 1 - i));
    return r;
}

} // namespace

bool patchTiffDirectory(TIFF* tif, const std::map<uint32_t, Variant>& values, uint64_t offset) {
    thandle_t h = TIFFClientdata(tif);
    TIFFReadWriteProc readProc = TIFFGetReadProc(tif);
    TIFFReadWriteProc writeProc = TIFFGetWriteProc(tif);
    TIFFSeekProc seekProc = TIFFGetSeekProc(tif);
    const bool big = TIFFIsBigTIFF(tif) != 0;
    const bool swap = TIFFIsByteSwapped(tif) != 0;
    auto rd = [&](void* p, size_t n) { return readProc(h, p, static_cast<tmsize_t>(n)) == static_cast<tmsize_t>(n); };
    auto fix = [&](uint64_t v, int n) { return swap ? swapBytes(v, n) : v; };
    if (seekProc(h, offset, SEEK_SET) != offset) return false;
    uint64_t count = 0;
    if (big) {
        if (!rd(&count, 8)) return false;
        count = fix(count, 8);
    } else {
        uint16_t c = 0;
        if (!rd(&c, 2)) return false;
        count = fix(c, 2);
    }
    const size_t entrySize = big ? 20 : 12;
    std::vector<unsigned char> raw(count * entrySize);
    if (!rd(raw.data(), raw.size())) return false;
    const uint64_t first = offset + (big ? 8 : 2);
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* e = &raw[i * entrySize];
        uint16_t tag, type;
        std::memcpy(&tag, e, 2);
        std::memcpy(&type, e + 2, 2);
        tag = static_cast<uint16_t>(fix(tag, 2));
        type = static_cast<uint16_t>(fix(type, 2));
        uint64_t n = 0, valueOffset = 0;
        if (big) {
            std::memcpy(&n, e + 4, 8);
            std::memcpy(&valueOffset, e + 12, 8);
            n = fix(n, 8);
            valueOffset = fix(valueOffset, 8);
        } else {
            uint32_t n32, o32;
            std::memcpy(&n32, e + 4, 4);
            std::memcpy(&o32, e + 8, 4);
            n = fix(n32, 4);
            valueOffset = fix(o32, 4);
        }
        auto it = values.find(tag);
        if (it == values.end()) continue;
        const int width = TIFFDataWidth(static_cast<TIFFDataType>(type));
        if (width == 0) continue;
        // Rationals would need the two-integer encoding: they are left alone.
        if (type == TIFF_RATIONAL || type == TIFF_SRATIONAL) continue;
        Variant v = tagValue(tag, it->second);
        if (!v.convertTo(storageCode(static_cast<TIFFDataType>(type), width))) continue;
        if (type == TIFF_ASCII ? v.count() != n : v.count() != n) continue;
        std::vector<unsigned char> bytes(static_cast<const unsigned char*>(v.data()),
                                         static_cast<const unsigned char*>(v.data()) + n * width);
        if (swap && width > 1)
            for (size_t k = 0; k + width <= bytes.size(); k += width) std::reverse(&bytes[k], &bytes[k] + width);
        const uint64_t valueSize = n * width;
        const uint64_t at = valueSize <= (big ? 8u : 4u) ? first + i * entrySize + (big ? 12 : 8) : valueOffset;
        if (seekProc(h, at, SEEK_SET) != at) return false;
        if (writeProc(h, bytes.data(), static_cast<tmsize_t>(bytes.size())) != static_cast<tmsize_t>(bytes.size()))
            return false;
    }
    return true;
}

bool patchTiffBaseTags(TIFF* tif, const MetadataMap& map) {
    if (TIFFFlush(tif) != 1) return false;
    const uint64_t offset = TIFFCurrentDirOffset(tif);
    std::map<uint32_t, Variant> values;
    for (const BaseRow& r : kBaseTags) {
        auto it = map.find(r.key);
        if (it != map.end()) values[r.tag] = it->second;
    }
    return patchTiffDirectory(tif, values, offset);
}

TiffSampleFields readTiffSampleFields(TIFF* tif) {
    TiffSampleFields f;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &f.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &f.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &f.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &f.sampleFormat);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &f.compression);
    return f;
}

bool primeJpegTables(TIFF* tif) {
    const TiffSampleFields f = readTiffSampleFields(tif);
    if (f.compression != COMPRESSION_JPEG) return true;
    int quality = 0;
    if (!TIFFGetField(tif, TIFFTAG_JPEGQUALITY, &quality)) quality = 0;

    std::stringstream scratch;
    TiffStreamClient client;
    client.bindIOStream(scratch);
    TIFF* dummy = client.open();
    if (!dummy) return true;
    TIFFSetField(dummy, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(dummy, TIFFTAG_IMAGELENGTH, 16);
    TIFFSetField(dummy, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(dummy, TIFFTAG_SAMPLESPERPIXEL, f.samplesPerPixel);
    TIFFSetField(dummy, TIFFTAG_BITSPERSAMPLE, f.bitsPerSample);
    TIFFSetField(dummy, TIFFTAG_SAMPLEFORMAT, f.sampleFormat);
    TIFFSetField(dummy, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(dummy, TIFFTAG_PLANARCONFIG, f.planar);
    TIFFSetField(dummy, TIFFTAG_COMPRESSION, f.compression);
    if (quality >= 0) TIFFSetField(dummy, TIFFTAG_JPEGQUALITY, quality ? quality : 75);
    if (f.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(dummy, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    std::vector<unsigned char> zeros(size_t{f.samplesPerPixel} * 256, 0);
    TIFFWriteEncodedStrip(dummy, 0, zeros.data(), static_cast<tmsize_t>(zeros.size()));
    uint32_t tablesSize = 0;
    void* tables = nullptr;
    if (TIFFGetField(dummy, TIFFTAG_JPEGTABLES, &tablesSize, &tables) && tables)
        TIFFSetField(tif, TIFFTAG_JPEGTABLES, tablesSize, tables);
    float* refBW = nullptr;
    if (TIFFGetField(dummy, TIFFTAG_REFERENCEBLACKWHITE, &refBW) && refBW)
        TIFFSetField(tif, TIFFTAG_REFERENCEBLACKWHITE, refBW);
    TIFFClose(dummy);
    return true;
}

} // namespace omb
