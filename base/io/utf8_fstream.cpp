#include "base/io/utf8_fstream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "base/failure.h"
#include "base/fs/file_basics.h"
#include "base/geom/utf8.h"
#include "base/progress/progress_callback.h"
#include "base/url_reader.h"

namespace omb::utf8 {
namespace {

constexpr size_t kGetAreaSize = 65536;
constexpr uint64_t kChunk = 10485760;

std::atomic<int64_t> gRetryPauseMs{1000};

using Traits = std::char_traits<char>;

} // namespace

// ---------------------------------------------------------------- filebuf

filebuf::filebuf(FILE* file, std::string path, bool removeUnlessClosed)
    : file_(file), path_(std::move(path)), removeUnlessClosed_(removeUnlessClosed)
{
}

filebuf::~filebuf()
{
    try {
        closeStream();
    } catch (const std::exception& e) {
        printErrorText(e.what());
    }
    if (removeUnlessClosed_ && !path_.empty()) removeFile(path_);
}

void filebuf::fail(const std::string& message, int code) { throwErrnoFileError(message, code, path_); }

void filebuf::close()
{
    closeStream();
    removeUnlessClosed_ = false;
}

void filebuf::closeStream()
{
    if (!file_) return;
    setg(nullptr, nullptr, nullptr);
    const int rc = std::fclose(file_);
    const int code = errno;
    file_ = nullptr;
    writing_ = reading_ = false;
    if (rc != 0) fail("Can't close file", code);
}

int filebuf::checkError(const std::string& message)
{
    if (file_ && std::ferror(file_)) fail(message, errno);
    return 0;
}

// C streams need a positioning call between reading and writing: unread
// bytes of the get area are given back to the file position first.
void filebuf::beginWrite()
{
    if (writing_) return;
    if (reading_) {
        const off_type unread = egptr() - gptr();
        setg(nullptr, nullptr, nullptr);
        reading_ = false;
        if (::fseeko(file_, -unread, SEEK_CUR) != 0) fail("Can't write file", errno);
    }
    writing_ = true;
}

void filebuf::beginRead()
{
    if (!writing_) return;
    writing_ = false;
    if (std::fflush(file_) != 0) fail("Can't write file", errno);
}

size_t filebuf::readSome(char* dst, size_t n)
{
    beginRead();
    reading_ = true;
    return ::fread_unlocked(dst, 1, n, file_);
}

filebuf::int_type filebuf::underflow()
{
    if (gptr() < egptr()) return Traits::to_int_type(*gptr());
    if (!file_) return Traits::eof();
    if (!getArea_) getArea_ = std::make_unique<char[]>(kGetAreaSize);
    errno = 0;
    const size_t n = readSome(getArea_.get(), kGetAreaSize);
    if (n == 0) {
        setg(nullptr, nullptr, nullptr);
        if (std::ferror(file_)) fail("Can't read file", errno);
        return Traits::eof();
    }
    setg(getArea_.get(), getArea_.get(), getArea_.get() + n);
    return Traits::to_int_type(*gptr());
}

std::streamsize filebuf::xsgetn(char* s, std::streamsize n)
{
    std::streamsize done = 0;
    const std::streamsize buffered = std::min<std::streamsize>(n, egptr() - gptr());
    if (buffered > 0) {
        std::copy_n(gptr(), buffered, s);
        gbump(static_cast<int>(buffered));
        done = buffered;
    }
    if (done == n || !file_) return done;
    setg(nullptr, nullptr, nullptr);
    // A short read (end of file or a read error) returns what was read.
    if (n - done >= static_cast<std::streamsize>(kGetAreaSize))
        return done + static_cast<std::streamsize>(readSome(s + done, static_cast<size_t>(n - done)));
    if (!getArea_) getArea_ = std::make_unique<char[]>(kGetAreaSize);
    const size_t got = readSome(getArea_.get(), kGetAreaSize);
    setg(getArea_.get(), getArea_.get(), getArea_.get() + got);
    const std::streamsize more = std::min<std::streamsize>(n - done, static_cast<std::streamsize>(got));
    std::copy_n(gptr(), more, s + done);
    gbump(static_cast<int>(more));
    return done + more;
}

filebuf::int_type filebuf::overflow(int_type ch)
{
    if (!file_) return Traits::eof();
    if (Traits::eq_int_type(ch, Traits::eof())) {
        if (std::ferror(file_)) fail("Can't write file", errno);
        return Traits::not_eof(ch);
    }
    beginWrite();
    errno = 0;
    if (::putc_unlocked(ch, file_) == EOF) {
        if (std::ferror(file_)) fail("Can't write file", errno);
        return Traits::eof();
    }
    return ch;
}

std::streamsize filebuf::xsputn(const char* s, std::streamsize n)
{
    if (!file_ || n <= 0) return 0;
    beginWrite();
    errno = 0;
    const size_t written = ::fwrite_unlocked(s, 1, static_cast<size_t>(n), file_);
    if (written < static_cast<size_t>(n)) fail("Can't write file", errno);
    return n;
}

int filebuf::sync()
{
    if (file_ && writing_ && std::fflush(file_) != 0) fail("Can't write file", errno);
    return 0;
}

filebuf::pos_type filebuf::seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which)
{
    const pos_type invalid(off_type(-1));
    if (!file_) return invalid;
    const off_type unread = eback() ? egptr() - gptr() : 0;
    if (dir == std::ios::cur && off == 0) {
        const off_type here = ::ftello(file_);
        if (here >= 0) return pos_type(here - unread);
    }
    if (dir == std::ios::cur) off -= unread;
    setg(nullptr, nullptr, nullptr);
    const int whence = dir == std::ios::beg ? SEEK_SET : dir == std::ios::cur ? SEEK_CUR : SEEK_END;
    if (::fseeko(file_, off, whence) != 0) {
        if (which & std::ios::out) fail("Can't write file", errno);
        return invalid;
    }
    writing_ = false;
    reading_ = false;
    return pos_type(::ftello(file_));
}

