#include "image/io/tiff/tiff_compressor.h"

#include <zlib.h>

#include <Imath/half.h>

#include <cstring>
#include <stdexcept>

namespace omb {

namespace {

[[noreturn]] void badBits() { throw std::runtime_error("TiffCompressor: Unsupported bits per sample count"); }

// float32 to the 24-bit floating point of TIFF (1 sign bit, 7 exponent bits
// with bias 63, 16 mantissa bits), rounding to nearest even.
uint32_t toFloat24(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint32_t sign = (bits >> 31) << 23;
    const int32_t e32 = static_cast<int32_t>((bits >> 23) & 0xFF);
    const uint32_t m23 = bits & 0x7FFFFF;
    if (e32 == 0xFF) return sign | (0x7Fu << 16) | (m23 ? 0x8000u | (m23 >> 7) : 0);
    if (e32 == 0) return sign;  // float32 subnormals lie far below the 24-bit range
    const int32_t e24 = e32 - 64;
    uint32_t significand = m23;
    int shift = 7;
    uint32_t base;
    if (e24 >= 1) {
        base = (static_cast<uint32_t>(e24) << 16);
    } else {
        significand |= 0x800000;
        shift += 1 - e24;
        if (shift > 25) return sign;
        base = 0;
    }
    uint32_t value = base + (significand >> shift);
    const uint32_t rest = significand & ((1u << shift) - 1);
    const uint32_t halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (value & 1))) ++value;  // a carry moves into the exponent
    if (value >= (0x7Fu << 16)) return sign | (0x7Fu << 16);
    return sign | value;
}

template <class T>
void differenceTyped(uint8_t* data, uint64_t rows, uint64_t rowLength, uint64_t stride) {
    T* p = reinterpret_cast<T*>(data);
    for (uint64_t r = 0; r < rows; ++r) {
        T* row = p + r * rowLength;
        for (uint64_t i = rowLength; i-- > stride;) row[i] = static_cast<T>(row[i] - row[i - stride]);
    }
}

} // namespace

void horizontalDifference(uint8_t* data, uint64_t rows, uint64_t rowLength, uint64_t stride, int elementSize) {
    if (rowLength == 0 || stride == 0) return;
    switch (elementSize) {
    case 1: differenceTyped<uint8_t>(data, rows, rowLength, stride); break;
    case 2: differenceTyped<uint16_t>(data, rows, rowLength, stride); break;
    case 4: differenceTyped<uint32_t>(data, rows, rowLength, stride); break;
    case 8: differenceTyped<uint64_t>(data, rows, rowLength, stride); break;
    default: badBits();
    }
}

std::string TiffCompressor::compress(const any_image& image) {
    const DataType type = image.dataType();
    if (type < DataType8i || type > DataType64f) throw std::runtime_error("TiffCompressor: Unsupported data type");
    const bool isFloat = type == DataType16f || type == DataType32f || type == DataType64f;
    const uint64_t natural = image.sampleSize();
    if (bitsPerSample_ % 8 != 0) badBits();
    const uint64_t L = bitsPerSample_ ? static_cast<uint64_t>(bitsPerSample_) / 8 : natural;
    const uint64_t channels = image.channels();
    const uint64_t rowBytes = width_ * channels * L;
    rowBuffer_.assign(rowBytes * rows_, 0);
    const uint64_t n = std::min<uint64_t>(image.width(), width_);
    const bool convert = isFloat && (L != natural || predictor_ == 3);
    if (!convert && L != natural) badBits();
    for (uint64_t i = 0; i < std::min<uint64_t>(image.height(), rows_); ++i) {
        uint8_t* dst = rowBuffer_.data() + i * rowBytes;
        const uint8_t* src = image.rowBytes(i);
        if (!convert) {
            std::memcpy(dst, src, n * channels * L);
            continue;
        }
        const uint64_t count = n * channels;
        for (uint64_t j = 0; j < count; ++j) {
            float f;
            if (type == DataType32f) std::memcpy(&f, src + 4 * j, 4);
            else if (type == DataType16f) {
                half h;
                std::memcpy(&h, src + 2 * j, 2);
                f = h;
            } else {
                double d;
                std::memcpy(&d, src + 8 * j, 8);
                f = static_cast<float>(d);
            }
            uint64_t bits = 0;
            if (L == 2) {
                const half h(f);
                bits = h.bits();
            } else if (L == 3) {
                bits = toFloat24(f);
            } else if (L == 4) {
                uint32_t b;
                std::memcpy(&b, &f, 4);
                bits = b;
            } else if (L == 8) {
                const double d = f;
                std::memcpy(&bits, &d, 8);
            } else {
                badBits();
            }
            for (uint64_t k = 0; k < L; ++k) {
                const uint8_t byte = static_cast<uint8_t>(bits >> (8 * k));
                if (predictor_ == 3) dst[(L - 1 - k) * width_ * channels + j] = byte;
                else dst[j * L + k] = byte;
            }
        }
    }
    if (predictor_ == 2) {
        if (L != 1 && L != 2 && L != 4 && L != 8) badBits();
        horizontalDifference(rowBuffer_.data(), rows_, width_ * channels, channels, static_cast<int>(L));
    } else if (predictor_ == 3) {
        horizontalDifference(rowBuffer_.data(), rows_, width_ * L * channels, channels, 1);
    }
    uLongf size = compressBound(static_cast<uLong>(rowBuffer_.size()));
    output_.resize(size);
    if (::compress(output_.data(), &size, rowBuffer_.data(), static_cast<uLong>(rowBuffer_.size())) != Z_OK)
        throw std::runtime_error("TiffCompressor: compression failed");
    return std::string(reinterpret_cast<const char*>(output_.data()), size);
}

} // namespace omb
