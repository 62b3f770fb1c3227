#pragma once
// Demosaicing of Bayer colour-filter mosaics by adaptive homogeneity-directed
// interpolation: each missing colour is estimated along the row and along the
// column, and each pixel takes the estimate of the more homogeneous direction.

#include <cstddef>
#include <cstdint>

namespace omb {

// The 2 x 2 filter layout: bits 24-31 give the colour of (even row, even
// column), 16-23 (even row, odd column), 8-15 (odd row, even column), 0-7
// (odd row, odd column); 0 red, 1 green, 2 blue. 0x00010102 is RG/GB.
using cfaPattern = uint32_t;

inline int cfaColor(cfaPattern pattern, int64_t row, int64_t column) {
    const int shift = 24 - 16 * static_cast<int>(row & 1) - 8 * static_cast<int>(column & 1);
    return static_cast<int>((pattern >> shift) & 0xFF);
}

// Turns a 16-bit mosaic (stride in samples) into 16-bit RGB (three samples a
// pixel, stride in samples); every output sample of the width x height area is
// written. Rows run in parallel when the calling thread's parallelism switch
// is on; the first exception of a worker is rethrown after the loop. Images
// narrower or lower than 3 pixels take the green estimate for colours that
// have no neighbour. Returns true when every row was produced.
bool demosaicAHD(const uint16_t* mosaic, size_t mosaicStride, uint16_t* output, size_t outputStride, size_t width,
                 size_t height, cfaPattern pattern);

} // namespace omb
