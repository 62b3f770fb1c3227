#pragma once
// Moving metadata maps to and from TIFF fields through libtiff: one field at a
// time, the fields of a page (main directory, EXIF and GPS directories), the
// EXIF and GPS directories of a page being written, overwriting values of a
// directory already in the file, and JPEG tables of JPEG-compressed pages.

#include <cstdint>
#include <map>

#include "image/io/metadata.h"

typedef struct tiff TIFF;

namespace omb {

class TiffStreamClient;

// Groups of readTiffMetadata.
enum TiffTagGroup : int {
    TiffGroupMain = 1,
    TiffGroupExif = 2,
    TiffGroupGps = 4,
    TiffGroupAll = 7,
};

// The fields that lay out the samples of the current directory, with
// libtiff's defaults where absent (photometric: 1, min-is-black).
struct TiffSampleFields {
    uint16_t planar = 1;
    uint16_t samplesPerPixel = 1;
    uint16_t bitsPerSample = 1;
    uint16_t sampleFormat = 1;
    uint16_t photometric = 1;
    uint16_t compression = 1;
};
TiffSampleFields readTiffSampleFields(TIFF* tif);

// One field of the current directory as a Variant of the field's type
// (numbers as arrays, ASCII as a string with bit 7 cleared, Compression as a
// single unsigned 16-bit value); empty when absent, of another type than
// expected, or not readable.
Variant readTiffTag(TIFF* tif, uint32_t tag, uint16_t expectedType, bool rationalsAsDouble);
// Sets one field; does nothing when the value does not fit the field.
void writeTiffTag(TIFF* tif, uint32_t tag, uint16_t expectedType, const Variant& value, bool rationalsAsDouble);

// Reads the fields of the current directory into the map. With a client whose
// input is set, the EXIF and GPS directories are parsed from its stream.
bool readTiffMetadata(TIFF* tif, MetadataMap& map, int groups, TiffStreamClient* client);
bool writeTiffBaseTags(TIFF* tif, const MetadataMap& map);
bool hasExifOrGpsKeys(const MetadataMap& map);
// Writes the EXIF and GPS directories of page `page` and links them to it.
bool writeExifGpsDirectories(TIFF* tif, const MetadataMap& map, uint16_t page);
// Overwrites the values of the directory at file offset `offset` for the tags
// of the map whose element count matches the stored one.
bool patchTiffDirectory(TIFF* tif, const std::map<uint32_t, Variant>& values, uint64_t offset);
bool patchTiffBaseTags(TIFF* tif, const MetadataMap& map);
// For a JPEG-compressed page being written: the tables that libtiff would
// write, taken from a dummy page of the same parameters.
bool primeJpegTables(TIFF* tif);

} // namespace omb
