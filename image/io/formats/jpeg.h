#pragma once
// JPEG reading and writing over libjpeg-turbo. The reader decodes the main
// image and, as further pages, the images of a Multi-Picture index and a FLIR
// radiometric image (delivered as hundredths of a kelvin); it delivers CMYK
// and YCCK images as RGB (inverted inks when an Adobe marker says so), can
// decode to grey (option MetaDecodeGrey, except CMYK) and at one eighth of the
// size (MetaDownscale 8), reads rows in any order, and fills the metadata from the EXIF block,
// the XMP and extended XMP packets and the Multi-Picture index. The writer
// writes baseline grey or RGB files with the quality of MetaQuality (90 when
// absent), an EXIF block built from the metadata and the XMP packet.

#include <memory>

#include "image/io/image_reader.h"

namespace omb {

class ImageReaderJPEG : public ImageReader {
public:
    ImageReaderJPEG();
    ~ImageReaderJPEG() override;
    bool open(std::istream& stream, const MetadataMap& options) override;
    bool close() override;
    size_t currentPage() const override;
    bool selectPage(size_t index) override;
    bool readRow(uint64_t y, void* buffer) override;
    bool readTile(uint64_t, uint64_t, void*) override { return false; }

    struct State;

private:
    bool releaseDecompressor();
    bool isThermalPage(size_t index) const;
    std::unique_ptr<State> s_;
};

class ImageWriterJPEG : public ImageWriter {
public:
    ImageWriterJPEG();
    // An unfinished image is abandoned, never completed.
    ~ImageWriterJPEG() override;
    bool open(std::ostream& stream, const ImageInfo& info) override;
    // Finishes the file. Fails, leaving the file without its end marker, when
    // fewer rows than the height were written.
    bool close() override;
    bool writeRow(uint64_t y, const void* data) override;

    struct State;

private:
    std::unique_ptr<State> s_;
};

} // namespace omb
