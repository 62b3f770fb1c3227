#include "image/io/tiff/dng.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/parallelism.h"
#include "image/io/raw/lossless_jpeg.h"
#include "image/io/tiff/tiff_stream_client.h"

namespace omb {

namespace {

// Fetches a custom field as count values of libtiff's storage type.
template <class T>
bool getArray(TIFF* tif, uint32_t tag, std::vector<T>& out) {
    const TIFFField* fip = TIFFFindField(tif, tag, TIFF_ANY);
    if (!fip) return false;
    void* data = nullptr;
    uint64_t count = 0;
    if (TIFFFieldPassCount(fip)) {
        if (TIFFFieldReadCount(fip) == TIFF_VARIABLE2) {
            uint32_t n = 0;
            if (!TIFFGetField(tif, tag, &n, &data)) return false;
            count = n;
        } else {
            uint16_t n = 0;
            if (!TIFFGetField(tif, tag, &n, &data)) return false;
            count = n;
        }
    } else {
        if (!TIFFGetField(tif, tag, &data)) return false;
        count = static_cast<uint64_t>(std::max(0, TIFFFieldReadCount(fip)));
    }
    if (!data) return false;
    const int size = TIFFFieldSetGetSize(fip);
    const TIFFDataType type = TIFFFieldDataType(fip);
    out.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
        double v = 0;
        if (type == TIFF_FLOAT || ((type == TIFF_RATIONAL || type == TIFF_SRATIONAL) && size == 4))
            v = static_cast<const float*>(data)[i];
        else if (type == TIFF_DOUBLE || type == TIFF_RATIONAL || type == TIFF_SRATIONAL)
            v = static_cast<const double*>(data)[i];
        else if (size == 1)
            v = static_cast<const uint8_t*>(data)[i];
        else if (size == 2)
            v = type == TIFF_SSHORT ? static_cast<const int16_t*>(data)[i] : static_cast<const uint16_t*>(data)[i];
        else if (size == 4)
            v = type == TIFF_SLONG ? static_cast<const int32_t*>(data)[i] : static_cast<const uint32_t*>(data)[i];
        else if (size == 8)
            v = static_cast<double>(static_cast<const uint64_t*>(data)[i]);
        out[i] = static_cast<T>(v);
    }
    return true;
}

template <size_t N>
void getFixed(TIFF* tif, uint32_t tag, float (&out)[N]) {
    std::vector<float> v;
    if (getArray(tif, tag, v) && v.size() == N) std::copy(v.begin(), v.end(), out);
}

bool invalid(const char* reason) {
    std::fprintf(stderr, "Invalid DNG: %s\n", reason);
    return false;
}

using Mat = std::array<double, 9>;

Mat mul(const Mat& a, const Mat& b) {
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    return r;
}

Mat inverse(const Mat& m) {
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (det == 0) return Mat{};
    Mat r;
    r[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    r[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    r[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    r[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    r[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    r[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    r[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    r[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    r[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return r;
}

Mat diag(double a, double b, double c) { return {a, 0, 0, 0, b, 0, 0, 0, c}; }

std::array<double, 3> apply(const Mat& m, const std::array<double, 3>& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

Mat interpolate(const float (&a)[9], const float (&b)[9], bool dual) {
    Mat r;
    for (int i = 0; i < 9; ++i) r[i] = dual ? 0.5 * a[i] + 0.5 * b[i] : a[i];
    return r;
}

struct Decoder {
    void operator()(LosslessJpegDecoder* d) const { losslessJpegFree(d); }
};

bool decodeLosslessJpegBlock(const std::vector<uint8_t>& bytes, size_t expected, std::vector<uint16_t>& out) {
    std::unique_ptr<LosslessJpegDecoder, Decoder> d(losslessJpegStart(bytes.data(), bytes.size(), false));
    if (!d) return false;
    if (static_cast<size_t>(d->rows) * d->columns * d->components != expected) return false;
    out.clear();
    out.reserve(expected);
    const size_t rowLength = static_cast<size_t>(d->columns) * d->components;
    for (int r = 0; r < d->rows; ++r) {
        const uint16_t* row = losslessJpegRow(d.get(), r);
        out.insert(out.end(), row, row + rowLength);
    }
    return true;
}

void unpackRaw(const uint8_t* src, uint16_t* dst, uint64_t count, int bits) {
    uint64_t acc = 0;
    int have = 0;
    const uint32_t mask = (1u << bits) - 1;
    for (uint64_t i = 0; i < count; ++i) {
        while (have < bits) {
            acc = (acc << 8) | *src++;
            have += 8;
        }
        dst[i] = static_cast<uint16_t>((acc >> (have - bits)) & mask);
        have -= bits;
    }
}

bool readRawSamples(TIFF* tif, TiffStreamClient& client, std::vector<uint16_t>& raw, uint16_t& spp) {
    uint32_t w = 0, h = 0;
    uint16_t compression = 1, bits = 8;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    raw.assign(static_cast<size_t>(spp) * w * h, 0);
    const bool tiled = TIFFIsTiled(tif) != 0;
    uint32_t tw = 0, th = 0;
    if (tiled && (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || !tw || !th))
        return false;
    auto fail = [&]() {
        client.rethrowCaptured();
        return false;
    };
    // Copies a tile of tw x th pixels to (x, y), cut at the image's edges.
    auto placeTile = [&](const uint16_t* tile, uint32_t x, uint32_t y) {
        const uint32_t rows = std::min(th, h - y), cols = std::min(tw, w - x);
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(&raw[(size_t{y + r} * w + x) * spp], tile + size_t{r} * tw * spp, size_t{cols} * spp * 2);
    };
    if (compression == COMPRESSION_JPEG) {
        std::vector<uint8_t> bytes;
        std::vector<uint16_t> block;
        // The stored bytes of a tile or strip into bytes.
        auto readRaw = [&](uint32_t index) {
            int err = 0;
            const uint64_t size = TIFFGetStrileByteCountWithErr(tif, index, &err);
            if (err || size > (uint64_t{1} << 31)) return false;
            bytes.resize(size);
            const tmsize_t got = (tiled ? TIFFReadRawTile : TIFFReadRawStrip)(tif, index, bytes.data(),
                                                                             static_cast<tmsize_t>(size));
            if (got < 0) return fail();
            bytes.resize(static_cast<size_t>(got));
            return true;
        };
        if (tiled) {
            for (uint32_t y = 0; y < h; y += th) {
                for (uint32_t x = 0; x < w; x += tw) {
                    if (!readRaw(TIFFComputeTile(tif, x, y, 0, 0))) return false;
                    if (!decodeLosslessJpegBlock(bytes, size_t{spp} * tw * th, block)) return false;
                    placeTile(block.data(), x, y);
                }
            }
        } else {
            uint32_t rps = 0;
            if (!TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rps) || rps == 0) return false;
            rps = std::min(rps, h);
            for (uint32_t y = 0; y < h; y += rps) {
                if (!readRaw(TIFFComputeStrip(tif, y, 0))) return false;
                const uint32_t rows = std::min(rps, h - y);
                // A last strip may hold only the rows left in the image.
                if (!decodeLosslessJpegBlock(bytes, size_t{spp} * rps * w, block) &&
                    !decodeLosslessJpegBlock(bytes, size_t{spp} * rows * w, block))
                    return false;
                std::memcpy(&raw[size_t{y} * w * spp], block.data(), size_t{rows} * w * spp * 2);
            }
        }
    } else {
        if (bits < 1 || bits > 16) return false;
        if (tiled) {
            std::vector<uint8_t> buffer(static_cast<size_t>(TIFFTileSize64(tif)));
            std::vector<uint16_t> tileSamples(size_t{spp} * tw * th);
            if (buffer.size() < (tileSamples.size() * bits + 7) / 8) return false;
            for (uint32_t y = 0; y < h; y += th)
                for (uint32_t x = 0; x < w; x += tw) {
                    if (TIFFReadTile(tif, buffer.data(), x, y, 0, 0) < 0) return fail();
                    if (bits == 16) std::memcpy(tileSamples.data(), buffer.data(), tileSamples.size() * 2);
                    else unpackRaw(buffer.data(), tileSamples.data(), tileSamples.size(), bits);
                    placeTile(tileSamples.data(), x, y);
                }
        } else {
            std::vector<uint8_t> buffer(static_cast<size_t>(TIFFScanlineSize64(tif)));
            if (buffer.size() < (size_t{w} * spp * bits + 7) / 8) return false;
            for (uint32_t y = 0; y < h; ++y) {
                if (TIFFReadScanline(tif, buffer.data(), y, 0) < 0) return fail();
                if (bits == 16) std::memcpy(&raw[size_t{y} * w * spp], buffer.data(), size_t{w} * spp * 2);
                else unpackRaw(buffer.data(), &raw[size_t{y} * w * spp], size_t{w} * spp, bits);
            }
        }
    }
    return true;
}

std::array<float, 3> lookupHueSatMap(const DngProfile& p, const std::vector<float>& map, double hue,
                                     double saturation, double value) {
    const uint32_t H = p.hueDivisions, S = p.saturationDivisions, V = p.valueDivisions;
    if (map.empty() || H == 0 || S <= 1 || V == 0) return {0, 1, 1};
    const double sc = (S - 1) * saturation;
    const int s0 = std::clamp(static_cast<int>(std::floor(sc)), 0, static_cast<int>(S) - 2);
    const double sf = std::clamp(sc - s0, 0.0, 1.0);
    const double hc = H * hue / 360.0;
    const int h0f = static_cast<int>(std::floor(hc));
    const double hf = hc - h0f;
    const int h0 = ((h0f % static_cast<int>(H)) + static_cast<int>(H)) % static_cast<int>(H);
    const int h1 = (h0 + 1) % static_cast<int>(H);
    double vc = 0, vf = 0;
    int v0 = 0, v1 = 0;
    if (V > 1) {
        vc = std::clamp(value, 0.0, 1.0) * (V - 1);
        v0 = std::min(static_cast<int>(std::floor(vc)), static_cast<int>(V) - 1);
        v1 = std::min(v0 + 1, static_cast<int>(V) - 1);
        vf = vc - v0;
    }
    std::array<float, 3> out{};
    for (int k = 0; k < 3; ++k) {
        auto at = [&](int h, int s, int v) { return map[(static_cast<size_t>(s) + S * (h + H * v)) * 3 + k]; };
        auto plane = [&](int v) {
            return (1 - hf) * ((1 - sf) * at(h0, s0, v) + sf * at(h0, s0 + 1, v)) +
                   hf * ((1 - sf) * at(h1, s0, v) + sf * at(h1, s0 + 1, v));
        };
        out[k] = static_cast<float>(V > 1 ? (1 - vf) * plane(v0) + vf * plane(v1) : plane(0));
    }
    return out;
}

} // namespace

void readDngProfile(TIFF* tif, DngProfile& p) {
    std::vector<uint8_t> version;
    if (!getArray(tif, 50706, version) || version.size() != 4) {
        p.version = 0;
        return;
    }
    p.version = uint32_t{version[0]} << 24 | uint32_t{version[1]} << 16 | uint32_t{version[2]} << 8 | version[3];
    std::vector<float> v;
    std::vector<uint32_t> u;
    if (getArray(tif, 50779, u) && !u.empty()) p.calibrationIlluminant2 = static_cast<uint16_t>(u[0]);
    getFixed(tif, 50721, p.colorMatrix1);
    getFixed(tif, 50722, p.colorMatrix2);
    getFixed(tif, 50723, p.cameraCalibration1);
    getFixed(tif, 50724, p.cameraCalibration2);
    getFixed(tif, 50964, p.forwardMatrix1);
    getFixed(tif, 50965, p.forwardMatrix2);
    getFixed(tif, 50727, p.analogBalance);
    getFixed(tif, 50728, p.asShotNeutral);
    if (getArray(tif, 50730, v) && !v.empty()) p.baselineExposure = v[0];
    if (getArray(tif, 50937, u) && u.size() == 3) {
        p.hueDivisions = u[0];
        p.saturationDivisions = u[1];
        p.valueDivisions = u[2];
    }
    getArray(tif, 50938, p.hueSatMap1);
    getArray(tif, 50939, p.hueSatMap2);
}

bool readDngRawParameters(TIFF* tif, DngProfile& p) {
    std::vector<float> v;
    std::vector<uint32_t> u;
    std::vector<uint8_t> b;
    if (getArray(tif, 33422, b) && b.size() == 4)
        p.pattern = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    if (getArray(tif, 50714, v) && !v.empty()) p.blackLevel = v[0];
    uint16_t bits = 8;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    if (getArray(tif, 50717, u) && !u.empty()) p.whiteLevel = u[0];
    if (p.whiteLevel == 0) p.whiteLevel = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    p.top = p.left = 0;
    p.bottom = p.height;
    p.right = p.width;
    if (getArray(tif, 50829, u) && u.size() == 4) {
        p.top = u[0];
        p.left = u[1];
        p.bottom = u[2];
        p.right = u[3];
    }
    p.cropX = p.cropY = 0;
    if (getArray(tif, 50719, v) && v.size() == 2) {
        p.cropX = v[0] > 0 ? static_cast<uint32_t>(v[0]) : 0;
        p.cropY = v[1] > 0 ? static_cast<uint32_t>(v[1]) : 0;
    }
    if (p.top > p.bottom || p.left > p.right || p.bottom > p.height || p.right > p.width)
        return invalid("active area outside the image");
    if (p.cropX > p.right - p.left || p.cropY > p.bottom - p.top) return invalid("default crop outside the active area");
    p.cropWidth = p.right - p.cropX - p.left;
    p.cropHeight = p.bottom - p.cropY - p.top;
    if (getArray(tif, 50720, v) && v.size() == 2 && v[0] >= 1 && v[1] >= 1) {
        p.cropWidth = static_cast<uint32_t>(std::min<double>(v[0], 4294967295.0));
        p.cropHeight = static_cast<uint32_t>(std::min<double>(v[1], 4294967295.0));
    }
    if (uint64_t{p.cropX} + p.cropWidth > p.right - p.left || uint64_t{p.cropY} + p.cropHeight > p.bottom - p.top)
        return invalid("default crop outside the active area");
    getArray(tif, 50712, p.linearization);
    getArray(tif, 50715, p.blackDeltaH);
    getArray(tif, 50716, p.blackDeltaV);
    if (!(static_cast<double>(p.whiteLevel) > p.blackLevel)) return invalid("white level not above the black level");
    if (p.hueDivisions || p.saturationDivisions || p.valueDivisions) {
        const uint64_t entries = uint64_t{p.hueDivisions} * p.saturationDivisions * p.valueDivisions * 3;
        const bool dual = p.calibrationIlluminant2 != 0 && p.hueSatMap1.size() == p.hueSatMap2.size();
        if (p.hueSatMap1.size() != entries || (dual && p.hueSatMap2.size() != entries))
            return invalid("hue/saturation map does not match its size");
    }
    return true;
}

bool developDng(TIFF* tif, TiffStreamClient& client, const DngProfile& p, std::vector<uint16_t>& developed) {
    uint16_t photometric = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    std::vector<uint16_t> raw;
    uint16_t spp = 1;
    if (!readRawSamples(tif, client, raw, spp)) return false;
    const uint64_t w = p.width, h = p.height;
    const bool mosaic = photometric == 32803;
    if (mosaic && spp > 1) {
        std::vector<uint16_t> first(w * h);
        for (uint64_t i = 0; i < w * h; ++i) first[i] = raw[i * spp];
        raw.swap(first);
    }
    const bool parallel = threadParallelism();
    const int64_t total = static_cast<int64_t>(raw.size());
    if (!p.linearization.empty()) {
        const size_t last = p.linearization.size() - 1;
#pragma omp parallel for if (parallel)
        for (int64_t i = 0; i < total; ++i) raw[i] = p.linearization[std::min<size_t>(raw[i], last)];
    }
    if (raw.size() != (mosaic ? w * h : 3 * w * h)) return false;

    // Levels: black and white, clipped at the white balance of each colour.
    double neutral[3] = {p.asShotNeutral[0], p.asShotNeutral[1], p.asShotNeutral[2]};
    const double largest = std::max({neutral[0], neutral[1], neutral[2]});
    if (largest != 0)
        for (double& n : neutral) n /= largest;
    const int64_t activeRows = p.bottom - p.top, activeCols = p.right - p.left;
    const double white = p.whiteLevel;
    const bool columnDeltas = p.blackDeltaH.size() == static_cast<size_t>(activeCols);
    const bool rowDeltas = p.blackDeltaV.size() == static_cast<size_t>(activeRows);
#pragma omp parallel for if (parallel)
    for (int64_t r = 0; r < activeRows; ++r) {
        const double rowBlack = p.blackLevel + (rowDeltas ? p.blackDeltaV[r] : 0.0);
        for (int64_t c = 0; c < activeCols; ++c) {
            const uint64_t pixel = (p.top + r) * w + p.left + c;
            for (int k = 0; k < (mosaic ? 1 : 3); ++k) {
                uint16_t& v = raw[mosaic ? pixel : pixel * 3 + k];
                const int colour = mosaic ? cfaColor(p.pattern, r, c) : k;
                const double clip = neutral[std::min(colour, 2)];
                if (columnDeltas) {
                    const double b = rowBlack + p.blackDeltaH[c];
                    const double range = white - b;
                    const double x = range > 0 ? std::min(std::max(0.0, v - b) / range, clip) : 0.0;
                    v = static_cast<uint16_t>(std::clamp(x, 0.0, 1.0) * 65535);
                } else {
                    const int64_t b = static_cast<int64_t>(rowBlack);
                    const int64_t range = static_cast<int64_t>(p.whiteLevel) - b;
                    if (range <= 0) {
                        v = 0;
                        continue;
                    }
                    const uint64_t craw = static_cast<uint64_t>(clip * static_cast<double>(range));
                    const uint64_t f = 0xFFFFFFFFull / static_cast<uint64_t>(range);
                    const uint64_t x = std::min<uint64_t>(craw, static_cast<uint64_t>(std::max<int64_t>(0, v - b)));
                    v = static_cast<uint16_t>(std::min<uint64_t>((f * x) >> 16, 65535));
                }
            }
        }
    }
    if (mosaic) {
        developed.assign(3 * w * h, 0);
        if (!demosaicAHD(raw.data() + p.top * w + p.left, w, developed.data() + (p.top * w + p.left) * 3, 3 * w,
                         static_cast<size_t>(activeCols), static_cast<size_t>(activeRows), p.pattern))
            return false;
    } else {
        developed.swap(raw);
    }

    // Colour: camera to XYZ (D50), to D65, to linear sRGB.
    const bool dual = p.calibrationIlluminant2 != 0;
    const Mat CM = interpolate(p.colorMatrix1, p.colorMatrix2, dual);
    const Mat CC = interpolate(p.cameraCalibration1, p.cameraCalibration2, dual);
    const Mat FM = interpolate(p.forwardMatrix1, p.forwardMatrix2, dual);
    const Mat AB = diag(p.analogBalance[0], p.analogBalance[1], p.analogBalance[2]);
    const std::array<double, 3> N = {p.asShotNeutral[0], p.asShotNeutral[1], p.asShotNeutral[2]};
    Mat cameraToXyz;
    if (std::any_of(FM.begin(), FM.end(), [](double x) { return x != 0; })) {
        const Mat ABCC = inverse(mul(AB, CC));
        const auto R = apply(ABCC, N);
        const Mat D = inverse(diag(R[0], R[1], R[2]));
        cameraToXyz = mul(mul(FM, D), ABCC);
    } else {
        const Mat C = inverse(mul(mul(AB, CC), CM));
        const auto W = apply(C, N);
        const Mat B = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
        const auto BW = apply(B, W);
        const Mat A = mul(mul(inverse(B), diag(0.99637379 / BW[0], 1.02036331 / BW[1], 0.81853423 / BW[2])), B);
        cameraToXyz = mul(A, C);
    }
    const Mat E = {0.9555766, -0.0230393, 0.0631636, -0.0282895, 1.0099416, 0.0210077, 0.0122982, -0.020483, 1.3299098};
    const Mat S = {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.204, 1.057};
    const Mat M = mul(mul(S, E), cameraToXyz);
    std::vector<float> map = p.hueSatMap1;
    if (dual && p.hueSatMap1.size() == p.hueSatMap2.size())
        for (size_t i = 0; i < map.size(); ++i) map[i] = 0.5f * p.hueSatMap1[i] + 0.5f * p.hueSatMap2[i];
    std::vector<uint16_t> curve(65536);
    for (int i = 0; i < 65535; ++i) {
        const double x = i / 65535.0;
        const double e = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
        curve[i] = static_cast<uint16_t>(std::clamp(e * 65535, 0.0, 65535.0));
    }
    curve[65535] = 65535;
    const double k = std::pow(2.0, p.baselineExposure + 0.5);
#pragma omp parallel for schedule(static) if (parallel)
    for (int64_t r = 0; r < activeRows; ++r) {
        for (int64_t c = 0; c < activeCols; ++c) {
            uint16_t* px = &developed[((p.top + r) * w + p.left + c) * 3];
            auto rgb = apply(M, {double(px[0]), double(px[1]), double(px[2])});
            if (!map.empty()) {
                const double mx = std::max({rgb[0], rgb[1], rgb[2]}), mn = std::min({rgb[0], rgb[1], rgb[2]});
                const double chroma = mx - mn;
                const double sat = mx > 0 ? chroma / mx : 0;
                double hue = 0;
                if (chroma > 0) {
                    if (mx == rgb[0]) hue = (rgb[1] - rgb[2]) / chroma;
                    else if (mx == rgb[1]) hue = (rgb[2] - rgb[0]) / chroma + 2;
                    else hue = (rgb[0] - rgb[1]) / chroma + 4;
                    if (hue < 0) hue += 6;
                    hue *= 60;
                }
                const auto shift = lookupHueSatMap(p, map, hue, sat, mx / 65535.0);
                double h2 = hue + shift[0];
                if (h2 < 0) h2 += 360;
                if (h2 > 360) h2 -= 360;
                const double v2 = std::min(65535.0, shift[2] * mx);
                const double c2 = v2 * std::min(1.0, shift[1] * sat);
                const double hp = h2 / 60;
                const int sector = static_cast<int>(std::floor(hp));
                const double x = c2 * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
                const double m = v2 - c2;
                switch (sector) {
                case 0: rgb = {c2, x, 0}; break;
                case 1: rgb = {x, c2, 0}; break;
                case 2: rgb = {0, c2, x}; break;
                case 3: rgb = {0, x, c2}; break;
                case 4: rgb = {x, 0, c2}; break;
                default: rgb = {c2, 0, x}; break;
                }
                for (double& ch : rgb) ch += m;
            }
            for (int i = 0; i < 3; ++i) {
                const double scaled = rgb[i] * k;
                const int idx = !(scaled > 0) ? 0 : scaled >= 65535 ? 65535 : static_cast<int>(scaled);
                px[i] = curve[idx];
            }
        }
    }
    return true;
}

} // namespace omb
