#pragma once
// Inside the zip engine: the codec library states and the little-endian
// record helpers shared by its reading and writing halves.

#include "base/io/zip_archive.h"

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <string>

namespace omb {

struct ZipArchive::Codecs {
    z_stream inflater{};
    bool inflaterReady = false;
    bz_stream bzipDecoder{};
    bool bzipDecoderReady = false;
    ZSTD_DCtx* zstdDecoder = nullptr;

    // Writing: a deflate stream that proves the entry's settings.
    z_stream checkDeflater{};
    bool checkDeflaterReady = false;
    bz_stream bzipEncoder{};
    bool bzipEncoderReady = false;
    ZSTD_CCtx* zstdEncoder = nullptr;
};

namespace zipfmt {

constexpr uint32_t localHeaderSignature = 0x04034b50;
constexpr uint32_t directoryHeaderSignature = 0x02014b50;
constexpr uint32_t endRecordSignature = 0x06054b50;
constexpr uint32_t zip64LocatorSignature = 0x07064b50;
constexpr uint32_t zip64EndRecordSignature = 0x06064b50;
constexpr uint32_t noValue32 = 0xFFFFFFFF;
// General-purpose flag bit 11: the entry's name and comment are UTF-8.
constexpr uint16_t utf8NameFlag = 0x0800;
constexpr size_t localHeaderSize = 30;
constexpr size_t directoryHeaderSize = 46;
constexpr size_t endRecordSize = 22;
constexpr size_t zip64LocatorSize = 20;
constexpr size_t zip64EndRecordSize = 56;

inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) { return get16(p) | (static_cast<uint32_t>(get16(p + 2)) << 16); }
inline uint64_t get64(const uint8_t* p) { return get32(p) | (static_cast<uint64_t>(get32(p + 4)) << 32); }

inline void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v)
{
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void put64(uint8_t* p, uint64_t v)
{
    put32(p, static_cast<uint32_t>(v));
    put32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Appends little-endian fields to a byte string.
inline void append16(std::string& s, uint16_t v)
{
    uint8_t b[2];
    put16(b, v);
    s.append(reinterpret_cast<const char*>(b), 2);
}
inline void append32(std::string& s, uint32_t v)
{
    uint8_t b[4];
    put32(b, v);
    s.append(reinterpret_cast<const char*>(b), 4);
}
inline void append64(std::string& s, uint64_t v)
{
    uint8_t b[8];
    put64(b, v);
    s.append(reinterpret_cast<const char*>(b), 8);
}

// Replaces the values given (uncompressed size, compressed size, local
// header offset; null for a value not concerned) that hold 0xFFFFFFFF with
// those of the extra field's zip64 block. False for a malformed field.
bool parseZip64Extra(const std::string& extra, uint64_t* uncompressed, uint64_t* compressed, uint64_t* offset);

// A stored entry name as UTF-8, by the entry's general-purpose flags.
std::string entryNameText(const std::string& stored, uint16_t flags);

} // namespace zipfmt
} // namespace omb
