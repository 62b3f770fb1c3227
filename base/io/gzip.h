#pragma once
// Gzip and raw deflate through zlib: the gzip step of the compressed input
// stream, an input stream over gzip data, and one-shot compression and
// decompression of whole byte blocks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/io/compressed_stream.h"

struct z_stream_s;

namespace omb {

// Gzip members only (a header and trailer are required).
class StreamDecompressorGzip : public StreamDecompressor {
public:
    // Throws std::runtime_error "Can't create gz decompressor".
    StreamDecompressorGzip();
    ~StreamDecompressorGzip() override;
    void reset() override;
    // False on the step that reaches the end of the member and after it; other
    // zlib results throw "Can't uncompress gzip stream (error <code>)".
    bool decompress(const uint8_t* input, uint32_t& inputAvailable, uint8_t* output,
                    uint32_t& outputAvailable) override;

private:
    std::unique_ptr<z_stream_s> stream_;
};

// Reads gzip data from a source stream buffer (not owned), from its current
// position; seeking back restarts at offset 0 of the source.
class igzstream : public icompressedstream {
public:
    explicit igzstream(std::streambuf* source);
};

namespace detail {

// What the block compressor and decompressor share: the zlib state, kept
// between calls until a setting changes, the output chunk and the result.
class GzipBlockCoder {
public:
    GzipBlockCoder(const GzipBlockCoder&) = delete;
    GzipBlockCoder& operator=(const GzipBlockCoder&) = delete;
    const std::string& result() const { return result_; }
    std::string takeResult() { return std::move(result_); }

protected:
    using EndFunction = int (*)(z_stream_s*);
    // end: deflateEnd or inflateEnd, called on the state when it is released.
    explicit GzipBlockCoder(EndFunction end);
    ~GzipBlockCoder();

    void release();
    // Sets the field; a change releases the state, so the next call starts anew.
    template <class T>
    void change(T& field, T value)
    {
        if (field == value) return;
        field = value;
        release();
    }
    // Clears the result and points the stream's output at the empty chunk.
    void startOutput();
    // Moves a full chunk to the result and offers the chunk again.
    void takeFullChunk();
    // Moves what the chunk holds to the result.
    void finishOutput();

    bool initialized_ = false;
    std::unique_ptr<z_stream_s> stream_;

private:
    EndFunction end_;
    std::vector<uint8_t> chunk_;
    std::string result_;
};

} // namespace detail

// Compresses whole blocks, keeping the zlib state between calls.
class GzipCompressor : public detail::GzipBlockCoder {
public:
    struct Settings {
        int level = 6;
        int windowBits = 15;
        int memoryLevel = 8;
        int strategy = 0;
        bool gzipHeader = true; // false: raw deflate without header or checksum
    };

    GzipCompressor();
    explicit GzipCompressor(const Settings& settings);

    // Replaces the result with the compressed form of the bytes. Throws
    // std::runtime_error "Can't compress gzip data (<n> bytes, error <code>)";
    // the result then holds what was produced before the error.
    void compress(const void* data, size_t size);
    void setGzipHeader(bool on) { change(settings_.gzipHeader, on); }
    void setLevel(int level) { change(settings_.level, level); }

private:
    Settings settings_;
};

// Decompresses whole blocks. With the gzip header, several members one after
// the other decompress into one result, as zcat reads them.
class GzipDecompressor : public detail::GzipBlockCoder {
public:
    struct Settings {
        int windowBits = 15;
        bool gzipHeader = true;
    };

    GzipDecompressor();
    explicit GzipDecompressor(const Settings& settings);

    // Throws std::runtime_error "Invalid gzip data (<n> bytes)" when a gzip
    // block does not begin with the gzip magic, "Can't uncompress gzip data
    // (<n> bytes, error <code>)" for corrupt or truncated data.
    void uncompress(const void* data, size_t size);
    void setGzipHeader(bool on) { change(settings_.gzipHeader, on); }

private:
    Settings settings_;
};

} // namespace omb
