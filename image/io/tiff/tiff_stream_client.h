#pragma once
// libtiff over standard streams. A client is bound to one stream and serves
// one handle; offset 0 of the TIFF file is the stream position at binding, so
// TIFF data embedded in a larger stream reads and writes correctly.
// Exceptions raised by the stream inside a libtiff callback are kept and
// turned into a failing result; the owner calls rethrowCaptured() after a
// failed libtiff call so that the stream's own error reaches its caller.

#include <exception>
#include <iosfwd>
#include <string>

typedef struct tiff TIFF;

namespace omb {

class TiffStreamClient {
public:
    TiffStreamClient() = default;
    TiffStreamClient(const TiffStreamClient&) = delete;
    TiffStreamClient& operator=(const TiffStreamClient&) = delete;

    // Unbinds and forgets a captured exception, for a new handle.
    void reset() {
        start_ = 0;
        input_ = nullptr;
        output_ = nullptr;
        captured_ = nullptr;
    }
    void bindIOStream(std::iostream& stream);
    void bindInput(std::istream& stream);
    void bindOutput(std::ostream& stream);

    // Opens a handle over the bound stream: mode "r" or "w" (output bound),
    // then "m" and the extra letters ("8" for BigTIFF). Null on failure, after
    // rethrowing a captured stream exception when there is one.
    TIFF* open(const std::string& extraModes = "");

    void rethrowCaptured() const;
    bool hasCaptured() const { return static_cast<bool>(captured_); }

    // Used by the libtiff procedures.
    std::streamoff startOffset() const { return start_; }
    std::istream* input() const { return input_; }
    std::ostream* output() const { return output_; }
    void capture(std::exception_ptr e) {
        if (!captured_) captured_ = e;
    }

private:
    std::streamoff start_ = 0;
    std::istream* input_ = nullptr;
    std::ostream* output_ = nullptr;
    std::exception_ptr captured_;
};

// One-time libtiff set-up: the extra field definitions (geo-referencing,
// GDAL and RPC tags) merged into every handle, errors printed as
// "libtiff error: <text>", warnings suppressed. Safe to call repeatedly.
void initLibTiff();

// The client procedures, exposed for directory patching.
long long tiffClientRead(TiffStreamClient& client, void* buffer, long long n);
long long tiffClientWrite(TiffStreamClient& client, const void* data, long long n);
long long tiffClientSeek(TiffStreamClient& client, long long offset, int whence);

} // namespace omb
