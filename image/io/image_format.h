#pragma once
// The front door of image files: format codes, detection from the first bytes
// or the extension, the reader and writer factories, and the entry points
// that read and write images from and to streams, files and in-memory
// encoded images (ImageBlob). Reading a bzip2-compressed image stream is
// transparent.

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/shared_memory_buffer.h"
#include "base/values/variant_enum.h"
#include "image/any_image.h"
#include "image/io/image_reader.h"

namespace omb {

enum ImageFormat : int32_t {
    ImageFormatNone = 0,
    ImageFormatJPEG = 1,
    ImageFormatTIFF = 2,
    ImageFormatPNG = 3,
    ImageFormatBMP = 4,
    ImageFormatEXR = 5,
    ImageFormatPNM = 6,
    ImageFormatSGI = 7,
    ImageFormatCR2 = 8,
    ImageFormatBZ2 = 9,
    ImageFormatSEQ = 10,
    ImageFormatBIL = 11,
    ImageFormatASC = 12,
    ImageFormatXYZ = 13,
    ImageFormatARA = 14,
    ImageFormatTGA = 15,
    ImageFormatDDS = 16,
    ImageFormatJP2 = 17,
    ImageFormatWebP = 18,
    ImageFormatTerrain = 19,
    ImageFormatJXL = 20,
    ImageFormatKTX = 21,
};

// Reads 16 bytes from the current position (the stream stays after them);
// ImageFormatNone when fewer arrive or nothing matches.
ImageFormat detectImageFormat(std::istream& stream);
// By the lower-cased last extension; ImageFormatNone when unknown (".pnm" included).
ImageFormat imageFormatFromPath(const std::string& path);
std::string imageFormatExtension(ImageFormat format);
std::string imageFormatName(ImageFormat format);
std::string imageFormatMimeType(ImageFormat format);

// A new reader or writer of the format, or null when there is none.
std::unique_ptr<ImageReader> createImageReader(ImageFormat format);
std::unique_ptr<ImageWriter> createImageWriter(ImageFormat format);

// A box of the page, x1 and y1 exclusive. x1 < x0 or y1 < y0 means the whole page.
struct ImageRegion {
    uint64_t x0 = std::numeric_limits<uint64_t>::max();
    uint64_t y0 = std::numeric_limits<uint64_t>::max();
    uint64_t x1 = 0;
    uint64_t y1 = 0;
    bool isWhole() const { return x1 < x0 || y1 < y0; }
};

// Reads one page (0-based) of the stream, of a format (None: detected) into
// an image of the requested layout (count 0: the file's channels) and type
// (0: the file's). An empty image means failure. Throws std::runtime_error
// "Out of bounds image region" for a region outside the page and "Unexpected
// channel count" when the allocation disagrees with the layout. info, when
// given, receives the page's ImageInfo as stored in the file.
any_image readImageFromStream(std::istream& stream, ImageFormat format, const ImageRegion& region,
                              const ChannelLayout& layout, DataType dataType, size_t page,
                              const MetadataMap& options, ImageInfo* info, const ImageProgress& progress = {});
any_image readImageFromStream(std::istream& stream, ImageFormat format, const ChannelLayout& layout,
                              DataType dataType, size_t page, const MetadataMap& options, ImageInfo* info = nullptr,
                              const ImageProgress& progress = {});
// The whole page of a file.
any_image readImageFile(const std::string& path, const ChannelLayout& layout = {}, DataType dataType = {},
                        size_t page = 0, const MetadataMap& options = {}, const ImageProgress& progress = {});
// Reads from an open reader whose page is selected; leaves the reader open
// with the roles of the requested conversion installed.
any_image readImageFromReader(ImageReader* reader, const ImageRegion& region, const ChannelLayout& layout,
                              DataType dataType, const ImageProgress& progress = {});

bool readImageInfo(std::istream& stream, ImageFormat format, size_t page, ImageInfo& info);
bool readImageSize(std::istream& stream, ImageFormat format, uint64_t& width, uint64_t& height);
// The infos of every page; false (infos unchanged) when the file cannot be opened.
bool readImagePageInfos(std::istream& stream, ImageFormat format, std::vector<ImageInfo>& infos);

// Encodes the image; false for an empty image, an unknown format or a failed
// writer (what was written stays in the stream).
bool writeImageToStream(std::ostream& stream, ImageFormat format, const any_image& image,
                        const MetadataMap& metadata);
// Saves in the format of the path's extension. Writes a temporary file beside
// the target and renames it over the target only when the whole image was
// written, so a failed save leaves an existing file as it was. Throws
// empty_image for an empty image and file_io_error "Can't save image: <path>"
// when writing fails.
void saveImage(const std::string& path, const any_image& image, const MetadataMap& metadata = {});

// An encoded image file held in memory. Copies share the bytes; assignments
// below put fresh bytes in place.
struct ImageBlob {
    shared_memory_buffer buffer;
};

ImageBlob blobInitEmpty();
ImageBlob blobFromString(const std::string& bytes);
ImageBlob blobFromBytes(const void* data, size_t size);
// Encodes the image (format None: TIFF); std::runtime_error "Can't compress image" on failure.
ImageBlob blobFromImage(const any_image& image, ImageFormat format, const MetadataMap& metadata = {});
void encodeImageIntoBlob(ImageBlob& blob, const any_image& image, ImageFormat format,
                         const MetadataMap& metadata = {});
void blobAssignString(ImageBlob& blob, const std::string& bytes);
void blobAssignBytes(ImageBlob& blob, const void* data, size_t size);
void blobClear(ImageBlob& blob);
bool blobIsEmpty(const ImageBlob& blob);
size_t blobSize(const ImageBlob& blob);
std::string blobToString(const ImageBlob& blob);
ImageFormat detectImageFormatOfBlob(const ImageBlob& blob);
ImageInfo readImageInfoOfBlob(const ImageBlob& blob);
any_image decodeImageBlob(const ImageBlob& blob, const ChannelLayout& layout = {}, DataType dataType = {},
                          const MetadataMap& options = {});
any_image decodeImageBlobRegion(const ImageBlob& blob, const ImageRegion& region, const ChannelLayout& layout = {},
                                DataType dataType = {}, const MetadataMap& options = {});

} // namespace omb

namespace omb {
// Display names of the formats ("JPEG", "TIFF", ...).
template <>
const EnumName* enumNames<ImageFormat>();
template <>
struct VariantCustomType<ImageFormat> : VariantEnumType<ImageFormat> {};
} // namespace omb
