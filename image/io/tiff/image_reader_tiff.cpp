#include "image/io/tiff/image_reader_tiff.h"

#include <tiffio.h>
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/parallelism.h"
#include "image/io/tiff/dng.h"
#include "image/io/tiff/tiff_compressor.h"
#include "image/io/tiff/tiff_limits.h"
#include "image/io/tiff/tiff_stream_client.h"
#include "image/io/tiff/tiff_tags.h"

namespace omb {

// The sample fields are those of the current page.
struct ImageReaderTIFF::State : TiffSampleFields {
    TiffStreamClient client;
    TIFF* tif = nullptr;
    int64_t currentPage = -1;
    uint64_t stripCursor = 0;
    uint32_t rowsPerStrip = 0;
    Variant noData;
    std::vector<uint8_t> scanline;
    std::vector<uint16_t> colorMap;
    std::vector<uint8_t> planarBlock;
    int64_t cachedBlock = -1;
    DngProfile dng;
    std::vector<uint16_t> developed;
    // CMYK pages decode their four inks (and extra samples) here and are
    // delivered as RGB.
    bool cmyk = false;
    std::vector<uint8_t> inks;
};

namespace {

DataType dataTypeFor(uint16_t format, uint16_t bits) {
    if (format == SAMPLEFORMAT_IEEEFP) {
        if (bits == 16) return DataType16f;
        if (bits == 24 || bits == 32) return DataType32f;
        if (bits == 64) return DataType64f;
        return DataTypeUndefined;
    }
    const bool isSigned = format == SAMPLEFORMAT_INT;
    if (bits >= 1 && bits <= 8) return isSigned ? DataType8i : DataType8u;
    if (bits >= 9 && bits <= 16) return isSigned ? DataType16i : DataType16u;
    if (bits == 32) return isSigned ? DataType32i : DataType32u;
    if (bits == 64) return isSigned ? DataType64i : DataType64u;
    return DataTypeUndefined;
}

bool isRaw(uint16_t photometric) { return photometric == 32803 || photometric == 34892; }

// 24-bit floats of TIFF (1 sign, 7 exponent bits with bias 63, 16 mantissa bits) to float32.
float float24ToFloat(uint32_t v) {
    const uint32_t sign = (v >> 23) & 1;
    int32_t e = static_cast<int32_t>((v >> 16) & 0x7F);
    uint32_t m = v & 0xFFFF;
    uint32_t bits;
    if (e == 0x7F) {
        bits = (sign << 31) | (0xFFu << 23) | (m << 7);
    } else if (e == 0) {
        if (m == 0) {
            bits = sign << 31;
        } else {
            while (!(m & 0x10000)) {
                m <<= 1;
                --e;
            }
            m &= 0xFFFF;
            bits = (sign << 31) | (static_cast<uint32_t>(e + 1 - 63 + 127) << 23) | (m << 7);
        }
    } else {
        bits = (sign << 31) | (static_cast<uint32_t>(e - 63 + 127) << 23) | (m << 7);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Samples packed most significant bit first into the element type.
void unpackSamples(const uint8_t* src, void* dst, uint64_t count, uint16_t bits, uint16_t format, DataType type) {
    if (format == SAMPLEFORMAT_IEEEFP && bits == 24) {
        float* out = static_cast<float*>(dst);
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* p = src + 3 * i;
            out[i] = float24ToFloat(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16);
        }
        return;
    }
    uint64_t acc = 0;
    int have = 0;
    const uint8_t* p = src;
    const uint32_t mask = (1u << bits) - 1;
    for (uint64_t i = 0; i < count; ++i) {
        while (have < bits) {
            acc = (acc << 8) | *p++;
            have += 8;
        }
        const uint32_t v = static_cast<uint32_t>(acc >> (have - bits)) & mask;
        have -= bits;
        if (type == DataType8u || type == DataType8i) {
            uint8_t b = (bits == 1 || bits == 2 || bits == 4) ? static_cast<uint8_t>(v * 255 / mask)
                                                              : static_cast<uint8_t>(v << (8 - bits));
            static_cast<uint8_t*>(dst)[i] = b;
        } else {
            static_cast<uint16_t*>(dst)[i] = static_cast<uint16_t>(v << (16 - bits));
        }
    }
}

} // namespace

ImageReaderTIFF::ImageReaderTIFF() : s_(std::make_unique<State>()) {}

ImageReaderTIFF::~ImageReaderTIFF() { close(); }

size_t ImageReaderTIFF::currentPage() const { return static_cast<size_t>(s_->currentPage); }

bool ImageReaderTIFF::close() {
    if (s_->tif) TIFFClose(s_->tif);
    s_->tif = nullptr;
    s_->colorMap.clear();
    s_->currentPage = -1;
    return true;
}

bool ImageReaderTIFF::open(std::istream& stream, const MetadataMap&) {
    initLibTiff();
    close();
    State& s = *s_;
    s.client.reset();
    s.client.bindInput(stream);
    s.currentPage = 0;
    s.stripCursor = 0;
    s.cachedBlock = -1;
    info_ = ImageInfo();
    s.developed.clear();
    s.tif = s.client.open();
    if (!s.tif) {
        s.currentPage = -1;
        return false;
    }
    return readHeader();
}

bool ImageReaderTIFF::selectPage(size_t index) {
    State& s = *s_;
    if (!s.tif) return false;
    if (static_cast<int64_t>(index) == s.currentPage) return true;
    bool ok;
    if (index == static_cast<size_t>(s.currentPage + 1) && index != 0) {
        ok = TIFFReadDirectory(s.tif) == 1;
    } else {
        ok = index <= std::numeric_limits<tdir_t>::max() - 1 && TIFFSetDirectory(s.tif, static_cast<tdir_t>(index)) == 1;
    }
    if (!ok) {
        s.currentPage = -1;
        s.client.rethrowCaptured();
        return false;
    }
    s.currentPage = static_cast<int64_t>(index);
    s.stripCursor = 0;
    s.cachedBlock = -1;
    s.developed.clear();
    return readHeader();
}

bool ImageReaderTIFF::readHeader() {
    State& s = *s_;
    TIFF* tif = s.tif;
    s.dng = DngProfile();
    readDngProfile(tif, s.dng);
    MetadataMap metadata;
    if (!readTiffMetadata(tif, metadata, TiffGroupAll, &s.client)) return false;
    if (s.dng.version != 0) {
        uint32_t subfileType = 0;
        TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &subfileType);
        uint16_t subCount = 0;
        uint64_t* subIfds = nullptr;
        if (subfileType == 1 && TIFFGetField(tif, TIFFTAG_SUBIFD, &subCount, &subIfds) && subCount > 0) {
            if (!TIFFSetSubDirectory(tif, subIfds[0])) {
                s.client.rethrowCaptured();
                return false;
            }
        }
        if (!readDngRawParameters(tif, s.dng)) return false;
    }
    if (const std::string problem = checkTiffPageSizes(tif); !problem.empty()) {
        std::fprintf(stderr, "Invalid %s: %s\n", s.dng.version != 0 ? "DNG" : "TIFF", problem.c_str());
        return false;
    }
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        return false;
    TiffSampleFields fields = readTiffSampleFields(tif);
    const uint16_t spp = fields.samplesPerPixel, bps = fields.bitsPerSample, compression = fields.compression;
    uint16_t& photometric = fields.photometric;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    uint32_t tileWidth = 0, tileHeight = 0, rowsPerStrip = 0;
    const bool tiled = TIFFIsTiled(tif) != 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
        if (tileWidth == 0 || tileHeight == 0) return false;
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    }
    // CMYK pages arrive as RGB; ink sets other than CMYK keep their channels.
    uint16_t inkSet = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
    const bool cmyk = photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && spp == extraCount + 4;
    if (cmyk && (fields.sampleFormat == SAMPLEFORMAT_INT || fields.sampleFormat == SAMPLEFORMAT_IEEEFP ||
                 (bps != 8 && bps != 16))) {
        std::fprintf(stderr, "Unsupported TIFF: CMYK of %u-bit samples\n", unsigned{bps});
        return false;
    }
    if (!isRaw(photometric) && compression == COMPRESSION_JPEG && photometric != PHOTOMETRIC_SEPARATED) {
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    } else if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (bps > 8 || !TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) return false;
        const size_t n = size_t{1} << bps;
        s.colorMap.assign(r, r + n);
        s.colorMap.insert(s.colorMap.end(), g, g + n);
        s.colorMap.insert(s.colorMap.end(), b, b + n);
    }
    s.rowsPerStrip = rowsPerStrip;
    static_cast<TiffSampleFields&>(s) = fields;
    s.cmyk = cmyk;

    info_ = ImageInfo();
    info_.width = width;
    info_.height = height;
    info_.channels = spp;
    info_.tileWidth = tileWidth;
    info_.tileHeight = tileHeight;
    info_.stripRows = tiled ? 0 : std::min<uint64_t>(height, rowsPerStrip);
    info_.dataType = dataTypeFor(fields.sampleFormat, bps);
    if (info_.dataType == DataTypeUndefined || spp == 0) return false;

    ChannelLayout layout;
    if (isRaw(photometric)) {
        layout = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
        if (bps > 16) return false;
        // Development reads one sample per pixel of a mosaic and three of linear raw data.
        if (spp != (photometric == 32803 ? 1 : 3)) {
            std::fprintf(stderr, "Invalid DNG: %u samples per pixel on a raw page\n", unsigned{spp});
            return false;
        }
    } else {
        layout = ChannelLayout(photometric == PHOTOMETRIC_PALETTE ? spp + 2u : cmyk ? spp - 1u : spp);
        if ((photometric == PHOTOMETRIC_RGB && spp >= extraCount + 3) || photometric == PHOTOMETRIC_PALETTE || cmyk) {
            layout.roles[ChannelRed] = 0;
            layout.roles[ChannelGreen] = 1;
            layout.roles[ChannelBlue] = 2;
        }
        for (uint16_t j = 0; j < extraCount; ++j)
            if (extra[j] == EXTRASAMPLE_ASSOCALPHA || extra[j] == EXTRASAMPLE_UNASSALPHA)
                layout.roles[ChannelAlpha] = static_cast<int64_t>(layout.count) - extraCount + j;
    }
    info_.setChannelLayout(layout);
    info_.metadata[MetaCompression] = Variant(static_cast<int>(compression));
    for (auto& [key, value] : metadata) info_.metadata[key] = value;
    if (isRaw(photometric)) {
        info_.tileWidth = info_.tileHeight = 0;
        info_.width = s.dng.cropWidth;
        info_.height = s.dng.cropHeight;
        info_.stripRows = 0;
        if (info_.dataType != DataType8u && info_.dataType != DataType16u) info_.dataType = DataType16u;
    }
    s.noData.clear();
    if (auto it = info_.metadata.find(MetaGdalNoData); it != info_.metadata.end()) {
        Variant v(it->second.toString());
        if (v.convertTo(variantArrayType(info_.dataType)) && v.count() >= 1) s.noData = v;
    }
    return true;
}

