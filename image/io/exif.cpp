#include "image/io/exif.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/digest.h"
#include "image/io/metadata_tags.h"

namespace omb {

namespace {

struct TableRow {
    int key;
    uint16_t tag;
    uint16_t type;
    ExifTable sub;
    bool hasSub;
};

std::vector<TableRow> makeRows(std::span<const MetaTagRow> rows) {
    std::vector<TableRow> out;
    for (const MetaTagRow& r : rows) out.push_back({r.key, r.tag, r.exifType, ExifTable::Main, false});
    return out;
}

const std::vector<TableRow>& rowsOf(ExifTable table) {
    static const std::vector<TableRow> mainRows = {
        {12, 270, TiffAscii, ExifTable::Main, false},      {13, 271, TiffAscii, ExifTable::Main, false},
        {14, 272, TiffAscii, ExifTable::Main, false},      {15, 274, TiffShort, ExifTable::Main, false},
        {16, 282, TiffRational, ExifTable::Main, false},   {17, 283, TiffRational, ExifTable::Main, false},
        {19, 296, TiffShort, ExifTable::Main, false},      {21, 305, TiffAscii, ExifTable::Main, false},
        {22, 306, TiffAscii, ExifTable::Main, false},      {23, 315, TiffAscii, ExifTable::Main, false},
        {24, 33432, TiffAscii, ExifTable::Main, false},    {35, 33550, TiffDouble, ExifTable::Main, false},
        {37, 33922, TiffDouble, ExifTable::Main, false},   {36, 34264, TiffDouble, ExifTable::Main, false},
        {45, 34665, TiffLong, ExifTable::Exif, true},      {38, 34735, TiffShort, ExifTable::Main, false},
        {39, 34736, TiffDouble, ExifTable::Main, false},   {40, 34737, TiffAscii, ExifTable::Main, false},
        {46, 34853, TiffLong, ExifTable::Gps, true},
    };
    static const std::vector<TableRow> exifRows = makeRows(exifDirectoryTags());
    static const std::vector<TableRow> gpsRows = makeRows(gpsDirectoryTags());
    static const std::vector<TableRow> xmpRows = {{45, 34665, TiffLong, ExifTable::Main, false}};
    static const std::vector<TableRow> thumbnailRows = {
        {10, 259, TiffShort, ExifTable::Main, false},
        {31, 513, TiffLong, ExifTable::Main, false},
        {32, 514, TiffLong, ExifTable::Main, false},
    };
    static const std::vector<TableRow> mpfRows = {
        {149, 45056, TiffUndefined, ExifTable::Main, false}, {150, 45057, TiffLong, ExifTable::Main, false},
        {151, 45058, TiffUndefined, ExifTable::Main, false}, {152, 45313, TiffLong, ExifTable::Main, false},
        {157, 45573, TiffSRational, ExifTable::Main, false}, {158, 45574, TiffRational, ExifTable::Main, false},
        {159, 45575, TiffSRational, ExifTable::Main, false}, {160, 45576, TiffSRational, ExifTable::Main, false},
        {161, 45577, TiffSRational, ExifTable::Main, false}, {162, 45578, TiffSRational, ExifTable::Main, false},
        {163, 45579, TiffSRational, ExifTable::Main, false}, {164, 45580, TiffSRational, ExifTable::Main, false},
        {165, 45581, TiffSRational, ExifTable::Main, false},
    };
    switch (table) {
    case ExifTable::Main: return mainRows;
    case ExifTable::Exif: return exifRows;
    case ExifTable::Gps: return gpsRows;
    case ExifTable::XmpLookup: return xmpRows;
    case ExifTable::Thumbnail: return thumbnailRows;
    case ExifTable::MultiPicture: return mpfRows;
    }
    return mainRows;
}

// The XMP lookup table's pointer row leads to a table of its own.
const std::vector<TableRow>& subRowsOf(ExifTable table, const TableRow& row) {
    static const std::vector<TableRow> xmpSubRows = {{33, 700, TiffByte, ExifTable::Main, false}};
    if (table == ExifTable::XmpLookup) return xmpSubRows;
    return rowsOf(row.sub);
}

bool hasSubTable(ExifTable table, const TableRow& row) { return row.hasSub || table == ExifTable::XmpLookup; }

uint32_t elementSize(uint16_t type) {
    switch (type) {
    case TiffByte: case TiffAscii: case TiffSByte: case TiffUndefined: return 1;
    case TiffShort: case TiffSShort: return 2;
    case TiffLong: case TiffSLong: case TiffFloat: case TiffIfd: return 4;
    case TiffRational: case TiffSRational: case TiffDouble: return 8;
    default: return 0;
    }
}

// Random access to the bytes of a block; every read is checked against the end.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual bool read(uint64_t pos, void* out, size_t n) = 0;
    uint64_t size = 0;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t n) : data_(data) { size = n; }
    bool read(uint64_t pos, void* out, size_t n) override {
        if (pos > size || n > size - pos) return false;
        if (n) std::memcpy(out, data_ + pos, n);
        return true;
    }

private:
    const uint8_t* data_;
};

