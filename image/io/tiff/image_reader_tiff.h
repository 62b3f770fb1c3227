#pragma once
// TIFF reading and writing over libtiff.
//
// The reader serves striped and tiled pages, interleaved and planar samples,
// 1 to 64 bits per sample (signed, unsigned, floating point, 24-bit floats
// widened to float32), palette pages (as RGB plus further samples),
// min-is-white pages (inverted to min-is-black), JPEG-compressed YCbCr pages
// (as RGB), 8- and 16-bit CMYK pages (converted to RGB), several pages per
// file, sparse files whose missing strips and tiles read as the GDAL no-data
// value (else zero), and DNG raw pages, which
// it develops into 16-bit sRGB on the first row request.
//
// The writer writes one page: strips of 32 rows or tiles (MetaTileWidth,
// MetaTileLength), compression MetaCompression (LZW when absent) with
// MetaQuality for JPEG and WebP, MetaPredictor, the tag tables' fields with
// EXIF and GPS directories (which need a stream that can also be read back,
// a std::iostream); deflate tiles of large images are compressed on
// all cores.

#include <memory>

#include "image/io/image_reader.h"

namespace omb {

class ImageReaderTIFF : public ImageReader {
public:
    ImageReaderTIFF();
    ~ImageReaderTIFF() override;
    bool open(std::istream& stream, const MetadataMap& options) override;
    bool close() override;
    size_t currentPage() const override;
    bool selectPage(size_t index) override;
    bool readRow(uint64_t y, void* buffer) override;
    bool readTile(uint64_t x, uint64_t y, void* buffer) override;

    struct State;

private:
    bool readHeader();
    // A row or tile as the page stores it (CMYK pages before their conversion).
    bool decodeRow(uint64_t y, void* buffer);
    bool decodeTile(uint64_t x, uint64_t y, void* buffer);
    std::unique_ptr<State> s_;
};

class ImageWriterTIFF : public ImageWriter {
public:
    ImageWriterTIFF();
    ~ImageWriterTIFF() override;
    bool open(std::ostream& stream, const ImageInfo& info) override;
    bool close() override;
    bool writeRow(uint64_t y, const void* data) override;
    bool writeTile(uint64_t x, uint64_t y, const void* data) override;
    bool writeAll(const void* data, size_t stride, const ImageProgress& progress) override;

    struct State;

private:
    std::unique_ptr<State> s_;
};

} // namespace omb
