#pragma once
// File streams over UTF-8 paths. Every failure is a file_io_error naming the
// operation, the system's error text and the path ("Can't open file",
// "Can't create file", "Can't read file", "Can't write file",
// "Can't close file"). Opening may be retried with a one-second pause. An
// output file that its opening created or truncated is removed again unless
// the stream is closed explicitly, so an exception in the middle of writing
// leaves no partial file.
//
// Plain opens read files only. Web URLs are fetched through the installed URL
// reader only by the operations made for locations: ifstream::openLocation
// and readTextLocation.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace omb {

class ProgressCallback;

namespace utf8 {

// Stream buffer over an open C stream; reads and writes go through the C
// stream's own buffer.
class filebuf : public std::streambuf {
public:
    filebuf() = default;
    // Takes ownership of file; removeUnlessClosed: remove `path` when the
    // buffer is destroyed without a successful close().
    filebuf(FILE* file, std::string path, bool removeUnlessClosed);
    ~filebuf() override;
    filebuf(const filebuf&) = delete;
    filebuf& operator=(const filebuf&) = delete;

    // Flushes and closes the C stream; "Can't close file" on failure (the C
    // stream is gone either way). Keeps the file on success.
    void close();
    // Raises `message` when the C stream's error indicator is set; else 0.
    int checkError(const std::string& message);
    bool isOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }
    bool removeUnlessClosed() const { return removeUnlessClosed_; }

protected:
    int_type overflow(int_type ch) override;
    int_type underflow() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios::openmode which) override;
    int sync() override;
    // Hands the buffer to the C stream as its full buffer (before any I/O).
    std::streambuf* setbuf(char* s, std::streamsize n) override;

private:
    void closeStream();
    void beginWrite();
    void beginRead();
    size_t readSome(char* dst, size_t n);
    [[noreturn]] void fail(const std::string& message, int code);

    FILE* file_ = nullptr;
    std::string path_;
    bool removeUnlessClosed_ = false;
    bool writing_ = false;
    bool reading_ = false;
    std::unique_ptr<char[]> getArea_;
};

// The C open-mode string of a stream mode by its in, out, app and trunc bits,
// "b" added for binary; std::runtime_error "Unsupported open mode" otherwise.
std::string openModeString(std::ios::openmode mode);
// Opens the file; "Can't create file" for modes with out, else
// "Can't open file". A folder cannot be opened as a file.
FILE* openCFile(const std::string& path, std::ios::openmode mode);
// The same from wide texts; null instead of an exception.
FILE* openWideCFile(const std::wstring& path, const std::wstring& mode);
// Raises file_io_error "<message>: <system text> (<errno>): <path>" for the
// error number of the call that just failed.
[[noreturn]] void throwFileError(const std::string& message, const std::string& path);

std::unique_ptr<filebuf> openFilebuf(const std::string& path, std::ios::openmode mode);
// openFilebuf tried `attempts` times: each failure but the last prints
// "Warning: <text>: attempt i/n" and waits one second.
std::unique_ptr<filebuf> openFileWithRetries(const std::string& path, std::ios::openmode mode, int attempts);
// The pause between attempts (one second); tests shorten it.
void setOpenRetryPause(std::chrono::milliseconds pause);

class ifstream : public std::istream {
public:
    ifstream();
    // Exception mask badbit: read errors inside the stream raise.
    explicit ifstream(const char* path, std::ios::openmode mode = std::ios::in);
    // No exception mask: read errors set badbit.
    explicit ifstream(const std::string& path, std::ios::openmode mode = std::ios::in);
    ~ifstream() override;

    // Opens a file; the exception mask is not changed.
    void openPath(const std::string& path, std::ios::openmode mode = std::ios::in);
    // Sets the exception mask badbit, then opens a file.
    void open(const char* path, std::ios::openmode mode = std::ios::in);
    // A web URL is downloaded whole through the installed URL reader when one
    // is installed; anything else opens as a file.
    void openLocation(const std::string& location, std::ios::openmode mode = std::ios::in);
    void close();
    // A file is open (false while reading a downloaded location).
    bool isOpen() const;
    void setAttempts(int attempts) { attempts_ = attempts; }

private:
    void install(std::unique_ptr<std::streambuf> buf);
    std::unique_ptr<std::streambuf> buf_;
    int attempts_ = 1;
};

class ofstream : public std::ostream {
public:
    static constexpr uint64_t kDefaultBufferSize = 10485760;

    explicit ofstream(uint64_t bufferSize = kDefaultBufferSize);
    ofstream(const char* path, std::ios::openmode mode = std::ios::out, uint64_t bufferSize = kDefaultBufferSize);
    ofstream(const std::string& path, std::ios::openmode mode = std::ios::out,
             uint64_t bufferSize = kDefaultBufferSize);
    ~ofstream() override;

    // Sets the exception mask badbit and opens the file with a C buffer of
    // the stream's buffer size.
    void openPath(const std::string& path, std::ios::openmode mode = std::ios::out);
    void open(const char* path, std::ios::openmode mode = std::ios::out) { openPath(path, mode); }
    // Closes and keeps the file; "Can't close file" on failure.
    void close();
    bool isOpen() const;
    void setAttempts(int attempts) { attempts_ = attempts; }

private:
    std::unique_ptr<char[]> writeBuffer_; // outlives the C stream that uses it
    uint64_t bufferSize_;
    std::unique_ptr<filebuf> buf_;
    int attempts_ = 1;
};

class fstream : public std::iostream {
public:
    fstream();
    fstream(const char* path, std::ios::openmode mode);
    fstream(const std::string& path, std::ios::openmode mode);
    ~fstream() override;

    // Sets the exception mask badbit and opens the file.
    void openPath(const std::string& path, std::ios::openmode mode);
    void open(const char* path, std::ios::openmode mode) { openPath(path, mode); }
    void close();
    bool isOpen() const;
    void setAttempts(int attempts) { attempts_ = attempts; }

private:
    std::unique_ptr<filebuf> buf_;
    int attempts_ = 1;
};

// The whole file, bytes as stored; one attempt. A web URL is opened as a file
// name like any other path.
std::string readTextFile(const std::string& path);
std::string readTranslatedTextFile(const std::string& path);
// The whole resource at a location: a web URL through the installed URL
// reader, anything else as readTextFile.
std::string readTextLocation(const std::string& location);
// Creates or empties the file and writes the data; closes explicitly.
void writeTextFile(const std::string& path, const std::string& data);
void writeTranslatedTextFile(const std::string& path, const std::string& data);

// Resizes data to the file's size ("Can't get file size" when missing) and
// fills it with readFileIntoBuffer.
bool readFileWithProgress(const std::string& path, std::vector<uint8_t>& data, const ProgressCallback& progress);
// Reads size bytes in 10 MiB chunks, reporting progress after each; false for
// a short file, a failed read or a size of 0.
bool readFileIntoBuffer(const std::string& path, void* destination, uint64_t size, const ProgressCallback& progress);

} // namespace utf8
} // namespace omb