class StreamSource : public ByteSource {
public:
    StreamSource(std::istream& stream, uint64_t base) : stream_(stream), base_(base) {
        stream_.clear();
        stream_.seekg(0, std::ios::end);
        const std::streamoff end = stream_.tellg();
        size = (stream_.fail() || end < 0 || static_cast<uint64_t>(end) < base) ? 0 : static_cast<uint64_t>(end) - base;
        stream_.clear();
    }
    ~StreamSource() override { stream_.clear(); }
    bool read(uint64_t pos, void* out, size_t n) override {
        if (pos > size || n > size - pos) return false;
        stream_.clear();
        stream_.seekg(static_cast<std::streamoff>(base_ + pos));
        stream_.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        const bool ok = !stream_.fail() && static_cast<size_t>(stream_.gcount()) == n;
        stream_.clear();
        return ok;
    }

private:
    std::istream& stream_;
    uint64_t base_;
};

uint16_t get16(const uint8_t* p, bool big) {
    return big ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>((p[1] << 8) | p[0]);
}
uint32_t get32(const uint8_t* p, bool big) {
    return big ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
               : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}
uint64_t get64(const uint8_t* p, bool big) {
    const uint64_t a = get32(p, big), b = get32(p + 4, big);
    return big ? (a << 32) | b : (b << 32) | a;
}

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint8_t value[4];
};

bool readEntryBytes(ByteSource& src, const Entry& e, bool big, std::vector<uint8_t>& bytes) {
    const uint64_t total = uint64_t{elementSize(e.type)} * e.count;
    if (total == 0) return false;
    if (total <= 4) {
        bytes.assign(e.value, e.value + total);
        return true;
    }
    const uint64_t offset = get32(e.value, big);
    if (offset > src.size || total > src.size - offset) return false;  // outside the block
    bytes.resize(total);
    return src.read(offset, bytes.data(), bytes.size());
}

Variant decodeValue(ByteSource& src, const Entry& e, bool big) {
    if (e.type == TiffIfd) return {};
    std::vector<uint8_t> b;
    if (!readEntryBytes(src, e, big, b)) return {};
    const size_t n = e.count;
    switch (e.type) {
    case TiffByte:
    case TiffUndefined: return Variant(b.data(), n);
    case TiffSByte: return Variant(reinterpret_cast<const signed char*>(b.data()), n);
    case TiffAscii: {
        std::string text(b.size(), '\0');
        for (size_t i = 0; i < b.size(); ++i) text[i] = static_cast<char>(b[i] & 0x7F);
        if (!text.empty() && b.back() == 0) text.pop_back();
        return Variant(text);
    }
    case TiffShort: {
        std::vector<unsigned short> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = get16(&b[2 * i], big);
        return Variant(v);
    }
    case TiffSShort: {
        std::vector<short> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<short>(get16(&b[2 * i], big));
        return Variant(v);
    }
    case TiffLong: {
        std::vector<unsigned int> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = get32(&b[4 * i], big);
        return Variant(v);
    }
    case TiffSLong: {
        std::vector<int> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<int>(get32(&b[4 * i], big));
        return Variant(v);
    }
    case TiffFloat: {
        std::vector<float> v(n);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t bits = get32(&b[4 * i], big);
            std::memcpy(&v[i], &bits, 4);
        }
        return Variant(v);
    }
    case TiffDouble: {
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i) {
            const uint64_t bits = get64(&b[8 * i], big);
            std::memcpy(&v[i], &bits, 8);
        }
        return Variant(v);
    }
    case TiffRational:
    case TiffSRational: {
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t num = get32(&b[8 * i], big), den = get32(&b[8 * i + 4], big);
            if (num == 0) {
                v[i] = 0;
                continue;
            }
            if (den == 0) return {};
            v[i] = e.type == TiffRational
                       ? double(num) / double(den)
                       : double(static_cast<int32_t>(num)) / double(static_cast<int32_t>(den));
        }
        return Variant(v);
    }
    }
    return {};
}

