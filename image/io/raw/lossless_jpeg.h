#pragma once
// Decoding of lossless JPEG streams (the predictive, Huffman-coded process
// with 1 to 16 bits per sample) in which raw cameras store sensor data. The
// stream is held in memory by the caller; rows come out as unsigned 16-bit
// samples, columns x components per row, components interleaved per column.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace omb {

struct LosslessJpegDecoder {
    int precision = 0;       // bits per sample after the point transform
    int rows = 0;            // lines of the frame
    int columns = 0;         // samples per line
    int components = 0;      // frame components plus the sub-sampling code
    int subsampling = 0;     // 0, or (H x V - 1) & 3 for lossless frames with sub-sampled chroma
    int predictor = 0;       // predictor selection of the scan (1 to 7)
    int restartInterval = 0x7FFFFFFF;

    int columnPredictors[6] = {};
    const uint16_t* huffman[6] = {};     // per component, points into ownedTables
    std::vector<uint16_t> ownedTables[4];  // tables 0 to 3 as defined in the stream

    std::vector<uint16_t> rowBuffer;  // two rows, alternating

    uint32_t bitBuffer = 0;
    int validBits = 0;
    bool stopped = false;

    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    const uint8_t* cursor = nullptr;
};

// Parses the markers up to the start of scan. Null when the stream does not
// start with a start-of-image marker, is malformed or truncated, or names a
// frame this decoder cannot decode. With headerOnly only the header fields are
// filled; such a decoder can only be inspected and freed.
LosslessJpegDecoder* losslessJpegStart(const uint8_t* data, size_t size, bool headerOnly);

// Decodes the next row (rows are asked for in order 0, 1, 2, ...). The row
// stays valid until the row after the next one has been decoded. Corrupt
// entropy-coded data is not reported: missing bits read as zeros.
const uint16_t* losslessJpegRow(LosslessJpegDecoder* decoder, int row);

void losslessJpegFree(LosslessJpegDecoder* decoder);

} // namespace omb
