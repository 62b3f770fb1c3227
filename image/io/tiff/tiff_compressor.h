#pragma once
// Deflate compression of one TIFF tile or strip, with TIFF predictors, so that
// writers can compress tiles on worker threads and hand libtiff the finished
// bytes. One compressor per worker; its buffers are reused from tile to tile.

#include <cstdint>
#include <string>
#include <vector>

#include "image/any_image.h"

namespace omb {

class TiffCompressor {
public:
    void setSize(uint64_t width, uint64_t rows) {
        width_ = width;
        rows_ = rows;
    }
    // 0: the natural width of the image's sample type.
    void setBitsPerSample(int bits) { bitsPerSample_ = bits; }
    // 1 none, 2 horizontal differencing, 3 floating point.
    void setPredictor(int predictor) { predictor_ = predictor; }

    // A complete zlib stream of width x rows x channels samples laid out as the
    // file stores them; pixels outside the image are zero. Throws
    // std::runtime_error "TiffCompressor: Unsupported data type" or
    // "TiffCompressor: Unsupported bits per sample count".
    std::string compress(const any_image& image);

    // The uncompressed bytes of the last compress() (the predictor applied).
    const std::vector<uint8_t>& rowBuffer() const { return rowBuffer_; }

private:
    int bitsPerSample_ = 0;
    int predictor_ = 0;
    uint64_t width_ = 0;
    uint64_t rows_ = 0;
    std::vector<uint8_t> rowBuffer_;
    std::vector<uint8_t> output_;
};

// Horizontal differencing of rows of rowLength elements of elementSize bytes,
// each minus the one stride elements before it (modular arithmetic).
void horizontalDifference(uint8_t* data, uint64_t rows, uint64_t rowLength, uint64_t stride, int elementSize);

} // namespace omb
