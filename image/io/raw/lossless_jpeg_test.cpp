#include "image/io/raw/lossless_jpeg.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace omb {
namespace {

// A small lossless JPEG encoder for the tests: one Huffman table in which
// every difference category 0..16 has a 5-bit code equal to the category.
class BitWriter {
public:
    void put(uint32_t bits, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc_ = (acc_ << 1) | ((bits >> i) & 1);
            if (++count_ == 8) flushByte();
        }
    }
    std::vector<uint8_t> finish() {
        while (count_ != 0) put(1, 1);
        return out_;
    }

private:
    void flushByte() {
        out_.push_back(static_cast<uint8_t>(acc_));
        if (acc_ == 0xFF) out_.push_back(0);
        acc_ = 0;
        count_ = 0;
    }
    std::vector<uint8_t> out_;
    uint32_t acc_ = 0;
    int count_ = 0;
};

struct Encoding {
    int precision = 12;
    int predictor = 1;
    int restartInterval = 0;  // in samples per component (columns x rows), 0 for none
    bool zeroFirstByte = false;
};

void writeSegment(std::vector<uint8_t>& out, int marker, const std::vector<uint8_t>& body) {
    out.push_back(0xFF);
    out.push_back(static_cast<uint8_t>(marker));
    const size_t length = body.size() + 2;
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), body.begin(), body.end());
}

int predict(const std::vector<int>& s, int rows, int cols, int comps, int y, int x, int c, int predictor,
            int precision, bool restartRow) {
    (void)rows;
    auto at = [&](int yy, int xx) { return s[(static_cast<size_t>(yy) * cols + xx) * comps + c]; };
    if (x == 0) return (y == 0 || restartRow) ? 1 << (precision - 1) : at(y - 1, 0);
    const int ra = at(y, x - 1);
    if (y == 0) return ra;  // the decoder applies the selection on restart rows too
    const int rb = at(y - 1, x), rc = at(y - 1, x - 1);
    switch (predictor) {
    case 1: return ra;
    case 2: return rb;
    case 3: return rc;
    case 4: return ra + rb - rc;
    case 5: return ra + ((rb - rc) >> 1);
    case 6: return rb + ((ra - rc) >> 1);
    case 7: return (ra + rb) >> 1;
    }
    return 0;
}

std::vector<uint8_t> encode(const std::vector<int>& samples, int rows, int cols, int comps, const Encoding& e) {
    std::vector<uint8_t> out = {static_cast<uint8_t>(e.zeroFirstByte ? 0x00 : 0xFF), 0xD8};
    std::vector<uint8_t> dht = {0x00};
    for (int i = 0; i < 16; ++i) dht.push_back(i == 4 ? 17 : 0);
    for (int i = 0; i <= 16; ++i) dht.push_back(static_cast<uint8_t>(i));
    writeSegment(out, 0xC4, dht);
    std::vector<uint8_t> sof = {static_cast<uint8_t>(e.precision), static_cast<uint8_t>(rows >> 8),
                                static_cast<uint8_t>(rows), static_cast<uint8_t>(cols >> 8),
                                static_cast<uint8_t>(cols), static_cast<uint8_t>(comps)};
    for (int c = 0; c < comps; ++c) {
        sof.push_back(static_cast<uint8_t>(c + 1));
        sof.push_back(0x11);
        sof.push_back(0);
    }
    writeSegment(out, 0xC3, sof);
    if (e.restartInterval) writeSegment(out, 0xDD, {uint8_t(e.restartInterval >> 8), uint8_t(e.restartInterval)});
    std::vector<uint8_t> sos = {static_cast<uint8_t>(comps)};
    for (int c = 0; c < comps; ++c) {
        sos.push_back(static_cast<uint8_t>(c + 1));
        sos.push_back(0);
    }
    sos.push_back(static_cast<uint8_t>(e.predictor));
    sos.push_back(0);
    sos.push_back(0);
    writeSegment(out, 0xDA, sos);

    BitWriter bits;
    int restartIndex = 0;
    for (int y = 0; y < rows; ++y) {
        bool restartRow = false;
        if (e.restartInterval && y > 0 && (y * cols) % e.restartInterval == 0) {
            std::vector<uint8_t> data = bits.finish();
            out.insert(out.end(), data.begin(), data.end());
            out.push_back(0xFF);
            out.push_back(static_cast<uint8_t>(0xD0 + (restartIndex++ & 7)));
            bits = BitWriter();
            restartRow = true;
        }
        for (int x = 0; x < cols; ++x) {
            for (int c = 0; c < comps; ++c) {
                const int p = predict(samples, rows, cols, comps, y, x, c, e.predictor, e.precision, restartRow);
                int d = samples[(static_cast<size_t>(y) * cols + x) * comps + c] - p;
                d = static_cast<int16_t>(d);  // modulo 65536, as the decoder adds
                int s = 0;
                for (int a = d < 0 ? -d : d; a; a >>= 1) ++s;
                bits.put(static_cast<uint32_t>(s), 5);
                if (s == 16) continue;
                const int v = d < 0 ? d + (1 << s) - 1 : d;
                bits.put(static_cast<uint32_t>(v), s);
            }
        }
    }
    std::vector<uint8_t> data = bits.finish();
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

std::vector<int> randomSamples(size_t n, int precision, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(0, (1 << precision) - 1);
    std::vector<int> v(n);
    for (auto& x : v) x = dist(rng);
    return v;
}

struct Freer {
    void operator()(LosslessJpegDecoder* d) const { losslessJpegFree(d); }
};
using DecoderPtr = std::unique_ptr<LosslessJpegDecoder, Freer>;

void expectDecodes(const std::vector<int>& samples, int rows, int cols, int comps, const Encoding& e) {
    const std::vector<uint8_t> stream = encode(samples, rows, cols, comps, e);
    DecoderPtr d(losslessJpegStart(stream.data(), stream.size(), false));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rows, rows);
    EXPECT_EQ(d->columns, cols);
    EXPECT_EQ(d->components, comps);
    EXPECT_EQ(d->precision, e.precision);
    for (int y = 0; y < rows; ++y) {
        const uint16_t* row = losslessJpegRow(d.get(), y);
        for (int i = 0; i < cols * comps; ++i)
            ASSERT_EQ(row[i], samples[static_cast<size_t>(y) * cols * comps + i])
                << "row " << y << " sample " << i << " predictor " << e.predictor;
    }
}