filebuf::pos_type filebuf::seekpos(pos_type pos, std::ios::openmode which)
{
    return seekoff(off_type(pos), std::ios::beg, which);
}

std::streambuf* filebuf::setbuf(char* s, std::streamsize n)
{
    if (file_) std::setvbuf(file_, s, _IOFBF, static_cast<size_t>(n));
    return this;
}

// ---------------------------------------------------------------- opening

std::string openModeString(std::ios::openmode mode)
{
    const bool in = mode & std::ios::in, out = mode & std::ios::out, app = mode & std::ios::app;
    const bool trunc = mode & std::ios::trunc;
    const char* base = nullptr;
    if (in && !out && !app)
        base = "r";
    else if (out && !in && !app)
        base = "w";
    else if (in && out && !app)
        base = trunc ? "w+" : "r+";
    else if (out && app && !in)
        base = "a";
    else if (in && out && app)
        base = "a+";
    else
        throw std::runtime_error("Unsupported open mode");
    std::string s(base);
    if (mode & std::ios::binary) s += 'b';
    return s;
}

namespace {

// open + fdopen; errno is set when null is returned.
FILE* openWithModeString(const std::string& path, const std::string& mode)
{
    bool read = false, write = false;
    int flags = O_CLOEXEC;
    for (const char c : mode) {
        switch (c) {
        case 'r': read = true; break;
        case 'w': write = true; flags |= O_CREAT | O_TRUNC; break;
        case 'a': write = true; flags |= O_CREAT | O_APPEND; break;
        case '+': read = write = true; break;
        default: break;
        }
    }
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return nullptr;
    }
    FILE* f = ::fdopen(fd, mode.c_str());
    if (!f) {
        const int code = errno;
        ::close(fd);
        errno = code;
    }
    return f;
}

} // namespace

void throwFileError(const std::string& message, const std::string& path) { throwErrnoFileError(message, errno, path); }

FILE* openCFile(const std::string& path, std::ios::openmode mode)
{
    const std::string m = openModeString(mode);
    FILE* f = openWithModeString(path, m);
    if (!f) throwFileError((mode & std::ios::out) ? "Can't create file" : "Can't open file", path);
    return f;
}

FILE* openWideCFile(const std::wstring& path, const std::wstring& mode)
{
    return openWithModeString(wideToUtf8(path), wideToUtf8(mode));
}

