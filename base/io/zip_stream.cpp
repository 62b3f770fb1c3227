#include "base/io/zip_stream.h"

#include "base/failure.h"

#include <algorithm>
#include <cerrno>
#include <istream>
#include <ostream>

#include <fcntl.h>
#include <unistd.h>

namespace omb {

namespace {
// One system call moves at most this much.
constexpr uint64_t maxPiece = 16 * 1024 * 1024;

// Moves count bytes through the system call (read or write) in pieces,
// retrying interrupted calls; stops early when the call moves nothing.
// Nothing without a file.
template <class Byte, class Call>
uint64_t transferAll(int fd, Byte* data, uint64_t count, Call call, const char* failure, const std::string& path)
{
    if (fd < 0) return 0;
    uint64_t total = 0;
    while (total < count) {
        const ssize_t n = call(fd, data + total, std::min(count - total, maxPiece));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrnoFileError(failure, errno, path);
        }
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
    }
    return total;
}
} // namespace

ZipStreamPosix::~ZipStreamPosix()
{
    try {
        close();
    } catch (...) {
    }
}

bool ZipStreamPosix::open(const std::string& path, int mode)
{
    int flags;
    switch (mode) {
    case ZipStreamRead: flags = O_RDONLY; break;
    case ZipStreamCreate: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case ZipStreamUpdate: flags = O_RDWR; break;
    default: return false;
    }
    close();
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throwErrnoFileError(mode == ZipStreamCreate ? "Can't create file" : "Can't open file", errno, path);
    fd_ = fd;
    path_ = path;
    return true;
}

uint64_t ZipStreamPosix::read(void* buffer, uint64_t count)
{
    return transferAll(fd_, static_cast<char*>(buffer), count, ::read, "Can't read file", path_);
}

uint64_t ZipStreamPosix::write(const void* bytes, uint64_t count)
{
    return transferAll(fd_, static_cast<const char*>(bytes), count, ::write, "Can't write file", path_);
}

int64_t ZipStreamPosix::tell()
{
    if (fd_ < 0) return -1;
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0) throwErrnoFileError("Can't get file pointer", errno, path_);
    return position;
}

bool ZipStreamPosix::seek(int64_t offset, int origin)
{
    if (fd_ < 0) return false;
    int whence;
    switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return false;
    }
    if (::lseek(fd_, offset, whence) < 0) throwErrnoFileError("Can't set file pointer", errno, path_);
    return true;
}

void ZipStreamPosix::close()
{
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    // After close() fails the descriptor is gone all the same; no retry.
    if (::close(fd) != 0 && errno != EINTR) throwErrnoFileError("Can't close file", errno, path_);
}

uint64_t ZipStreamCpp::read(void* buffer, uint64_t count)
{
    if (!in_) return 0;
    in_->read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
    return in_->fail() ? 0 : count;
}

uint64_t ZipStreamCpp::write(const void* bytes, uint64_t count)
{
    if (!out_) return 0;
    out_->write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    return out_->fail() ? 0 : count;
}

int64_t ZipStreamCpp::tell()
{
    if (in_) return static_cast<int64_t>(in_->tellg());
    if (out_) return static_cast<int64_t>(out_->tellp());
    return -1;
}

bool ZipStreamCpp::seek(int64_t offset, int origin)
{
    std::ios_base::seekdir direction;
    switch (origin) {
    case 0: direction = std::ios_base::beg; break;
    case 1: direction = std::ios_base::cur; break;
    case 2: direction = std::ios_base::end; break;
    default: return false;
    }
    if (in_) {
        in_->seekg(offset, direction);
        if (!in_->fail()) return true;
    }
    if (out_) {
        out_->seekp(offset, direction);
        if (!out_->fail()) return true;
    }
    return false;
}

void ZipStreamCpp::close()
{
    in_ = nullptr;
    out_ = nullptr;
}

std::unique_ptr<ZipStream> createZipStreamPosix(const std::string& path, int mode)
{
    auto stream = std::make_unique<ZipStreamPosix>();
    if (!stream->open(path, mode)) return nullptr;
    return stream;
}

std::unique_ptr<ZipStream> createZipStreamCpp(std::istream& in) { return std::make_unique<ZipStreamCpp>(in); }

std::unique_ptr<ZipStream> createZipStreamCpp(std::ostream& out) { return std::make_unique<ZipStreamCpp>(out); }

} // namespace omb
