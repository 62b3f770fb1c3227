// libFuzzer entry point of DNG development. The first bytes of an input choose
// a raw page (size, bit depth, compression, strips or tiles, mosaic layout,
// active area, levels, linearisation table); the rest is stored as its raw
// data, so runs reach the lossless JPEG decoder, the levels, demosaicing and
// the colour steps instead of the TIFF structure.
#include <tiffio.h>

#include <sstream>
#include <vector>

#include "image/io/fuzz_reading.h"
#include "image/io/tiff/tiff_stream_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace omb;
    if (size < 16) return 0;
    const uint8_t* p = data;
    const uint32_t width = 1 + p[0] % 64, height = 1 + p[1] % 64;
    const uint16_t bits = static_cast<uint16_t>(1 + p[2] % 16);
    const bool jpeg = p[3] & 1, tiled = p[3] & 2, linear = p[3] & 4, area = p[3] & 8, table = p[3] & 16;
    const uint32_t tile = 16u << (p[4] % 2);
    const uint8_t pattern[4] = {static_cast<uint8_t>(p[5] % 3), static_cast<uint8_t>(p[6] % 3),
                                static_cast<uint8_t>(p[7] % 3), static_cast<uint8_t>(p[8] % 3)};
    const uint32_t black = p[9], white = (uint32_t{p[10]} << 8 | p[11]);
    const uint32_t activeArea[4] = {p[12] % 4u, p[13] % 4u, height - p[14] % 4u, width - p[15] % 4u};
    const uint8_t* raw = data + 16;
    const size_t rawSize = size - 16;

    initLibTiff();
    std::stringstream file;
    TiffStreamClient client;
    client.bindOutput(file);
    TIFF* tif = client.open();
    if (!tif) return 0;
    const uint16_t spp = linear ? 3 : 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, linear ? 34892 : 32803);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, jpeg ? COMPRESSION_JPEG : COMPRESSION_NONE);
    const uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    const uint16_t dims[2] = {2, 2};
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dims);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    const float blackLevel = static_cast<float>(black);
    TIFFSetField(tif, TIFFTAG_BLACKLEVEL, 1, &blackLevel);
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
    if (area) TIFFSetField(tif, TIFFTAG_ACTIVEAREA, activeArea);
    if (table && rawSize >= 8) {
        std::vector<uint16_t> curve(raw, raw + 8);
        TIFFSetField(tif, TIFFTAG_LINEARIZATIONTABLE, static_cast<uint32_t>(curve.size()), curve.data());
    }
    // The raw data goes in as stored bytes, split evenly over the blocks.
    uint32_t blocks = 1;
    if (tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
        blocks = TIFFNumberOfTiles(tif);
    } else {
        const uint32_t rows = 1 + p[4] % height;
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
        blocks = TIFFNumberOfStrips(tif);
    }
    const size_t share = rawSize / blocks;
    for (uint32_t b = 0; b < blocks; ++b) {
        std::vector<uint8_t> block(raw + b * share, raw + (b + 1 == blocks ? rawSize : (b + 1) * share));
        if (block.empty()) block.push_back(0);
        const tmsize_t n = static_cast<tmsize_t>(block.size());
        if ((tiled ? TIFFWriteRawTile(tif, b, block.data(), n) : TIFFWriteRawStrip(tif, b, block.data(), n)) < 0) {
            TIFFClose(tif);
            return 0;
        }
    }
    TIFFClose(tif);
    fuzzing::readPages(file.str(), ImageFormatTIFF);
    return 0;
}
