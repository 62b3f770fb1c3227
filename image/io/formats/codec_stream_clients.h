#pragma once
// libjpeg-turbo and libpng over standard streams. Internal to the JPEG and PNG
// readers and writers: include only from their sources.
//
// Both libraries report errors by a long jump back into the calling
// operation. Exceptions raised by a stream inside a library callback never
// cross the library: the client keeps them, the callback reports a failure,
// and the operation rethrows the kept exception after the jump.

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <istream>
#include <ostream>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace omb {

class JpegStreamClient {
public:
    void bindInput(std::istream& stream);
    void bindOutput(std::ostream& stream);
    // Clears the stream and the start; a captured exception stays.
    void unbind();
    bool isBound() const { return input_ || output_; }
    std::streampos start() const { return start_; }
    std::istream* input() const { return input_; }

    // Reads up to n bytes; count is what arrived (fewer at the end of the
    // stream is still success). False without input or when the stream threw.
    bool read(void* buffer, size_t n, size_t& count);
    bool write(const void* data, size_t n);
    bool flush();
    // Rethrows the first exception a stream raised inside a callback.
    void rethrowCaptured() const;
    bool hasCaptured() const { return static_cast<bool>(captured_); }

    void attachSource(j_decompress_ptr cinfo);
    void attachDestination(j_compress_ptr cinfo);

private:
    void capture(std::exception_ptr e);
    // op(); an exception it raises is kept and gives false.
    template <class Op>
    bool guarded(Op op);

    std::streampos start_ = 0;
    std::istream* input_ = nullptr;
    std::ostream* output_ = nullptr;
    std::exception_ptr captured_;
};

// The library's error manager followed by the jump buffer of the operation in
// progress. Its error exit prints "libjpeg error: <text>" and jumps there.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Initialises the manager with the library's defaults and installs the error exit.
jpeg_error_mgr* initJpegErrorManager(JpegErrorManager& manager);
void jpegErrorExit(j_common_ptr cinfo);

class PngStreamClient {
public:
    PngStreamClient() = default;
    PngStreamClient(const PngStreamClient&) = delete;
    PngStreamClient& operator=(const PngStreamClient&) = delete;

    // Clears the stream; a captured exception is taken out and rethrown.
    void unbindAndRethrow();
    // Clears the stream and drops a captured exception (destructors).
    void release();
    void bindInput(std::istream& stream);
    void bindOutput(std::ostream& stream);
    void attachReader(png_structp png);
    void attachWriter(png_structp png);

    std::istream* input() const { return input_; }
    std::ostream* output() const { return output_; }
    std::streampos start() const { return start_; }
    void capture(std::exception_ptr e) { captured_ = e; }

private:
    std::streampos start_ = 0;
    std::istream* input_ = nullptr;
    std::ostream* output_ = nullptr;
    std::exception_ptr captured_;
};

// "libpng error: <text>" on standard error.
void printLibpngError(const char* text);

// The bytes from position `from` to the stream's end, the stream's position
// and state kept; 0 when the stream cannot tell (it cannot seek, or it broke).
uint64_t streamBytesFrom(std::istream& stream, std::streampos from);
// False, with "Invalid <format>: ..." on standard error, when an image of
// decodedBytes cannot come from the stream's bytes after `from` at the
// format's largest expansion; an unknown stream size passes.
bool decodedSizeFitsStream(std::istream& stream, std::streampos from, uint64_t decodedBytes, uint64_t maxExpansion,
                           const char* format);
// Error handler for png_create_*_struct: prints and jumps.
void pngErrorHandler(png_structp png, png_const_charp message);

} // namespace omb
