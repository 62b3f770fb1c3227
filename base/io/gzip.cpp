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

GzipCompressor::GzipCompressor() : stream_(zeroedStream()) {}

GzipCompressor::GzipCompressor(const Settings& settings) : settings_(settings), stream_(zeroedStream()) {}

GzipCompressor::~GzipCompressor() { release(); }

void GzipCompressor::release()
{
    if (initialized_) deflateEnd(stream_.get());
    initialized_ = false;
}

void GzipCompressor::setGzipHeader(bool on)
{
    if (on == settings_.gzipHeader) return;
    settings_.gzipHeader = on;
    release();
}

void GzipCompressor::setLevel(int level)
{
    if (level == settings_.level) return;
    settings_.level = level;
    release();
}

void GzipCompressor::compress(const void* data, size_t size)
{
    result_.clear();
    chunk_.resize(chunkSize);
    z_stream& s = *stream_;
    int code;
    if (initialized_) {
        code = deflateReset(&s);
    } else {
        const int bits = settings_.gzipHeader ? settings_.windowBits + 16 : -settings_.windowBits;
        code = deflateInit2(&s, settings_.level, Z_DEFLATED, bits, settings_.memoryLevel, settings_.strategy);
        initialized_ = code == Z_OK;
    }
    const auto* begin = static_cast<const Bytef*>(data);
    s.next_in = const_cast<Bytef*>(begin);
    s.avail_in = 0;
    s.next_out = chunk_.data();
    s.avail_out = static_cast<uInt>(chunk_.size());
    while (code == Z_OK || code == Z_BUF_ERROR) {
        if (s.avail_out == 0) {
            result_.append(reinterpret_cast<const char*>(chunk_.data()), chunk_.size());
            s.next_out = chunk_.data();
            s.avail_out = static_cast<uInt>(chunk_.size());
        }
        const size_t consumed = static_cast<size_t>(s.next_in - begin);
        // Input not taken by the previous call stays in place and is offered again.
        s.avail_in = static_cast<uInt>(std::min(size - consumed, maxPiece));
        const bool last = consumed + s.avail_in == size;
        const uInt roomBefore = s.avail_out;
        const uInt inputBefore = s.avail_in;
        code = deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
        // No progress with room to write: zlib cannot go on.
        if (code == Z_BUF_ERROR && s.avail_out == roomBefore && s.avail_in == inputBefore) break;
    }
    result_.append(reinterpret_cast<const char*>(chunk_.data()), chunk_.size() - s.avail_out);
    if (code != Z_STREAM_END)
        throw std::runtime_error("Can't compress gzip data (" + std::to_string(size) + " bytes, error " +
                                 std::to_string(code) + ")");
}

GzipDecompressor::GzipDecompressor() : stream_(zeroedStream()) {}

GzipDecompressor::GzipDecompressor(const Settings& settings) : settings_(settings), stream_(zeroedStream()) {}

GzipDecompressor::~GzipDecompressor() { release(); }

void GzipDecompressor::release()
{
    if (initialized_) inflateEnd(stream_.get());
    initialized_ = false;
}

void GzipDecompressor::setGzipHeader(bool on)
{
    if (on == settings_.gzipHeader) return;
    settings_.gzipHeader = on;
    release();
}

void GzipDecompressor::uncompress(const void* data, size_t size)
{
    result_.clear();
    const auto* begin = static_cast<const Bytef*>(data);
    if (settings_.gzipHeader && (size < 2 || begin[0] != 0x1F || begin[1] != 0x8B))
        throw std::runtime_error("Invalid gzip data (" + std::to_string(size) + " bytes)");
    chunk_.resize(chunkSize);
    z_stream& s = *stream_;
    int code;
    if (initialized_) {
        code = inflateReset(&s);
    } else {
        const int bits = settings_.gzipHeader ? settings_.windowBits + 16 : -settings_.windowBits;
        code = inflateInit2(&s, bits);
        initialized_ = code == Z_OK;
    }
    s.next_in = const_cast<Bytef*>(begin);
    s.avail_in = 0;
    s.next_out = chunk_.data();
    s.avail_out = static_cast<uInt>(chunk_.size());
    while (code == Z_OK || code == Z_BUF_ERROR || code == Z_STREAM_END) {
        const size_t consumed = static_cast<size_t>(s.next_in - begin);
        if (code == Z_STREAM_END) {
            // Another gzip member may follow the one that ended.
            if (!settings_.gzipHeader || consumed == size) break;
            code = inflateReset(&s);
            if (code != Z_OK) break;
        }
        if (s.avail_out == 0) {
            result_.append(reinterpret_cast<const char*>(chunk_.data()), chunk_.size());
            s.next_out = chunk_.data();
            s.avail_out = static_cast<uInt>(chunk_.size());
        }
        s.avail_in = static_cast<uInt>(std::min(size - consumed, maxPiece));
        const uInt roomBefore = s.avail_out;
        const uInt inputBefore = s.avail_in;
        code = inflate(&s, Z_NO_FLUSH);
        if (code == Z_BUF_ERROR && s.avail_out == roomBefore && s.avail_in == inputBefore) break;
    }
    result_.append(reinterpret_cast<const char*>(chunk_.data()), chunk_.size() - s.avail_out);
    if (code != Z_STREAM_END)
        throw std::runtime_error("Can't uncompress gzip data (" + std::to_string(size) + " bytes, error " +
                                 std::to_string(code) + ")");
}

} // namespace omb
