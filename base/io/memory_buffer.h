#pragma once
// In-memory streams over a growable buffer with 64-bit length and positions.
// The standard stream-buffer interface counts its get and put areas in 32-bit
// integers, so the buffer shows them as windows of at most 2147483647 bytes
// onto its storage and re-arms a window when it runs out.

#include <cstdint>
#include <ios>
#include <ostream>
#include <streambuf>
#include <string>

namespace omb {

class memory_buffer : public std::streambuf {
public:
    // Without input the buffer is unreadable, without output constant (it
    // cannot be written); app sends writes to the end of the data.
    explicit memory_buffer(std::ios_base::openmode mode = std::ios_base::in | std::ios_base::out);
    ~memory_buffer() override { releaseStorage(); }
    memory_buffer(const memory_buffer&) = delete;
    memory_buffer& operator=(const memory_buffer&) = delete;

    // The content: the bytes written so far (up to the largest put position
    // reached); for a constant buffer its whole storage.
    std::string str() const;
    // Size of the storage in bytes: grows 32, 64, 96, 144, ... as it fills.
    uint64_t length() const noexcept { return length_; }
    // Frees the storage when owned and clears both windows.
    void releaseStorage() noexcept;

protected:
    // A buffer whose windows reach at most windowLimit bytes (tests of the
    // re-arming use small windows).
    memory_buffer(std::ios_base::openmode mode, uint64_t windowLimit);

    int_type overflow(int_type c) override;
    int_type underflow() override;
    int_type pbackfail(int_type c) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    enum State : uint32_t { Owns = 1, Constant = 2, Unreadable = 4, Append = 8, AtEnd = 16 };

    char* dataEnd() const;
    void armGet(char* position);
    void armPut(char* position);
    void raiseHighWater();
    uint64_t putOffset() const { return static_cast<uint64_t>(pptr() - storage_); }

    char* storage_ = nullptr;
    uint64_t length_ = 0;
    uint64_t highWater_ = 0;
    uint32_t state_ = 0;
    uint64_t windowLimit_ = 2147483647;
};

// An output stream over its own memory_buffer.
class omemorystream : public std::ostream {
public:
    explicit omemorystream(std::ios_base::openmode mode = std::ios_base::out);
    std::string str() const { return buffer_.str(); }
    memory_buffer* rdbuf() { return &buffer_; }

private:
    memory_buffer buffer_;
};

} // namespace omb