TEST(LosslessJpeg, DecodesEveryPredictor) {
    for (int predictor = 1; predictor <= 7; ++predictor) {
        Encoding e;
        e.predictor = predictor;
        expectDecodes(randomSamples(9 * 7 * 2, 12, predictor), 9, 7, 2, e);
    }
}

TEST(LosslessJpeg, DecodesSixteenBitsAndFourComponentsWithOneTable) {
    Encoding e;
    e.precision = 16;
    expectDecodes(randomSamples(5 * 6 * 4, 16, 7), 5, 6, 4, e);
}

TEST(LosslessJpeg, RestartIntervalsResetPredictors) {
    Encoding e;
    e.restartInterval = 2 * 8;  // every two rows of 8 columns
    e.predictor = 6;
    expectDecodes(randomSamples(7 * 8 * 2, 12, 3), 7, 8, 2, e);
}

TEST(LosslessJpeg, FirstByteIsNotExamined) {
    Encoding e;
    e.zeroFirstByte = true;
    expectDecodes(randomSamples(3 * 3, 12, 1), 3, 3, 1, e);
}

TEST(LosslessJpeg, FirstSampleAddsToHalfRange) {
    // A uniform row: the first difference against 2^(12-1), the rest zero.
    std::vector<int> samples(4, 2048 + 5);
    const std::vector<uint8_t> stream = encode(samples, 1, 4, 1, Encoding{});
    DecoderPtr d(losslessJpegStart(stream.data(), stream.size(), false));
    ASSERT_TRUE(d);
    const uint16_t* row = losslessJpegRow(d.get(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row[i], 2053);
}

TEST(LosslessJpeg, HeaderOnlyGivesTheFrameFields) {
    const std::vector<uint8_t> stream = encode(randomSamples(6 * 10 * 3, 14, 2), 6, 10, 3, Encoding{14, 1, 0, false});
    DecoderPtr d(losslessJpegStart(stream.data(), stream.size(), true));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rows, 6);
    EXPECT_EQ(d->columns, 10);
    EXPECT_EQ(d->components, 3);
    EXPECT_EQ(d->precision, 14);
    EXPECT_TRUE(d->rowBuffer.empty());
}

TEST(LosslessJpeg, RefusesBrokenStreams) {
    const std::vector<uint8_t> good = encode(randomSamples(4 * 4, 12, 5), 4, 4, 1, Encoding{});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"no start of image", {0xFF, 0xD9, 0xFF, 0xC4}});
    cases.push_back({"empty", {}});
    std::vector<uint8_t> cut(good.begin(), good.begin() + 30);
    cases.push_back({"ends before the scan", cut});
    std::vector<uint8_t> badMarker = good;
    badMarker[3] = 0x00;  // the first marker becomes 0xFF00
    cases.push_back({"marker 0xFF00", badMarker});
    std::vector<uint8_t> longSegment = good;
    longSegment[4] = 0xFF;  // a segment length running past the data
    cases.push_back({"segment past the end", longSegment});
    for (const Case& c : cases) {
        EXPECT_EQ(losslessJpegStart(c.bytes.data(), c.bytes.size(), false), nullptr) << c.what;
    }
}

TEST(LosslessJpeg, TruncatedScanStillProducesRows) {
    std::vector<uint8_t> stream = encode(randomSamples(8 * 8, 12, 9), 8, 8, 1, Encoding{});
    stream.resize(stream.size() - 20);
    DecoderPtr d(losslessJpegStart(stream.data(), stream.size(), false));
    ASSERT_TRUE(d);
    for (int y = 0; y < 12; ++y) ASSERT_NE(losslessJpegRow(d.get(), y), nullptr);
}

} // namespace
} // namespace omb