std::unique_ptr<filebuf> openFilebuf(const std::string& path, std::ios::openmode mode)
{
    FILE* f = openCFile(path, mode);
    const bool out = mode & std::ios::out, in = mode & std::ios::in;
    const bool app = mode & std::ios::app, trunc = mode & std::ios::trunc;
    bool createsOrTruncates = out && !app && !(in && !trunc);
    // Only a regular file is ours to remove (never a device such as /dev/null).
    struct stat st {};
    if (createsOrTruncates && (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) createsOrTruncates = false;
    return std::make_unique<filebuf>(f, path, createsOrTruncates);
}

void setOpenRetryPause(std::chrono::milliseconds pause) { gRetryPauseMs.store(pause.count()); }

std::unique_ptr<filebuf> openFileWithRetries(const std::string& path, std::ios::openmode mode, int attempts)
{
    for (int i = 1; i < attempts; ++i) {
        try {
            return openFilebuf(path, mode);
        } catch (const file_io_error& e) {
            std::cerr << "Warning: " << e.what() << ": attempt " << i << "/" << attempts << std::endl;
            std::this_thread::sleep_for(std::chrono::milliseconds(gRetryPauseMs.load()));
        }
    }
    return openFilebuf(path, mode);
}

// ---------------------------------------------------------------- streams

ifstream::ifstream() : std::istream(nullptr), buf_(std::make_unique<filebuf>()) { rdbuf(buf_.get()); }

ifstream::ifstream(const char* path, std::ios::openmode mode) : ifstream()
{
    exceptions(std::ios::badbit);
    openPath(path, mode);
}

ifstream::ifstream(const std::string& path, std::ios::openmode mode) : ifstream() { openPath(path, mode); }

ifstream::~ifstream() = default;

void ifstream::install(std::unique_ptr<std::streambuf> buf)
{
    rdbuf(buf.get());
    buf_ = std::move(buf);
}

void ifstream::openPath(const std::string& path, std::ios::openmode mode)
{
    install(openFileWithRetries(path, mode | std::ios::in, attempts_));
}

void ifstream::open(const char* path, std::ios::openmode mode)
{
    exceptions(std::ios::badbit);
    openPath(path, mode);
}

void ifstream::openLocation(const std::string& location, std::ios::openmode mode)
{
    DownloadManager* reader = isHttpUrl(location) ? installedUrlReader() : nullptr;
    if (reader)
        install(std::make_unique<std::stringbuf>(reader->download(location), std::ios::in | std::ios::out));
    else
        openPath(location, mode);
}

void ifstream::close()
{
    if (auto* fb = dynamic_cast<filebuf*>(buf_.get())) fb->close();
}

bool ifstream::isOpen() const
{
    const auto* fb = dynamic_cast<const filebuf*>(buf_.get());
    return fb && fb->isOpen();
}

ofstream::ofstream(uint64_t bufferSize)
    : std::ostream(nullptr), bufferSize_(bufferSize), buf_(std::make_unique<filebuf>())
{
    rdbuf(buf_.get());
}

ofstream::ofstream(const char* path, std::ios::openmode mode, uint64_t bufferSize) : ofstream(bufferSize)
{
    openPath(path, mode);
}

ofstream::ofstream(const std::string& path, std::ios::openmode mode, uint64_t bufferSize) : ofstream(bufferSize)
{
    openPath(path, mode);
}

ofstream::~ofstream()
{
    // The C stream goes before the buffer it writes through.
    buf_.reset();
    writeBuffer_.reset();
}

void ofstream::openPath(const std::string& path, std::ios::openmode mode)
{
    exceptions(std::ios::badbit);
    std::unique_ptr<filebuf> fb = openFileWithRetries(path, mode | std::ios::out, attempts_);
    rdbuf(fb.get());
    buf_ = std::move(fb);
    if (bufferSize_ != 0) {
        writeBuffer_ = std::make_unique_for_overwrite<char[]>(bufferSize_);
        buf_->pubsetbuf(writeBuffer_.get(), static_cast<std::streamsize>(bufferSize_));
    }
}

void ofstream::close()
{
    buf_->close();
    writeBuffer_.reset();
}

bool ofstream::isOpen() const { return buf_->isOpen(); }

fstream::fstream() : std::iostream(nullptr), buf_(std::make_unique<filebuf>()) { rdbuf(buf_.get()); }
fstream::fstream(const char* path, std::ios::openmode mode) : fstream() { openPath(path, mode); }
fstream::fstream(const std::string& path, std::ios::openmode mode) : fstream() { openPath(path, mode); }
fstream::~fstream() = default;

void fstream::openPath(const std::string& path, std::ios::openmode mode)
{
    exceptions(std::ios::badbit);
    std::unique_ptr<filebuf> fb = openFileWithRetries(path, mode, attempts_);
    rdbuf(fb.get());
    buf_ = std::move(fb);
}

void fstream::close() { buf_->close(); }
bool fstream::isOpen() const { return buf_->isOpen(); }

// ---------------------------------------------------------------- whole files

namespace {
std::string readAll(ifstream& in)
{
    std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    return data;
}

void writeAll(const std::string& path, const std::string& data, std::ios::openmode mode)
{
    ofstream out(path, mode);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
}
} // namespace

std::string readTextFile(const std::string& path)
{
    ifstream in;
    in.openPath(path, std::ios::in | std::ios::binary);
    return readAll(in);
}

std::string readTranslatedTextFile(const std::string& path)
{
    ifstream in;
    in.openPath(path, std::ios::in);
    return readAll(in);
}

std::string readTextLocation(const std::string& location)
{
    ifstream in;
    in.openLocation(location, std::ios::in | std::ios::binary);
    return readAll(in);
}

void writeTextFile(const std::string& path, const std::string& data)
{
    writeAll(path, data, std::ios::out | std::ios::binary);
}

void writeTranslatedTextFile(const std::string& path, const std::string& data) { writeAll(path, data, std::ios::out); }

bool readFileWithProgress(const std::string& path, std::vector<uint8_t>& data, const ProgressCallback& progress)
{
    data.resize(fileSize(path));
    return readFileIntoBuffer(path, data.data(), data.size(), progress);
}

bool readFileIntoBuffer(const std::string& path, void* destination, uint64_t size, const ProgressCallback& progress)
{
    ifstream in;
    in.exceptions(std::ios::badbit);
    in.openPath(path, std::ios::in | std::ios::binary);
    if (!in.good() || size == 0) return false;
    auto* dst = static_cast<char*>(destination);
    uint64_t remaining = size;
    while (remaining > 0) {
        const uint64_t chunk = std::min(remaining, kChunk);
        in.read(dst, static_cast<std::streamsize>(chunk));
        if (in.fail() || in.bad()) return false;
        dst += chunk;
        remaining -= chunk;
        progress.progress(static_cast<double>(size - remaining) * 100.0 / static_cast<double>(size));
    }
    return true;
}

} // namespace omb::utf8
