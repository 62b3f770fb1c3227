#include "base/io/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace omb {

namespace {

constexpr size_t chunkSize = 500000;
// zlib counts in 32 bits; larger inputs go in pieces.
constexpr size_t maxPiece = INT_MAX;

std::unique_ptr<z_stream> zeroedStream()
{
    auto stream = std::make_unique<z_stream>();
    *stream = z_stream{};
    return stream;
}

// zlib's window bits: +16 asks for the gzip header and trailer, a negative
// count for raw deflate.
int windowBits(bool gzipHeader, int bits) { return gzipHeader ? bits + 16 : -bits; }

// No progress with room to write: zlib cannot go on.
bool stalled(const z_stream& s, int code, uInt roomBefore, uInt inputBefore)
{
    return code == Z_BUF_ERROR && s.avail_out == roomBefore && s.avail_in == inputBefore;
}

} // namespace

StreamDecompressorGzip::StreamDecompressorGzip() : stream_(zeroedStream())
{
    // inflateInit2 passes ZLIB_VERSION and sizeof(z_stream) for zlib's check.
    if (inflateInit2(stream_.get(), 15 + 16) != Z_OK) throw std::runtime_error("Can't create gz decompressor");
}

StreamDecompressorGzip::~StreamDecompressorGzip() { inflateEnd(stream_.get()); }

void StreamDecompressorGzip::reset() { inflateReset(stream_.get()); }

bool StreamDecompressorGzip::decompress(const uint8_t* input, uint32_t& inputAvailable, uint8_t* output,
                                        uint32_t& outputAvailable)
{
    z_stream& s = *stream_;
    s.next_in = const_cast<Bytef*>(input);
    s.avail_in = inputAvailable;
    s.next_out = output;
    s.avail_out = outputAvailable;
    const int code = inflate(&s, Z_NO_FLUSH);
    inputAvailable = s.avail_in;
    outputAvailable = s.avail_out;
    if (code == Z_OK) return true;
    if (code == Z_STREAM_END) return false;
    throw std::runtime_error("Can't uncompress gzip stream (error " + std::to_string(code) + ")");
}

igzstream::igzstream(std::streambuf* source) : icompressedstream(source, std::make_unique<StreamDecompressorGzip>()) {}

namespace detail {

GzipBlockCoder::GzipBlockCoder(EndFunction end) : stream_(zeroedStream()), end_(end) {}

GzipBlockCoder::~GzipBlockCoder() { release(); }

void GzipBlockCoder::release()
{
    if (initialized_) end_(stream_.get());
    initialized_ = false;
}

void GzipBlockCoder::startOutput()
{
    result_.clear();
    chunk_.resize(chunkSize);
    stream_->next_out = chunk_.data();
    stream_->avail_out = static_cast<uInt>(chunk_.size());
}

void GzipBlockCoder::takeFullChunk()
{
    if (stream_->avail_out != 0) return;
    result_.append(reinterpret_cast<const char*>(chunk_.data()), chunk_.size());
    stream_->next_out = chunk_.data();
    stream_->avail_out = static_cast<uInt>(chunk_.size());
}

void GzipBlockCoder::finishOutput()
{
    result_.append(reinterpret_cast<const char*>(chunk_.data()), chunk_.size() - stream_->avail_out);
}

} // namespace detail

GzipCompressor::GzipCompressor() : GzipBlockCoder(deflateEnd) {}

GzipCompressor::GzipCompressor(const Settings& settings) : GzipBlockCoder(deflateEnd), settings_(settings) {}

void GzipCompressor::compress(const void* data, size_t size)
{
    startOutput();
    z_stream& s = *stream_;
    int code;
    if (initialized_) {
        code = deflateReset(&s);
    } else {
        code = deflateInit2(&s, settings_.level, Z_DEFLATED, windowBits(settings_.gzipHeader, settings_.windowBits),
                            settings_.memoryLevel, settings_.strategy);
        initialized_ = code == Z_OK;
    }
    const auto* begin = static_cast<const Bytef*>(data);
    s.next_in = const_cast<Bytef*>(begin);
    s.avail_in = 0;
    while (code == Z_OK || code == Z_BUF_ERROR) {
        takeFullChunk();
        const size_t consumed = static_cast<size_t>(s.next_in - begin);
        // Input not taken by the previous call stays in place and is offered again.
        s.avail_in = static_cast<uInt>(std::min(size - consumed, maxPiece));
        const bool last = consumed + s.avail_in == size;
        const uInt roomBefore = s.avail_out;
        const uInt inputBefore = s.avail_in;
        code = deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
        if (stalled(s, code, roomBefore, inputBefore)) break;
    }
    finishOutput();
    if (code != Z_STREAM_END)
        throw std::runtime_error("Can't compress gzip data (" + std::to_string(size) + " bytes, error " +
                                 std::to_string(code) + ")");
}

GzipDecompressor::GzipDecompressor() : GzipBlockCoder(inflateEnd) {}

GzipDecompressor::GzipDecompressor(const Settings& settings) : GzipBlockCoder(inflateEnd), settings_(settings) {}

void GzipDecompressor::uncompress(const void* data, size_t size)
{
    startOutput();
    const auto* begin = static_cast<const Bytef*>(data);
    if (settings_.gzipHeader && (size < 2 || begin[0] != 0x1F || begin[1] != 0x8B))
        throw std::runtime_error("Invalid gzip data (" + std::to_string(size) + " bytes)");
    z_stream& s = *stream_;
    int code;
    if (initialized_) {
        code = inflateReset(&s);
    } else {
        code = inflateInit2(&s, windowBits(settings_.gzipHeader, settings_.windowBits));
        initialized_ = code == Z_OK;
    }
    s.next_in = const_cast<Bytef*>(begin);
    s.avail_in = 0;
    while (code == Z_OK || code == Z_BUF_ERROR || code == Z_STREAM_END) {
        const size_t consumed = static_cast<size_t>(s.next_in - begin);
        if (code == Z_STREAM_END) {
            // Another gzip member may follow the one that ended; zero bytes
            // after it are padding (as gzip reads them).
            if (!settings_.gzipHeader || std::all_of(begin + consumed, begin + size, [](Bytef b) { return b == 0; }))
                break;
            code = inflateReset(&s);
            if (code != Z_OK) break;
        }
        takeFullChunk();
        s.avail_in = static_cast<uInt>(std::min(size - consumed, maxPiece));
        const uInt roomBefore = s.avail_out;
        const uInt inputBefore = s.avail_in;
        code = inflate(&s, Z_NO_FLUSH);
        if (stalled(s, code, roomBefore, inputBefore)) break;
    }
    finishOutput();
    if (code != Z_STREAM_END)
        throw std::runtime_error("Can't uncompress gzip data (" + std::to_string(size) + " bytes, error " +
                                 std::to_string(code) + ")");
}

} // namespace omb
