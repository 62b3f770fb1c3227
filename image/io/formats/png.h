#pragma once
// PNG reading and writing over libpng. Every PNG reads as grey, grey with
// alpha, RGB or RGBA samples of 8 or 16 bits (16-bit samples in the machine's
// little-endian order), with the eXIf chunk and the "XML:com.adobe.xmp" text
// chunk in the metadata; the whole image is decoded on the first row request.
// The writer takes its colour type from the roles and its depth from the
// sample type (8 bits for int8 and uint8, else 16), writes an eXIf chunk of
// the metadata and the XMP packet, and takes the zlib level, strategy and row
// filters from MetaPngLevel, MetaPngStrategy and MetaPngFilter.

#include <memory>

#include "image/io/image_reader.h"

namespace omb {

class ImageReaderPNG : public ImageReader {
public:
    ImageReaderPNG();
    ~ImageReaderPNG() override;
    bool open(std::istream& stream, const MetadataMap& options) override;
    bool close() override;
    bool readRow(uint64_t y, void* buffer) override;
    bool readTile(uint64_t, uint64_t, void*) override { return false; }

    struct State;

private:
    void destroy();
    std::unique_ptr<State> s_;
};

class ImageWriterPNG : public ImageWriter {
public:
    ImageWriterPNG();
    ~ImageWriterPNG() override;
    bool open(std::ostream& stream, const ImageInfo& info) override;
    // Fails, without writing the end of the file, when fewer rows than the
    // height were written.
    bool close() override;
    bool writeRow(uint64_t y, const void* data) override;

    struct State;

private:
    void destroy();
    std::unique_ptr<State> s_;
};

} // namespace omb
