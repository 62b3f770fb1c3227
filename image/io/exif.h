#pragma once
// EXIF blocks (the TIFF structure that JPEG APP1 segments, PNG eXIf chunks
// and TIFF EXIF/GPS directories carry) to and from metadata maps; with the
// JPEG thumbnail of IFD1, the XMP packet of the EXIF directory, the
// Multi-Picture index and the serial number Sony hides in its maker note.
//
// Readers only add to the map (replacing equal keys) and answer false for a
// bad header or an unreadable directory; fields whose values lie outside the
// block are skipped. Every value is bounded by the block it lies in, and
// directory chains that loop are cut at the first repeated directory.

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "image/io/metadata.h"

namespace omb {

// The tag tables a directory is read with.
enum class ExifTable {
    Main,          // IFD0: image fields, geo tags, EXIF and GPS pointers
    Exif,          // the EXIF directory, keys 47 to 114
    Gps,           // the GPS directory, keys 115 to 148
    XmpLookup,     // the XMP packet (tag 700) inside the EXIF directory
    Thumbnail,     // IFD1: compression and the JPEG thumbnail position
    MultiPicture,  // the Multi-Picture index and attributes
};

bool readExifBlock(const uint8_t* data, size_t size, MetadataMap& map);
// "Exif\0\0" followed by an EXIF block.
bool readExifApp1(const uint8_t* data, size_t size, MetadataMap& map);
bool isExifApp1(const uint8_t* data, size_t size);
// "MPF\0" followed by a Multi-Picture TIFF structure.
bool isMpfApp2(const uint8_t* data, size_t size);
bool readMpfApp2(const uint8_t* data, size_t size, MetadataMap& map);
bool readMpfBlock(const uint8_t* data, size_t size, MetadataMap& map);

// Reads directory `which` (0-based) of the chain, or every directory for -1.
bool readTiffIfdChain(const uint8_t* data, size_t size, ExifTable table, MetadataMap& map, int which);
// One directory at base + offset of a stream, in the given byte order.
bool readIfdFromStream(std::istream& stream, uint64_t base, uint64_t offset, bool bigEndian, ExifTable table,
                       MetadataMap& map);
bool readIfdFromBuffer(const uint8_t* data, size_t size, uint64_t offset, bool bigEndian, ExifTable table,
                       MetadataMap& map);
bool readExifDirectory(std::istream& stream, uint64_t base, uint64_t offset, bool bigEndian, MetadataMap& map);
bool readGpsDirectory(std::istream& stream, uint64_t base, uint64_t offset, bool bigEndian, MetadataMap& map);

// Writes a little-endian EXIF block of the map's fields at the stream's put
// position (offsets count from there): IFD0, then the EXIF and GPS
// directories when the map holds their fields. The stream must be seekable.
// False when the stream fails.
bool writeExifBlock(std::ostream& stream, const MetadataMap& map);
// "Exif\0\0" and then writeExifBlock.
bool writeExifApp1(std::ostream& stream, const MetadataMap& map);

} // namespace omb