namespace {

bool missingStrile(TIFF* tif, uint32_t index) {
    int err = 0;
    const uint64_t count = TIFFGetStrileByteCountWithErr(tif, index, &err);
    if (err) return false;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, index, &err);
    return !err && count == 0 && offset == 0;
}

void fillNoData(const Variant& noData, void* buffer, uint64_t samples, uint64_t sampleSize) {
    if (!noData.isValid()) {
        std::memset(buffer, 0, samples * sampleSize);
        return;
    }
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (uint64_t i = 0; i < samples; ++i) std::memcpy(p + i * sampleSize, noData.data(), sampleSize);
}

void invertMinIsWhite(void* buffer, uint64_t samples, DataType type) {
    if (type == DataType8u) {
        uint8_t* p = static_cast<uint8_t*>(buffer);
        for (uint64_t i = 0; i < samples; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
    } else if (type == DataType16u) {
        uint16_t* p = static_cast<uint16_t*>(buffer);
        for (uint64_t i = 0; i < samples; ++i) p[i] = static_cast<uint16_t>(65535 - p[i]);
    }
}

void expandPalette(const uint8_t* src, uint8_t* dst, uint64_t pixels, uint16_t spp, uint16_t bits,
                   const std::vector<uint16_t>& map) {
    const uint64_t k = 8 / bits;
    const uint32_t mask = (1u << bits) - 1;
    const size_t n = size_t{1} << bits;
    for (uint64_t i = 0; i < pixels; ++i) {
        for (uint16_t j = 0; j < spp; ++j) {
            const uint64_t e = i * spp + j;
            const uint32_t v = (src[e / k] >> (bits * (k - 1 - e % k))) & mask;
            if (j == 0) {
                *dst++ = static_cast<uint8_t>(map[v] / 257);
                *dst++ = static_cast<uint8_t>(map[n + v] / 257);
                *dst++ = static_cast<uint8_t>(map[2 * n + v] / 257);
            } else {
                *dst++ = static_cast<uint8_t>(v * 255 / mask);
            }
        }
    }
}

// Ink coverage to RGB as image viewers convert it (0 is no ink):
// red = (1 - cyan) (1 - black), and so on, rounded; extra samples follow.
template <class T>
void cmykPixelsToRgb(const T* src, T* dst, uint64_t pixels, uint64_t samples) {
    constexpr uint64_t full = std::numeric_limits<T>::max();
    for (uint64_t i = 0; i < pixels; ++i, src += samples) {
        const uint64_t white = full - src[3];
        for (int c = 0; c < 3; ++c) *dst++ = static_cast<T>(((full - src[c]) * white + full / 2) / full);
        for (uint64_t e = 4; e < samples; ++e) *dst++ = src[e];
    }
}

void cmykToRgb(const uint8_t* src, void* dst, uint64_t pixels, uint64_t samples, DataType type) {
    if (type == DataType16u)
        cmykPixelsToRgb(reinterpret_cast<const uint16_t*>(src), static_cast<uint16_t*>(dst), pixels, samples);
    else
        cmykPixelsToRgb(src, static_cast<uint8_t*>(dst), pixels, samples);
}

bool readStripRow(ImageReaderTIFF::State& s, uint64_t row, void* buffer, uint16_t plane) {
    const uint64_t step = s.compression == COMPRESSION_NONE || s.rowsPerStrip == 0 ? 1 : s.rowsPerStrip;
    if (row < s.stripCursor) s.stripCursor = 0;
    s.stripCursor = std::max(s.stripCursor, step * (row / step));
    while (s.stripCursor <= row) {
        if (TIFFReadScanline(s.tif, buffer, static_cast<uint32_t>(s.stripCursor), plane) < 0) {
            s.client.rethrowCaptured();
            return false;
        }
        ++s.stripCursor;
    }
    return true;
}

} // namespace

