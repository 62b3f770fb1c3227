#pragma once
// The metadata map of image files: integer keys to Variant values. It carries
// the TIFF, EXIF, GPS and Multi-Picture fields of a page and the options of
// readers and writers. A key absent from the map means the file has no such
// field (for options: the default applies). Numeric TIFF-style fields travel
// as arrays of the field's element type, texts as strings.

#include <map>
#include <string>

#include "base/values/variant.h"

namespace omb {

using MetadataMap = std::map<int, Variant>;

// Keys with a meaning of their own; the tag tables (exif.h) list the rest.
enum MetadataKey : int {
    MetaQuality = 2,            // quality of lossy writers
    MetaDecodeGrey = 3,         // reader option: decode to grey
    MetaDownscale = 4,          // reader option: downscale factor
    MetaChannelNames = 5,       // OpenEXR channel names
    MetaExifThumbnail = 6,      // bytes of the JPEG thumbnail of IFD1
    MetaPngLevel = 7,           // PNG writer: zlib compression level
    MetaPngStrategy = 8,        // PNG writer: zlib strategy
    MetaPngFilter = 9,          // PNG writer: row filters
    MetaCompression = 10,       // TIFF Compression (tag 259)
    MetaImageDescription = 12,
    MetaMake = 13,
    MetaModel = 14,
    MetaOrientation = 15,
    MetaXResolution = 16,
    MetaPredictor = 26,         // TIFF writer option
    MetaTileWidth = 27,         // TIFF writer option
    MetaTileLength = 28,        // TIFF writer option
    MetaJpegInterchangeFormat = 31,
    MetaJpegInterchangeFormatLength = 32,
    MetaXmp = 33,               // the XMP packet (tag 700)
    MetaExtendedXmp = 34,       // the extended XMP packet of JPEG files
    MetaGdalNoData = 42,
    MetaExifPointer = 45,       // tag 34665
    MetaGpsPointer = 46,        // tag 34853
    MetaFirstExifKey = 47,
    MetaDateTimeOriginal = 60,
    MetaMakerNote = 75,
    MetaLastExifKey = 114,
    MetaFirstGpsKey = 115,
    MetaGpsVersionId = 115,
    MetaLastGpsKey = 148,
    MetaMpfVersion = 149,
    MetaMpfNumberOfImages = 150,
    MetaMpfEntry = 151,
    MetaMpfIndividualNumber = 152,
    MetaSonySerial = 166,       // internal serial of Sony cameras, lower-case hex
};

// A copy of the value at key, or of fallback when the key is absent.
inline Variant metaValueOr(const MetadataMap& map, int key, const Variant& fallback) {
    auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

// The bytes of a value that carries a byte string (the XMP packets): the text
// of a String, the elements of a byte array, or the value as unsigned bytes.
std::string metaBytes(const Variant& value);

} // namespace omb
