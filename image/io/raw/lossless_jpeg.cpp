#include "image/io/raw/lossless_jpeg.h"

#include <cstring>
#include <memory>
#include <new>

namespace omb {

namespace {

int readByte(LosslessJpegDecoder& d) {
    if (d.cursor >= d.end) return -1;
    return *d.cursor++;
}

bool readBytes(LosslessJpegDecoder& d, uint8_t* out, size_t n) {
    if (static_cast<size_t>(d.end - d.cursor) < n) return false;
    std::memcpy(out, d.cursor, n);
    d.cursor += n;
    return true;
}

// Table layout: entry 0 holds the longest code length L; entry 1 + the code's
// L-bit prefix holds (code length << 8) | symbol.
std::vector<uint16_t> makeHuffman(const uint8_t counts[16], const uint8_t* symbols) {
    int maxLength = 0;
    for (int l = 16; l >= 1; --l) {
        if (counts[l - 1]) {
            maxLength = l;
            break;
        }
    }
    std::vector<uint16_t> table((size_t{1} << maxLength) + 1, 0);
    table[0] = static_cast<uint16_t>(maxLength);
    size_t h = 1;
    size_t s = 0;
    const size_t last = size_t{1} << maxLength;
    for (int l = 1; l <= maxLength; ++l) {
        for (int i = 0; i < counts[l - 1]; ++i, ++s) {
            for (size_t j = 0; j < (size_t{1} << (maxLength - l)); ++j) {
                if (h > last) break;
                table[h++] = static_cast<uint16_t>((l << 8) | symbols[s]);
            }
        }
    }
    return table;
}

int getBits(LosslessJpegDecoder& d, int n, const uint16_t* table = nullptr) {
    if (n == -1) {
        d.bitBuffer = 0;
        d.validBits = 0;
        d.stopped = false;
        return 0;
    }
    if (n == 0 || d.validBits < 0) return 0;
    while (!d.stopped && d.validBits < n && d.cursor < d.end) {
        int c = *d.cursor++;
        if (c == 0xFF) {
            if (d.cursor >= d.end) {
                d.stopped = true;
                break;
            }
            int next = *d.cursor++;
            if (next != 0) {
                d.stopped = true;
                break;
            }
        }
        d.bitBuffer = (d.bitBuffer << 8) | static_cast<uint32_t>(c);
        d.validBits += 8;
    }
    // Bits below the valid ones read as zeros.
    uint32_t bits;
    if (d.validBits >= 32)
        bits = d.bitBuffer;
    else if (d.validBits <= 0)
        bits = 0;
    else
        bits = d.bitBuffer << (32 - d.validBits);
    bits >>= (32 - n);
    if (table) {
        uint16_t entry = table[1 + bits];
        d.validBits -= entry >> 8;
        return entry & 0xFF;
    }
    d.validBits -= n;
    return static_cast<int>(bits);
}

int decodeDifference(LosslessJpegDecoder& d, const uint16_t* table) {
    int maxLength = table[0];
    int s = maxLength ? getBits(d, maxLength, table) : 0;
    if (s == 16) return -32768;
    if (s > 16) return 0;  // not a valid difference category
    int diff = getBits(d, s);
    if (s > 0 && (diff & (1 << (s - 1))) == 0) diff -= (1 << s) - 1;
    return diff;
}

struct DecoderDeleter {
    void operator()(LosslessJpegDecoder* d) const { losslessJpegFree(d); }
};

} // namespace

LosslessJpegDecoder* losslessJpegStart(const uint8_t* data, size_t size, bool headerOnly) {
    std::unique_ptr<LosslessJpegDecoder, DecoderDeleter> guard(new (std::nothrow) LosslessJpegDecoder);
    if (!guard) return nullptr;
    LosslessJpegDecoder& d = *guard;
    d.begin = data;
    d.end = data + size;
    d.cursor = data;

    readByte(d);
    if (readByte(d) != 0xD8) return nullptr;

    std::vector<uint8_t> work(65536);
    bool sawFrame = false;
    for (;;) {
        uint8_t head[4];
        if (!readBytes(d, head, 4)) return nullptr;  // data ended before the start of scan
        const int marker = (head[0] << 8) | head[1];
        const int length = (head[2] << 8) | head[3];
        if (marker <= 0xFF00 || length < 2) return nullptr;
        const size_t n = static_cast<size_t>(length - 2);
        if (!readBytes(d, work.data(), n)) return nullptr;
        const uint8_t* seg = work.data();

        if (marker == 0xFFC3 || marker == 0xFFC0) {
            if (n < 6) return nullptr;
            if (marker == 0xFFC3) {
                if (n < 8) return nullptr;
                const int hv = seg[7];
                d.subsampling = (((hv >> 4) * (hv & 15)) - 1) & 3;
            }
            d.precision = seg[0];
            d.rows = (seg[1] << 8) | seg[2];
            d.columns = (seg[3] << 8) | seg[4];
            d.components = seg[5] + d.subsampling;
            sawFrame = true;
        } else if (marker == 0xFFC4) {
            if (headerOnly) continue;
            size_t p = 0;
            while (p < n) {
                const int c = seg[p++];
                if (c > 3) break;
                if (n - p < 16) return nullptr;
                const uint8_t* counts = seg + p;
                p += 16;
                size_t total = 0;
                for (int i = 0; i < 16; ++i) total += counts[i];
                if (n - p < total) return nullptr;
                d.ownedTables[c] = makeHuffman(counts, seg + p);
                d.huffman[c] = d.ownedTables[c].data();
                p += total;
            }
        } else if (marker == 0xFFDA) {
            if (n < 1) return nullptr;
            const size_t count = seg[0];
            if (n < 4 + 2 * count) return nullptr;
            d.predictor = seg[1 + 2 * count];
            d.precision -= seg[3 + 2 * count] & 15;
            break;
        } else if (marker == 0xFFDD) {
            if (n < 2) return nullptr;
            d.restartInterval = (seg[0] << 8) | seg[1];
        }
    }

    if (!sawFrame || d.precision < 1 || d.precision > 16 || d.columns < 1 || d.components < 1 || d.components > 6)
        return nullptr;
    if (headerOnly) return guard.release();

    for (int i = 1; i < 6; ++i)
        if (!d.huffman[i]) d.huffman[i] = d.huffman[i - 1];
    if (d.subsampling) {
        for (int i = 2; i < 6; ++i) d.huffman[i] = d.huffman[1];
        for (int i = 1; i <= d.subsampling; ++i) d.huffman[i] = d.huffman[0];
    }
    for (int c = 0; c < d.components; ++c)
        if (!d.huffman[c]) return nullptr;

    try {
        d.rowBuffer.assign(size_t{2} * static_cast<size_t>(d.columns) * static_cast<size_t>(d.components), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return guard.release();
}

const uint16_t* losslessJpegRow(LosslessJpegDecoder* decoder, int row) {
    LosslessJpegDecoder& d = *decoder;
    const int64_t pos = int64_t{row} * d.columns;
    const bool restart = row == 0 || (d.restartInterval > 0 && pos % d.restartInterval == 0);
    if (restart) {
        for (int& p : d.columnPredictors) p = 1 << (d.precision - 1);
        if (row != 0) {
            if (d.cursor - d.begin >= 2) d.cursor -= 2;
            int previous = -1;
            for (;;) {
                int c = readByte(d);
                if (c < 0) break;
                if (previous == 0xFF && c >= 0xD0 && c <= 0xDF) break;
                previous = c;
            }
        }
        getBits(d, -1);
    }

    const size_t rowLength = static_cast<size_t>(d.columns) * static_cast<size_t>(d.components);
    uint16_t* current = d.rowBuffer.data() + (row & 1) * rowLength;
    const uint16_t* previousRow = d.rowBuffer.data() + ((row & 1) ^ 1) * rowLength;
    int last = 0;
    for (int x = 0; x < d.columns; ++x) {
        for (int c = 0; c < d.components; ++c) {
            const int diff = decodeDifference(d, d.huffman[c]);
            const size_t i = static_cast<size_t>(x) * d.components + c;
            int p;
            if (d.subsampling && c <= d.subsampling && (x != 0 || c != 0)) {
                p = last;
            } else if (x > 0) {
                p = current[i - d.components];
            } else {
                p = d.columnPredictors[c];
                d.columnPredictors[c] += diff;
            }
            if (row > 0 && x > 0) {
                const int rb = previousRow[i];
                const int rc = previousRow[i - d.components];
                switch (d.predictor) {
                case 1: break;
                case 2: p = rb; break;
                case 3: p = rc; break;
                case 4: p = p + rb - rc; break;
                case 5: p = p + ((rb - rc) >> 1); break;
                case 6: p = rb + ((p - rc) >> 1); break;
                case 7: p = (p + rb) >> 1; break;
                default: p = 0; break;
                }
            }
            const uint16_t sample = static_cast<uint16_t>(static_cast<uint32_t>(p + diff) & 0xFFFF);
            current[i] = sample;
            if (c <= d.subsampling) last = sample;
        }
    }
    return current;
}

void losslessJpegFree(LosslessJpegDecoder* decoder) { delete decoder; }

} // namespace omb