bool ImageReaderTIFF::readRow(uint64_t row, void* buffer) {
    State& s = *s_;
    if (!s.cmyk) return decodeRow(row, buffer);
    s.inks.resize(info_.width * s.samplesPerPixel * DataTypeInfo(info_.dataType).bytes);
    if (!decodeRow(row, s.inks.data())) return false;
    cmykToRgb(s.inks.data(), buffer, info_.width, s.samplesPerPixel, info_.dataType);
    return true;
}

bool ImageReaderTIFF::readTile(uint64_t x, uint64_t y, void* buffer) {
    State& s = *s_;
    if (!s.cmyk) return decodeTile(x, y, buffer);
    const uint64_t n = info_.tileWidth * info_.tileHeight;
    s.inks.resize(n * s.samplesPerPixel * DataTypeInfo(info_.dataType).bytes);
    if (!decodeTile(x, y, s.inks.data())) return false;
    cmykToRgb(s.inks.data(), buffer, n, s.samplesPerPixel, info_.dataType);
    return true;
}

bool ImageReaderTIFF::decodeRow(uint64_t row, void* buffer) {
    State& s = *s_;
    // Samples per pixel as decoded: the page's, except that palette pages expand.
    const uint64_t channels = s.cmyk ? s.samplesPerPixel : info_.channels;
    if (!s.tif || row >= info_.height) return false;
    const uint64_t sampleSize = DataTypeInfo(info_.dataType).bytes;
    if (isRaw(s.photometric)) {
        if (s.developed.empty() && !developDng(s.tif, s.client, s.dng, s.developed)) {
            s.developed.clear();
            return false;
        }
        const uint64_t w = s.dng.width;
        const uint64_t first = ((row + s.dng.cropY + s.dng.top) * w + s.dng.cropX + s.dng.left) * 3;
        const uint64_t count = info_.width * 3;
        if (first > s.developed.size() || count > s.developed.size() - first) {
            std::fprintf(stderr, "Out of range DNG buffer access (size: %zu offset: %llu count: %llu)\n",
                         s.developed.size(), static_cast<unsigned long long>(first),
                         static_cast<unsigned long long>(count));
            return false;
        }
        if (info_.dataType == DataType16u) {
            std::memcpy(buffer, s.developed.data() + first, count * 2);
        } else if (info_.dataType == DataType8u) {
            uint8_t* out = static_cast<uint8_t*>(buffer);
            for (uint64_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(s.developed[first + i] >> 8);
        } else {
            return false;
        }
        return true;
    }
    if (missingStrile(s.tif, TIFFComputeStrip(s.tif, static_cast<uint32_t>(row), 0))) {
        fillNoData(s.noData, buffer, info_.width * channels, sampleSize);
        return true;
    }
    if (s.photometric == PHOTOMETRIC_PALETTE) {
        s.scanline.resize(static_cast<size_t>(TIFFScanlineSize64(s.tif)));
        if (!readStripRow(s, row, s.scanline.data(), 0)) return false;
        expandPalette(s.scanline.data(), static_cast<uint8_t*>(buffer), info_.width, s.samplesPerPixel,
                      s.bitsPerSample, s.colorMap);
        return true;
    }
    if (s.planar == PLANARCONFIG_SEPARATE && channels > 1) {
        const uint64_t rps = s.rowsPerStrip ? s.rowsPerStrip : info_.height;
        const uint64_t start = rps * (row / rps);
        const uint64_t rows = std::min(rps, info_.height - start);
        const uint64_t planeRow = info_.width * sampleSize;
        if (s.cachedBlock != static_cast<int64_t>(start)) {
            if (sampleSize * 8 != s.bitsPerSample) return false;
            s.planarBlock.resize(channels * rows * planeRow);
            s.cachedBlock = -1;
            for (uint16_t p = 0; p < channels; ++p) {
                s.stripCursor = 0;
                for (uint64_t r = 0; r < rows; ++r)
                    if (!readStripRow(s, start + r, s.planarBlock.data() + (p * rows + r) * planeRow, p)) return false;
            }
            s.stripCursor = 0;
            s.cachedBlock = static_cast<int64_t>(start);
        }
        uint8_t* out = static_cast<uint8_t*>(buffer);
        for (uint64_t i = 0; i < info_.width; ++i)
            for (uint64_t c = 0; c < channels; ++c)
                std::memcpy(out + (i * channels + c) * sampleSize,
                            s.planarBlock.data() + (c * rows + (row - start)) * planeRow + i * sampleSize, sampleSize);
    } else if (sampleSize * 8 != s.bitsPerSample) {
        s.scanline.resize(static_cast<size_t>(TIFFScanlineSize64(s.tif)));
        if (!readStripRow(s, row, s.scanline.data(), 0)) return false;
        const uint64_t needed = (info_.width * channels * s.bitsPerSample + 7) / 8;
        if (s.scanline.size() < needed) return false;
        unpackSamples(s.scanline.data(), buffer, info_.width * channels, s.bitsPerSample, s.sampleFormat,
                      info_.dataType);
    } else {
        if (static_cast<uint64_t>(TIFFScanlineSize64(s.tif)) > info_.width * channels * sampleSize) {
            s.scanline.resize(static_cast<size_t>(TIFFScanlineSize64(s.tif)));
            if (!readStripRow(s, row, s.scanline.data(), 0)) return false;
            std::memcpy(buffer, s.scanline.data(), info_.width * channels * sampleSize);
        } else if (!readStripRow(s, row, buffer, 0)) {
            return false;
        }
    }
    if (s.photometric == PHOTOMETRIC_MINISWHITE) invertMinIsWhite(buffer, info_.width * channels, info_.dataType);
    return true;
}

bool ImageReaderTIFF::decodeTile(uint64_t x, uint64_t y, void* buffer) {
    State& s = *s_;
    const uint64_t channels = s.cmyk ? s.samplesPerPixel : info_.channels;
    if (!s.tif || !info_.isTiled() || isRaw(s.photometric)) return false;
    const uint64_t n = info_.tileWidth * info_.tileHeight;
    const uint64_t sampleSize = DataTypeInfo(info_.dataType).bytes;
    const uint32_t tx = static_cast<uint32_t>(x), ty = static_cast<uint32_t>(y);
    if (missingStrile(s.tif, TIFFComputeTile(s.tif, tx, ty, 0, 0))) {
        fillNoData(s.noData, buffer, n * channels, sampleSize);
        return true;
    }
    auto fail = [&]() {
        s.client.rethrowCaptured();
        return false;
    };
    if (s.photometric == PHOTOMETRIC_PALETTE) {
        s.scanline.resize(static_cast<size_t>(TIFFTileSize64(s.tif)));
        if (TIFFReadTile(s.tif, s.scanline.data(), tx, ty, 0, 0) < 0) return fail();
        expandPalette(s.scanline.data(), static_cast<uint8_t*>(buffer), n, s.samplesPerPixel, s.bitsPerSample,
                      s.colorMap);
        return true;
    }
    if (s.planar == PLANARCONFIG_SEPARATE && channels > 1) {
        if (sampleSize * 8 != s.bitsPerSample) return false;
        s.scanline.resize(n * sampleSize * channels);
        for (uint16_t p = 0; p < channels; ++p)
            if (TIFFReadTile(s.tif, s.scanline.data() + p * n * sampleSize, tx, ty, 0, p) < 0) return fail();
        uint8_t* out = static_cast<uint8_t*>(buffer);
        for (uint64_t i = 0; i < n; ++i)
            for (uint64_t c = 0; c < channels; ++c)
                std::memcpy(out + (i * channels + c) * sampleSize, s.scanline.data() + (c * n + i) * sampleSize,
                            sampleSize);
    } else if (sampleSize * 8 != s.bitsPerSample) {
        s.scanline.resize(static_cast<size_t>(TIFFTileSize64(s.tif)));
        if (TIFFReadTile(s.tif, s.scanline.data(), tx, ty, 0, 0) < 0) return fail();
        if (s.scanline.size() < (n * channels * s.bitsPerSample + 7) / 8) return false;
        unpackSamples(s.scanline.data(), buffer, n * channels, s.bitsPerSample, s.sampleFormat, info_.dataType);
    } else {
        if (static_cast<uint64_t>(TIFFTileSize64(s.tif)) > n * channels * sampleSize) return false;
        if (TIFFReadTile(s.tif, buffer, tx, ty, 0, 0) < 0) return fail();
    }
    if (s.photometric == PHOTOMETRIC_MINISWHITE) invertMinIsWhite(buffer, n * channels, info_.dataType);
    return true;
}

// ---- writer ----

struct ImageWriterTIFF::State {
    TiffStreamClient client;
    TIFF* tif = nullptr;
    // libtiff applies predictors (and byte swapping) in the buffer it is
    // given: rows and tiles go through this copy, never the caller's pixels.
    std::vector<uint8_t> scratch;
};

namespace {

bool bitsFor(DataType type, uint16_t& bits, uint16_t& format) {
    switch (type) {
    case DataType8i: bits = 8; format = SAMPLEFORMAT_INT; return true;
    case DataType8u: bits = 8; format = SAMPLEFORMAT_UINT; return true;
    case DataType16i: bits = 16; format = SAMPLEFORMAT_INT; return true;
    case DataType16u: bits = 16; format = SAMPLEFORMAT_UINT; return true;
    case DataType16f: bits = 16; format = SAMPLEFORMAT_IEEEFP; return true;
    case DataType32i: bits = 32; format = SAMPLEFORMAT_INT; return true;
    case DataType32u: bits = 32; format = SAMPLEFORMAT_UINT; return true;
    case DataType32f: bits = 32; format = SAMPLEFORMAT_IEEEFP; return true;
    case DataType64f: bits = 64; format = SAMPLEFORMAT_IEEEFP; return true;
    default: return false;
    }
}

} // namespace

ImageWriterTIFF::ImageWriterTIFF() : s_(std::make_unique<State>()) {}

ImageWriterTIFF::~ImageWriterTIFF() {
    if (s_->tif) {
        // Never raises: a failure here leaves an incomplete file.
        TIFFWriteDirectory(s_->tif);
        TIFFFlush(s_->tif);
        TIFFClose(s_->tif);
        s_->tif = nullptr;
    }
}

bool ImageWriterTIFF::close() {
    State& s = *s_;
    if (!s.tif) return true;
    if (TIFFWriteDirectory(s.tif) == 1 && TIFFFlush(s.tif) == 1) {
        TIFFClose(s.tif);
        s.tif = nullptr;
        return true;
    }
    s.client.rethrowCaptured();
    return false;
}

bool ImageWriterTIFF::open(std::ostream& stream, const ImageInfo& given) {
    close();
    State& s = *s_;
    info_ = given;
    if (info_.width == 0 || info_.height == 0) {
        std::fprintf(stderr, "Zero image size\n");
        return false;
    }
    initLibTiff();
    s.client.reset();
    if (auto* io = dynamic_cast<std::iostream*>(&stream)) s.client.bindIOStream(*io);
    else s.client.bindOutput(stream);
    s.tif = s.client.open();
    if (!s.tif) return false;
    TIFF* tif = s.tif;
    const MetadataMap& m = info_.metadata;
    if (!writeTiffBaseTags(tif, m)) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(info_.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(info_.height));
    const uint32_t tw = m.count(MetaTileWidth) ? m.at(MetaTileWidth).toUInt() : 0;
    const uint32_t th = m.count(MetaTileLength) ? m.at(MetaTileLength).toUInt() : 0;
    if (tw && th) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, th);
        info_.tileWidth = tw;
        info_.tileHeight = th;
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 32);
        info_.tileWidth = info_.tileHeight = 0;
    }
    const uint16_t orientation = m.count(MetaOrientation) ? m.at(MetaOrientation).toUShort() : 1;
    const uint16_t compression = m.count(MetaCompression) ? m.at(MetaCompression).toUShort() : COMPRESSION_LZW;
    ChannelLayout layout = info_.channelLayout();
    if (compression == COMPRESSION_JPEG) {
        const bool rgb = layout.has(ChannelRed) && layout.has(ChannelGreen) && layout.has(ChannelBlue);
        layout = ChannelLayout::fromPreset(rgb ? ChannelLayout::PresetRGB : ChannelLayout::PresetGrey);
        info_.dataType = DataType8u;
    } else if (compression == 50001) {
        layout = ChannelLayout::fromPreset(layout.has(ChannelAlpha) ? ChannelLayout::PresetRGBA
                                                                    : ChannelLayout::PresetRGB);
        info_.dataType = DataType8u;
    }
    info_.setChannelLayout(layout);
    uint16_t bits = 0, format = 0;
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(info_.channels));
    if (!bitsFor(info_.dataType, bits, format)) {
        TIFFClose(s.tif);
        s.tif = nullptr;
        return false;
    }
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, format);
    const bool rgb = info_.channels >= 3 && layout.roles[ChannelRed] == 0 && layout.roles[ChannelGreen] == 1 &&
                     layout.roles[ChannelBlue] == 2;
    const uint64_t colours = std::min<uint64_t>(rgb ? 3 : 1, info_.channels);
    std::vector<uint16_t> extra;
    for (uint64_t c = colours; c < info_.channels; ++c)
        extra.push_back(static_cast<int64_t>(c) == layout.roles[ChannelAlpha] ? EXTRASAMPLE_UNASSALPHA
                                                                              : EXTRASAMPLE_UNSPECIFIED);
    if (!extra.empty()) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extra.size()), extra.data());
    const uint16_t photometric = compression == COMPRESSION_JPEG && rgb && extra.empty()
                                     ? PHOTOMETRIC_YCBCR
                                     : (rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    auto setPseudoTags = [&]() {
        if (compression == COMPRESSION_JPEG) {
            if (m.count(MetaQuality)) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, m.at(MetaQuality).toInt());
            if (photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        } else if (compression == 50001 && m.count(MetaQuality)) {
            TIFFSetField(tif, TIFFTAG_WEBP_LEVEL, m.at(MetaQuality).toInt());
        }
    };
    setPseudoTags();
    if (m.count(MetaPredictor)) TIFFSetField(tif, TIFFTAG_PREDICTOR, m.at(MetaPredictor).toUShort());
    if (m.count(29)) TIFFSetField(tif, TIFFTAG_SMINSAMPLEVALUE, m.at(29).toDouble());
    if (m.count(30)) TIFFSetField(tif, TIFFTAG_SMAXSAMPLEVALUE, m.at(30).toDouble());
    if (compression == COMPRESSION_JPEG) primeJpegTables(tif);
    if (hasExifOrGpsKeys(m)) {
        if (TIFFWriteCheck(tif, info_.isTiled() ? 1 : 0, "open") != 1 || !writeExifGpsDirectories(tif, m, 0) ||
            TIFFSetDirectory(tif, 0) != 1) {
            s.client.rethrowCaptured();
            return false;
        }
        setPseudoTags();
    } else if (TIFFCheckpointDirectory(tif) != 1) {
        s.client.rethrowCaptured();
        return false;
    }
    return true;
}

