#pragma once
// An in-memory output stream: every byte written is kept, in order, and the
// whole content can be taken out as one string.

#include <ostream>
#include <streambuf>
#include <string>

namespace omb {

// A growable stream buffer for writing. Its storage is freed on destruction.
class memory_buffer : public std::streambuf {
public:
    // The bytes written so far.
    std::string str() const { return data_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    std::string data_;
};

// An output stream over its own memory_buffer.
class omemorystream : public std::ostream {
public:
    omemorystream() : std::ostream(nullptr) { rdbuf(&buffer_); }
    std::string str() const { return buffer_.str(); }

private:
    memory_buffer buffer_;
};

} // namespace omb