bool readDirectory(ByteSource& src, uint64_t offset, bool big, std::vector<Entry>& entries) {
    uint8_t countBytes[2];
    if (!src.read(offset, countBytes, 2)) return false;
    const uint16_t n = get16(countBytes, big);
    std::vector<uint8_t> raw(size_t{n} * 12);
    if (!src.read(offset + 2, raw.data(), raw.size())) return false;
    entries.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &raw[i * 12];
        entries[i].tag = get16(p, big);
        entries[i].type = get16(p + 2, big);
        entries[i].count = get32(p + 4, big);
        std::memcpy(entries[i].value, p + 8, 4);
    }
    return true;
}

std::string hexText(const uint8_t* p, size_t n) { return toHex(std::string(reinterpret_cast<const char*>(p), n)); }

const uint8_t* sonyDecodeTable() {
    static const struct Table {
        uint8_t t[256];
        Table() {
            for (int v = 0; v < 249; ++v) t[(v * v * v) % 249] = static_cast<uint8_t>(v);
            for (int v = 249; v < 256; ++v) t[v] = static_cast<uint8_t>(v);
        }
    } table;
    return table.t;
}

void readSonyMakerNote(ByteSource& src, uint64_t p, bool big, MetadataMap& map) {
    std::vector<Entry> entries;
    if (!readDirectory(src, p, big, entries)) return;
    const std::string model = metaValueOr(map, MetaModel, Variant()).toString();
    static const char* const sixByteModels[] = {"ILCE-6100", "ILCE-6300",  "ILCE-6400",  "ILCE-6500", "ILCE-6600",
                                                "ILCE-7C",   "ILCE-7M2",   "ILCE-7RM2",  "ILCE-7RM3", "ILCE-7RM3A",
                                                "ILCE-7RM4", "ILCE-7RM4A", "ILCE-7SM2",  "ILCE-9",    "ILCE-9M2"};
    const uint8_t* table = sonyDecodeTable();
    for (const Entry& e : entries) {
        if (e.tag != 0x9050) continue;
        std::vector<uint8_t> b;
        if (!readEntryBytes(src, e, big, b) || b.size() < 142) continue;
        for (uint8_t& v : b) v = table[v];
        std::string serial;
        if (std::find(std::begin(sixByteModels), std::end(sixByteModels), model) != std::end(sixByteModels))
            serial = hexText(&b[136], 6);
        else if (model == "ILCE-7R")
            serial = hexText(&b[124], 4);
        if (serial.find_first_not_of('0') != std::string::npos) map[MetaSonySerial] = Variant(serial);
    }
}

bool readIfd(ByteSource& src, uint64_t offset, bool big, ExifTable table, const std::vector<TableRow>& rows,
             MetadataMap& map, int depth) {
    std::vector<Entry> entries;
    if (!readDirectory(src, offset, big, entries)) return false;
    for (const Entry& e : entries) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const TableRow& r) { return r.tag == e.tag; });
        if (row == rows.end()) continue;
        if (hasSubTable(table, *row)) {
            if (depth < 4)
                readIfd(src, get32(e.value, big), big, row->sub, subRowsOf(table, *row), map, depth + 1);
            continue;
        }
        if (row->key == MetaMakerNote) {
            const uint64_t at = get32(e.value, big);
            uint8_t header[12];
            if (src.read(at, header, 12) && std::memcmp(header, "SONY DSC \0\0\0", 12) == 0)
                readSonyMakerNote(src, at + 12, big, map);
            continue;
        }
        Variant v = decodeValue(src, e, big);
        if (v.isValid()) map[row->key] = std::move(v);
    }
    return true;
}

bool readHeader(const uint8_t* data, size_t size, bool& big) {
    if (size <= 7) return false;
    if (std::memcmp(data, "II\x2A\x00", 4) == 0) {
        big = false;
        return true;
    }
    if (std::memcmp(data, "MM\x00\x2A", 4) == 0) {
        big = true;
        return true;
    }
    return false;
}

// ---- writing ----

void put16(std::ostream& s, uint16_t v) {
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    s.write(b, 2);
}
void put32(std::ostream& s, uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    s.write(b, 4);
}

int32_t variantCodeOf(uint16_t type) {
    switch (type) {
    case TiffByte: case TiffUndefined: return Variant::UCharArray;
    case TiffAscii: return Variant::String;
    case TiffShort: return Variant::UShortArray;
    case TiffLong: return Variant::UIntArray;
    case TiffSByte: return Variant::SCharArray;
    case TiffSShort: return Variant::ShortArray;
    case TiffSLong: return Variant::IntArray;
    case TiffFloat: return Variant::FloatArray;
    default: return Variant::DoubleArray;
    }
}

