#pragma once
// The abstract image reader and writer behind which every raster format sits.
// A format implements a few primitives (open, select a page, read or write
// one row or one tile, close); the base turns them into region reading and
// writing with conversion of channel layout and sample type.
//
// Buffers exchanged with the primitives hold samples of the ImageInfo's type,
// interleaved in channel order, rows packed: a row holds width x channels
// samples, a tile tileHeight rows of tileWidth x channels samples. Progress
// callbacks receive percent 0 to 100 and may be empty. Failures answer false;
// exceptions of streams and codec libraries pass through.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>

#include "image/any_image.h"
#include "image/io/image_info.h"

namespace omb {

using ImageProgress = std::function<void(double)>;

class ImageReader {
public:
    virtual ~ImageReader() = default;

    // Binds the stream (kept alive by the caller, positioned at the image),
    // reads the header, selects page 0 and fills the info. Options are
    // metadata keys (MetaDecodeGrey, MetaDownscale, ...); unknown ones are ignored.
    virtual bool open(std::istream& stream, const MetadataMap& options) = 0;
    virtual bool close() = 0;
    virtual size_t currentPage() const { return 0; }
    // True when index is the current page; multi-page formats switch pages.
    virtual bool selectPage(size_t index) { return index == currentPage(); }

    // Reads the region at (x, y) of out's size into out, converting to out's
    // type and layout. Rows are asked for in increasing order, tiles row of
    // tiles by row of tiles.
    virtual bool readRegion(uint64_t x, uint64_t y, any_image& out, const ImageProgress& progress);
    virtual bool readRow(uint64_t y, void* buffer) = 0;
    virtual bool readTile(uint64_t x, uint64_t y, void* buffer) = 0;
    // Every row of the page in the file's type and layout, rows stride bytes apart.
    virtual bool readAll(void* data, size_t stride, const ImageProgress& progress);

    const ImageInfo& info() const { return info_; }
    // Installs the roles of a layout with the reader's channel count; a layout
    // of another count changes nothing.
    void setChannelLayout(const ChannelLayout& layout);

protected:
    ImageInfo info_;
};

class ImageWriter {
public:
    virtual ~ImageWriter() = default;

    // Takes the caller's info (adjusting type and layout to what the format
    // stores), binds the stream and writes what can be written up front.
    virtual bool open(std::ostream& stream, const ImageInfo& info) = 0;
    // Finishes the file; only close() makes it complete.
    virtual bool close() = 0;
    // Converts image to the writer's type and layout and writes it at (x, y):
    // rows are written whole (x must be 0), tiles anywhere.
    virtual bool writeRegion(uint64_t x, uint64_t y, const any_image& image, const ImageProgress& progress);
    virtual bool writeRow(uint64_t y, const void* data) = 0;
    virtual bool writeTile(uint64_t x, uint64_t y, const void* data);
    // Every row or tile from data in the writer's type and layout, rows stride bytes apart.
    virtual bool writeAll(const void* data, size_t stride, const ImageProgress& progress);

    const ImageInfo& info() const { return info_; }

protected:
    ImageInfo info_;
};

} // namespace omb
