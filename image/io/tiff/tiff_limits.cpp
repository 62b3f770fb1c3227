#include "image/io/tiff/tiff_limits.h"

#include <tiffio.h>

#include <algorithm>

namespace omb {

uint64_t tiffMaxExpansion(uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    // A run of 128 bytes takes two.
    case COMPRESSION_PACKBITS: return 64;
    // zlib's own limit is 1032:1.
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1100;
    // With 12-bit codes whose strings grow by one byte per code, a table of
    // 4094 entries yields about 1400 bytes per stored byte.
    case COMPRESSION_LZW: return 2048;
    // Every 8 x 8 block costs at least one bit; with 4 x 4 chroma
    // subsampling that is below 1400 decoded bytes per stored byte.
    case COMPRESSION_JPEG: return 2048;
    default: return 0;
    }
}

std::string checkTiffPageSizes(TIFF* tif) {
    uint32_t width = 0, height = 0;
    uint16_t spp = 1, bits = 1, compression = COMPRESSION_NONE;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (spp > kTiffMaxSamplesPerPixel)
        return std::to_string(spp) + " samples per pixel (at most " + std::to_string(kTiffMaxSamplesPerPixel) + ")";
    if (width == 0 || height == 0) return "zero image size";
    // Decoded readers widen samples to whole bytes (8, 16, 32 or 64 bits).
    const uint64_t sampleBytes = bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 32 ? 4 : 8;
    const bool tiled = TIFFIsTiled(tif) != 0;
    uint64_t blockPixels = width;
    if (tiled) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        blockPixels = uint64_t{tw} * th;
    }
    // A palette page expands every pixel by two samples.
    if (blockPixels * (spp + 2u) * sampleBytes > kTiffMaxBlockBytes) return tiled ? "tile too large" : "row too large";

    const uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    const uint32_t blocks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    // Every strip or tile has an offset of at least four bytes in the file.
    if (fileSize != 0 && blocks > fileSize / 4) return "more strips or tiles than the file can list";
    const uint64_t expansion = tiffMaxExpansion(compression);
    if (expansion == 0) return {};
    uint32_t rowsPerStrip = height;
    if (!tiled) TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, height);
    const uint32_t stripsPerPlane = static_cast<uint32_t>((uint64_t{height} + rowsPerStrip - 1) / rowsPerStrip);
    // Decoded and stored bytes of the blocks present in the file, in 128 bits
    // of headroom: a page of 2^32 x 2^32 pixels must not wrap around.
    unsigned __int128 decoded = 0, stored = 0;
    for (uint32_t i = 0; i < blocks; ++i) {
        int err = 0;
        const uint64_t count = TIFFGetStrileByteCountWithErr(tif, i, &err);
        if (err) return "unreadable strip or tile table";
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &err);
        if (err) return "unreadable strip or tile table";
        if (count == 0 && offset == 0) continue;
        uint64_t present = count;
        if (fileSize != 0) present = offset >= fileSize ? 0 : std::min(count, fileSize - offset);
        stored += present;
        if (tiled) {
            decoded += static_cast<uint64_t>(TIFFTileSize64(tif));
        } else {
            const uint32_t strip = i % stripsPerPlane;
            const uint32_t rows = std::min<uint64_t>(rowsPerStrip, height - uint64_t{strip} * rowsPerStrip);
            decoded += static_cast<uint64_t>(TIFFVStripSize64(tif, rows));
        }
    }
    if (decoded > stored * expansion) return "the strips or tiles hold fewer bytes than the image needs";
    return {};
}

} // namespace omb
