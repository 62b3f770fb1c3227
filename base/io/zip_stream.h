#pragma once
// The file interface through which the zip engine does all its input and
// output: over a file named by a path, or over a caller's standard stream.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace omb {

enum ZipStreamMode { ZipStreamRead = 0, ZipStreamCreate = 1, ZipStreamUpdate = 2 };

class ZipStream {
public:
    virtual ~ZipStream() = default;
    // The count of bytes transferred; fewer than asked at the end of a file.
    virtual uint64_t read(void* buffer, uint64_t count) = 0;
    virtual uint64_t write(const void* bytes, uint64_t count) = 0;
    // The current position; -1 without a file or stream.
    virtual int64_t tell() = 0;
    // origin 0 from the start, 1 from the current position, 2 from the end;
    // any other origin gives false.
    virtual bool seek(int64_t offset, int origin) = 0;
    // Closes the file; nothing when none is open.
    virtual void close() = 0;
};

// A file descriptor. Failures raise file_io_error ("Can't open file", "Can't
// create file", "Can't read file", "Can't write file", "Can't get file
// pointer", "Can't set file pointer", "Can't close file") with the system's
// text and the path.
class ZipStreamPosix : public ZipStream {
public:
    ZipStreamPosix() = default;
    // Closes a file still open, swallowing a failure.
    ~ZipStreamPosix() override;
    ZipStreamPosix(const ZipStreamPosix&) = delete;
    ZipStreamPosix& operator=(const ZipStreamPosix&) = delete;

    // Read: an existing file, read only. Create: created or truncated, read
    // and write. Update: an existing file, read and write. False only for
    // another mode; failures to open raise.
    bool open(const std::string& path, int mode);
    uint64_t read(void* buffer, uint64_t count) override;
    uint64_t write(const void* bytes, uint64_t count) override;
    int64_t tell() override;
    bool seek(int64_t offset, int origin) override;
    // Marks the file closed, then raises when the system reports a failure.
    void close() override;

private:
    int fd_ = -1;
    std::string path_;
};

// A caller's std::istream or std::ostream (not owned). Raises nothing: a
// failed read or write gives 0, a failed seek false; the stream's own state
// bits stay set.
class ZipStreamCpp : public ZipStream {
public:
    explicit ZipStreamCpp(std::istream& in) : in_(&in) {}
    explicit ZipStreamCpp(std::ostream& out) : out_(&out) {}
    uint64_t read(void* buffer, uint64_t count) override;
    uint64_t write(const void* bytes, uint64_t count) override;
    int64_t tell() override;
    bool seek(int64_t offset, int origin) override;
    // Forgets the streams; they stay open.
    void close() override;

private:
    std::istream* in_ = nullptr;
    std::ostream* out_ = nullptr;
};

// A ZipStreamPosix opened in the mode; null for another mode. Opening
// failures raise.
std::unique_ptr<ZipStream> createZipStreamPosix(const std::string& path, int mode);
std::unique_ptr<ZipStream> createZipStreamCpp(std::istream& in);
std::unique_ptr<ZipStream> createZipStreamCpp(std::ostream& out);

} // namespace omb
