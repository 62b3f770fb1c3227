#include "base/io/compressed_stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace omb {

icompressedstreambuf::icompressedstreambuf(std::streambuf* source, std::unique_ptr<StreamDecompressor> decompressor)
    : source_(source),
      inputBuffer_(bufferSize),
      inputNext_(inputBuffer_.data()),
      inputEnd_(inputBuffer_.data()),
      outputBuffer_(bufferSize),
      dataStart_(reinterpret_cast<char*>(outputBuffer_.data()) + putbackSize),
      decompressor_(std::move(decompressor))
{
    setg(dataStart_, dataStart_, dataStart_);
}

icompressedstreambuf::~icompressedstreambuf() = default;

// Moves the window on by one decompression step. False when the data have
// ended; the window then holds only the kept bytes, at the end of the data.
bool icompressedstreambuf::refill()
{
    const size_t windowSize = static_cast<size_t>(egptr() - eback());
    const size_t keep = std::min(putbackSize, windowSize);
    std::memmove(dataStart_ - keep, egptr() - keep, keep);
    windowPosition_ += static_cast<int64_t>(windowSize - keep);
    setg(dataStart_ - keep, dataStart_, dataStart_);

    const uint32_t dataSize = static_cast<uint32_t>(bufferSize - putbackSize);
    bool afterReset = false;
    for (;;) {
        if (inputNext_ == inputEnd_) {
            const std::streamsize n =
                source_ ? source_->sgetn(reinterpret_cast<char*>(inputBuffer_.data()), bufferSize) : 0;
            if (n <= 0) {
                if (insideStream_) throw std::runtime_error("Unexpected end of compressed data");
                return false;
            }
            inputNext_ = inputBuffer_.data();
            inputEnd_ = inputNext_ + n;
        }
        const uint32_t inputBefore = static_cast<uint32_t>(inputEnd_ - inputNext_);
        uint32_t inputLeft = inputBefore;
        uint32_t outputLeft = dataSize;
        const bool more = decompressor_->decompress(inputNext_, inputLeft, reinterpret_cast<uint8_t*>(dataStart_),
                                                    outputLeft);
        const uint32_t consumed = inputBefore - inputLeft;
        const uint32_t produced = dataSize - outputLeft;
        inputNext_ += consumed;
        insideStream_ = more;
        if (produced > 0) {
            setg(eback(), dataStart_, dataStart_ + produced);
            return true;
        }
        if (!more) {
            // The end of one compressed stream. Another may follow it in the
            // source (concatenated gzip members): decode that one as well.
            if (afterReset && consumed == 0) return false;
            if (!skipZeroPadding()) return false;
            decompressor_->reset();
            afterReset = true;
        }
    }
}

// Zero bytes after the end of a compressed stream are padding (as gzip reads
// them, for a file written in blocks). False when only padding is left.
bool icompressedstreambuf::skipZeroPadding()
{
    for (;;) {
        while (inputNext_ != inputEnd_ && *inputNext_ == 0) ++inputNext_;
        if (inputNext_ != inputEnd_) return true;
        const std::streamsize n = source_ ? source_->sgetn(reinterpret_cast<char*>(inputBuffer_.data()), bufferSize) : 0;
        if (n <= 0) return false;
        inputNext_ = inputBuffer_.data();
        inputEnd_ = inputNext_ + n;
    }
}

bool icompressedstreambuf::rewind()
{
    if (!source_ || source_->pubseekoff(0, std::ios_base::beg, std::ios_base::in) == pos_type(off_type(-1)))
        return false;
    decompressor_->reset();
    inputNext_ = inputEnd_ = inputBuffer_.data();
    insideStream_ = false;
    setg(dataStart_, dataStart_, dataStart_);
    windowPosition_ = 0;
    return true;
}

icompressedstreambuf::int_type icompressedstreambuf::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!refill()) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

icompressedstreambuf::pos_type icompressedstreambuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                             std::ios_base::openmode which)
{
    if (which != std::ios_base::in || (direction != std::ios_base::beg && direction != std::ios_base::cur))
        return std::streambuf::seekoff(offset, direction, which);
    if (direction == std::ios_base::cur) offset += windowPosition_ + (gptr() - eback());
    return seekpos(pos_type(offset), which);
}

icompressedstreambuf::pos_type icompressedstreambuf::seekpos(pos_type position, std::ios_base::openmode)
{
    const pos_type invalid(off_type(-1));
    const int64_t p = static_cast<int64_t>(off_type(position));
    if (p < 0) return invalid;
    if (p < windowPosition_ && !rewind()) return invalid;
    while (p >= windowPosition_ + (egptr() - eback())) {
        if (!refill()) return invalid;
    }
    setg(eback(), eback() + (p - windowPosition_), egptr());
    return position;
}

icompressedstream::icompressedstream(std::streambuf* source, std::unique_ptr<StreamDecompressor> decompressor)
    : std::istream(nullptr), buffer_(std::make_unique<icompressedstreambuf>(source, std::move(decompressor)))
{
    rdbuf(buffer_.get());
}

icompressedstream::~icompressedstream() = default;

} // namespace omb