bool ImageWriterTIFF::writeRow(uint64_t y, const void* data) {
    State& s = *s_;
    if (!s.tif) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    s.scratch.assign(bytes, bytes + TIFFScanlineSize64(s.tif));
    if (TIFFWriteScanline(s.tif, s.scratch.data(), static_cast<uint32_t>(y), 0) != 1 ||
        (y % 16 == 0 && TIFFCheckpointDirectory(s.tif) != 1)) {
        s.client.rethrowCaptured();
        return false;
    }
    return true;
}

bool ImageWriterTIFF::writeTile(uint64_t x, uint64_t y, const void* data) {
    State& s = *s_;
    if (!s.tif) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    s.scratch.assign(bytes, bytes + TIFFTileSize64(s.tif));
    if (TIFFWriteTile(s.tif, s.scratch.data(), static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0, 0) < 0) {
        s.client.rethrowCaptured();
        return false;
    }
    return true;
}

bool ImageWriterTIFF::writeAll(const void* data, size_t stride, const ImageProgress& progress) {
    State& s = *s_;
    const MetadataMap& m = info_.metadata;
    const uint16_t compression = m.count(MetaCompression) ? m.at(MetaCompression).toUShort() : COMPRESSION_LZW;
    const int predictor = m.count(MetaPredictor) ? m.at(MetaPredictor).toInt() : 1;
    const DataType t = info_.dataType;
    const bool deflate = compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
    const bool typeOk = ((t == DataType8u || t == DataType16u || t == DataType32u) && (predictor == 1 || predictor == 2)) ||
                        (t == DataType32f && (predictor == 1 || predictor == 3));
    const uint64_t tw = info_.tileWidth, th = info_.tileHeight;
    if (!s.tif || !deflate || !typeOk || !info_.isTiled() || info_.width < 2 * tw || info_.height < 2 * th)
        return ImageWriter::writeAll(data, stride, progress);

    const uint64_t sampleSize = DataTypeInfo(t).bytes;
    std::vector<std::pair<uint64_t, uint64_t>> origins;
    for (uint64_t y = 0; y < info_.height; y += th)
        for (uint64_t x = 0; x < info_.width; x += tw) origins.emplace_back(x, y);
    const any_image view = any_image::wrap(t, info_.width, info_.height, info_.channels, stride / sampleSize,
                                           const_cast<void*>(data));
    std::vector<std::string> compressed(origins.size());
    ExceptionSlot slot;
    const int64_t count = static_cast<int64_t>(origins.size());
#pragma omp parallel if (threadParallelism())
    {
        TiffCompressor compressor;
        compressor.setSize(tw, th);
        compressor.setPredictor(predictor);
        compressor.setBitsPerSample(0);
#pragma omp for schedule(dynamic, 1)
        for (int64_t i = 0; i < count; ++i) {
            if (slot.failed) continue;
            try {
                const auto [x, y] = origins[static_cast<size_t>(i)];
                const any_image tile = view.view(x, y, std::min(tw, info_.width - x), std::min(th, info_.height - y));
                compressed[static_cast<size_t>(i)] = compressor.compress(tile);
            } catch (...) {
                slot.capture(std::current_exception());
            }
        }
    }
    slot.rethrowIfSet();
    for (size_t i = 0; i < origins.size(); ++i) {
        const uint32_t tile = TIFFComputeTile(s.tif, static_cast<uint32_t>(origins[i].first),
                                              static_cast<uint32_t>(origins[i].second), 0, 0);
        if (TIFFWriteRawTile(s.tif, tile, compressed[i].data(), static_cast<tmsize_t>(compressed[i].size())) < 0) {
            s.client.rethrowCaptured();
            return false;
        }
    }
    return true;
}

} // namespace omb
