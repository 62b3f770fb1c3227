#pragma once
// Streams over a caller-owned byte range: nothing is copied or freed, and the
// caller keeps the bytes alive while the stream is used.

#include <cstddef>
#include <istream>
#include <streambuf>

namespace omb {

// A stream buffer over [data, data + size). Readable unless the mode lacks
// `in`, writable (over the same bytes, never growing) only with `out`; `app`
// and `ate` start the put position at the end, as a string buffer does.
class fixed_buffer : public std::streambuf {
public:
    fixed_buffer() = default;
    fixed_buffer(const void* data, size_t size, std::ios_base::openmode mode = std::ios_base::in) {
        setRange(data, size, mode);
    }
    void setRange(const void* data, size_t size, std::ios_base::openmode mode);

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;

private:
    char* begin_ = nullptr;
    char* end_ = nullptr;
    std::ios_base::openmode mode_ = std::ios_base::in;
};

// An input stream over its own fixed_buffer.
class ifixedstream : public std::istream {
public:
    ifixedstream(const void* data, size_t size, std::ios_base::openmode mode = std::ios_base::in)
        : std::istream(nullptr), buffer_(data, size, mode | std::ios_base::in) {
        rdbuf(&buffer_);
    }

private:
    fixed_buffer buffer_;
};

} // namespace omb
