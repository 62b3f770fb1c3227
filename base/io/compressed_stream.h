#pragma once
// An input stream over the decompressed bytes of a compressed source, with
// positioning: cheap within the current window, by restarting the
// decompression for a backward jump, by decompressing and discarding forwards.

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <vector>

namespace omb {

// One decompression step at a time; the format lives only here.
class StreamDecompressor {
public:
    virtual ~StreamDecompressor() = default;
    // Ready to decode a new compressed stream from its first byte.
    virtual void reset() = 0;
    // Decodes from input into output. On return the counts hold the input not
    // consumed and the output space not filled. True while the compressed
    // stream goes on, false once its end was reached (and on every later call).
    // Corrupt data throw std::runtime_error.
    virtual bool decompress(const uint8_t* input, uint32_t& inputAvailable, uint8_t* output,
                            uint32_t& outputAvailable) = 0;
};

// The buffer of icompressedstream. Reads the source (not owned) from its
// current position through 1 KiB buffers and keeps up to 64 decompressed bytes
// before the current window for putting back and short backward seeks.
// Several compressed streams one after the other in the source (as `cat a.gz
// b.gz` makes) read as one, and zero bytes after a compressed stream are
// padding; other bytes there must start a compressed stream. A source that ends inside a compressed stream
// fails with std::runtime_error "Unexpected end of compressed data".
class icompressedstreambuf : public std::streambuf {
public:
    icompressedstreambuf(std::streambuf* source, std::unique_ptr<StreamDecompressor> decompressor);
    ~icompressedstreambuf() override;

protected:
    int_type underflow() override;
    // Only the input side with std::ios_base::beg or cur; others fail.
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    static constexpr size_t bufferSize = 1024;
    static constexpr size_t putbackSize = 64;

    bool refill();
    bool skipZeroPadding();
    bool rewind();

    std::streambuf* source_;
    std::vector<uint8_t> inputBuffer_;
    uint8_t* inputNext_;
    uint8_t* inputEnd_;
    std::vector<uint8_t> outputBuffer_;
    char* dataStart_;
    int64_t windowPosition_ = 0;
    std::unique_ptr<StreamDecompressor> decompressor_;
    // The decompressor is inside a compressed stream (it consumed input and
    // has not reported the stream's end).
    bool insideStream_ = false;
};

// A std::istream over a compressed source; owns its buffer and the decompressor.
class icompressedstream : public std::istream {
public:
    icompressedstream(std::streambuf* source, std::unique_ptr<StreamDecompressor> decompressor);
    ~icompressedstream() override;

private:
    std::unique_ptr<icompressedstreambuf> buffer_;
};

} // namespace omb