void rationalOf(double x, uint32_t& num, uint32_t& den) {
    constexpr double kMax = 4294967295.0;
    if (!(x > 0)) {
        num = 0;
        den = 1;
    } else if (x == std::floor(x)) {
        num = x >= kMax ? 4294967295u : static_cast<uint32_t>(x);
        den = 1;
    } else if (x < 1) {
        num = static_cast<uint32_t>(x * kMax);
        den = 4294967295u;
    } else {
        num = 4294967295u;
        den = static_cast<uint32_t>(kMax / x);
    }
}

void sRationalOf(double x, int32_t& num, int32_t& den) {
    constexpr double kMax = 2147483647.0;
    if (std::isnan(x)) {
        num = 0;
        den = 1;
    } else if (x == std::floor(x)) {
        num = static_cast<int32_t>(std::clamp(x, -kMax, kMax));
        den = 1;
    } else if (x > 0 && x < 1) {
        num = static_cast<int32_t>(x * kMax);
        den = 2147483647;
    } else if (x > 1) {
        num = 2147483647;
        den = static_cast<int32_t>(kMax / x);
    } else if (x > -1) {
        num = static_cast<int32_t>(x * kMax);
        den = 2147483647;
    } else {
        num = -2147483647;
        den = static_cast<int32_t>(-kMax / x);
    }
}

// The bytes of one value in the field's little-endian form.
std::string encodeValue(const Variant& value, uint16_t type, uint32_t& count) {
    Variant v = value;
    if (!v.convertTo(variantCodeOf(type))) {
        count = 0;
        return {};
    }
    count = static_cast<uint32_t>(v.count());
    std::string out;
    if (type == TiffRational || type == TiffSRational) {
        const double* d = static_cast<const double*>(v.data());
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t num, den;
            if (type == TiffRational) {
                rationalOf(d[i], num, den);
            } else {
                int32_t sn, sd;
                sRationalOf(d[i], sn, sd);
                num = static_cast<uint32_t>(sn);
                den = static_cast<uint32_t>(sd);
            }
            for (uint32_t w : {num, den})
                for (int k = 0; k < 4; ++k) out += static_cast<char>(w >> (8 * k));
        }
        return out;
    }
    // Native element bytes are already little-endian on this platform.
    static_assert(std::endian::native == std::endian::little);
    out.assign(static_cast<const char*>(v.data()), v.size());
    return out;
}

bool writeIfd(std::ostream& s, std::streamoff P, const std::vector<TableRow>& rows, const MetadataMap& map,
              int depth) {
    if (!s.good()) return false;
    std::vector<const TableRow*> present;
    for (const TableRow& r : rows) {
        auto it = map.find(r.key);
        if (it != map.end() && it->second.count() > 0) present.push_back(&r);
    }
    if (present.empty()) return true;

    struct Pending {
        std::streamoff entryPos;
        std::string bytes;
        const TableRow* row;
    };
    std::vector<Pending> large, subs;
    put16(s, static_cast<uint16_t>(present.size()));
    for (const TableRow* r : present) {
        const std::streamoff entryPos = s.tellp();
        uint32_t count = 0;
        std::string bytes = encodeValue(map.at(r->key), r->type, count);
        put16(s, r->tag);
        put16(s, r->type);
        put32(s, count);
        if (r->hasSub) {
            put32(s, 0);
            subs.push_back({entryPos, {}, r});
        } else if (bytes.size() <= 4) {
            bytes.resize(4, '\0');
            s.write(bytes.data(), 4);
        } else {
            put32(s, 0);
            large.push_back({entryPos, std::move(bytes), r});
        }
    }
    put32(s, 0);
    for (Pending& p : large) {
        s.seekp(0, std::ios::end);
        const std::streamoff at = s.tellp();
        s.write(p.bytes.data(), static_cast<std::streamsize>(p.bytes.size()));
        s.seekp(p.entryPos + 8);
        put32(s, static_cast<uint32_t>(at - P));
    }
    for (Pending& p : subs) {
        s.seekp(0, std::ios::end);
        const std::streamoff at = s.tellp();
        if (depth > 2 || !writeIfd(s, P, rowsOf(p.row->sub), map, depth + 1)) return false;
        s.seekp(p.entryPos + 8);
        put32(s, static_cast<uint32_t>(at - P));
    }
    s.seekp(0, std::ios::end);
    return s.good();
}

