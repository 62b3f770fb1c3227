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

// Compresses whole blocks, keeping the zlib state between calls.
class GzipCompressor {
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
    ~GzipCompressor();
    GzipCompressor(const GzipCompressor&) = delete;
    GzipCompressor& operator=(const GzipCompressor&) = delete;

    // Replaces the result with the compressed form of the bytes. Throws
    // std::runtime_error "Can't compress gzip data (<n> bytes, error <code>)";
    // the result then holds what was produced before the error.
    void compress(const void* data, size_t size);
    void setGzipHeader(bool on);
    void setLevel(int level);
    const std::string& result() const { return result_; }
    std::string takeResult() { return std::move(result_); }

private:
    void release();

    Settings settings_;
    bool initialized_ = false;
    std::unique_ptr<z_stream_s> stream_;
    std::vector<uint8_t> chunk_;
    std::string result_;
};

// Decompresses whole blocks. With the gzip header, several members one after
// the other decompress into one result, as zcat reads them.
class GzipDecompressor {
public:
    struct Settings {
        int windowBits = 15;
        bool gzipHeader = true;
    };

    GzipDecompressor();
    explicit GzipDecompressor(const Settings& settings);
    ~GzipDecompressor();
    GzipDecompressor(const GzipDecompressor&) = delete;
    GzipDecompressor& operator=(const GzipDecompressor&) = delete;

    // Throws std::runtime_error "Invalid gzip data (<n> bytes)" when a gzip
    // block does not begin with the gzip magic, "Can't uncompress gzip data
    // (<n> bytes, error <code>)" for corrupt or truncated data.
    void uncompress(const void* data, size_t size);
    void setGzipHeader(bool on);
    const std::string& result() const { return result_; }
    std::string takeResult() { return std::move(result_); }

private:
    void release();

    Settings settings_;
    bool initialized_ = false;
    std::unique_ptr<z_stream_s> stream_;
    std::vector<uint8_t> chunk_;
    std::string result_;
};

} // namespace omb