bool anyKeyOf(const MetadataMap& map, std::span<const MetaTagRow> rows) {
    for (const MetaTagRow& r : rows)
        if (map.count(r.key)) return true;
    return false;
}

} // namespace

bool readTiffIfdChain(const uint8_t* data, size_t size, ExifTable table, MetadataMap& map, int which) {
    bool big = false;
    if (!readHeader(data, size, big)) return false;
    MemorySource src(data, size);
    uint64_t d = get32(data + 4, big);
    std::set<uint64_t> visited;
    for (int i = 0; d != 0; ++i) {
        if (!visited.insert(d).second) break;  // the chain loops
        if (i == which || which < 0) {
            if (!readIfd(src, d, big, table, rowsOf(table), map, 0)) return false;
        }
        if (i == which || d + 2 > size) break;
        const uint64_t n = get16(data + d, big);
        if (d + 6 + 12 * n > size) break;
        d = get32(data + d + 2 + 12 * n, big);
    }
    return true;
}

bool readIfdFromStream(std::istream& stream, uint64_t base, uint64_t offset, bool bigEndian, ExifTable table,
                       MetadataMap& map) {
    StreamSource src(stream, base);
    return readIfd(src, offset, bigEndian, table, rowsOf(table), map, 0);
}

bool readIfdFromBuffer(const uint8_t* data, size_t size, uint64_t offset, bool bigEndian, ExifTable table,
                       MetadataMap& map) {
    MemorySource src(data, size);
    return readIfd(src, offset, bigEndian, table, rowsOf(table), map, 0);
}

bool readExifDirectory(std::istream& stream, uint64_t base, uint64_t offset, bool bigEndian, MetadataMap& map) {
    return readIfdFromStream(stream, base, offset, bigEndian, ExifTable::Exif, map);
}

bool readGpsDirectory(std::istream& stream, uint64_t base, uint64_t offset, bool bigEndian, MetadataMap& map) {
    return readIfdFromStream(stream, base, offset, bigEndian, ExifTable::Gps, map);
}

bool readExifBlock(const uint8_t* data, size_t size, MetadataMap& map) {
    if (!readTiffIfdChain(data, size, ExifTable::Main, map, 0)) return false;
    if (!readTiffIfdChain(data, size, ExifTable::XmpLookup, map, 0)) return false;
    MetadataMap scratch;
    if (readTiffIfdChain(data, size, ExifTable::Thumbnail, scratch, 1)) {
        const uint64_t o = metaValueOr(scratch, MetaJpegInterchangeFormat, Variant()).toUInt64();
        const uint64_t n = metaValueOr(scratch, MetaJpegInterchangeFormatLength, Variant()).toUInt64();
        if (o != 0 && n != 0 && o <= size && n <= size - o) map[MetaExifThumbnail] = Variant(data + o, n);
    }
    return true;
}

bool isExifApp1(const uint8_t* data, size_t size) {
    return size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0;
}

bool readExifApp1(const uint8_t* data, size_t size, MetadataMap& map) {
    if (!isExifApp1(data, size)) return false;
    return readExifBlock(data + 6, size - 6, map);
}

bool isMpfApp2(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, "MPF\0", 4) == 0; }

bool readMpfBlock(const uint8_t* data, size_t size, MetadataMap& map) {
    return readTiffIfdChain(data, size, ExifTable::MultiPicture, map, -1);
}

bool readMpfApp2(const uint8_t* data, size_t size, MetadataMap& map) {
    if (!isMpfApp2(data, size)) return false;
    return readMpfBlock(data + 4, size - 4, map);
}

bool writeExifBlock(std::ostream& stream, const MetadataMap& map) {
    const std::streamoff P = stream.tellp();
    stream.write("II", 2);
    put16(stream, 42);
    put32(stream, 8);
    if (!stream.good() || P < 0) return false;
    MetadataMap copy = map;
    // Directory pointers are written only for directories that have fields.
    copy.erase(MetaExifPointer);
    copy.erase(MetaGpsPointer);
    if (anyKeyOf(map, exifDirectoryTags())) copy[MetaExifPointer] = Variant(0u);
    if (anyKeyOf(map, gpsDirectoryTags())) copy[MetaGpsPointer] = Variant(0u);
    return writeIfd(stream, P, rowsOf(ExifTable::Main), copy, 0);
}

bool writeExifApp1(std::ostream& stream, const MetadataMap& map) {
    stream.write("Exif\0\0", 6);
    if (!stream.good()) return false;
    return writeExifBlock(stream, map);
}

} // namespace omb
