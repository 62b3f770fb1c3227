#include "base/fs/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "base/failure.h"
#include "base/fs/file_query.h"
#include "base/fs/file_status.h"
#include "base/fs/path.h"
#include "base/fs/path_grammar.h"
#include "base/fs/relative_path.h"
#include "base/io/utf8_fstream.h"
#include "base/progress/progress_callback.h"

namespace omb {
namespace {

using fsdetail::Kind;

constexpr uint64_t kCopyBlock = 10485760;

bool makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

// A move across file systems: copy a regular file, then remove the source.
bool copyAndRemove(const std::string& from, const std::string& to, int& code)
{
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec && ::unlink(from.c_str()) != 0) ec = std::error_code(errno, std::generic_category());
    code = ec.value();
    return !ec;
}

void move(const std::string& from, const std::string& to, const char* message, const std::string& reportedPath)
{
    const std::string f = forwardSlashes(from), t = forwardSlashes(to);
    if (::rename(f.c_str(), t.c_str()) == 0) return;
    int code = errno;
    if (code == EXDEV && copyAndRemove(f, t, code)) return;
    throwErrnoFileError(message, code, reportedPath);
}

[[noreturn]] void throwParentMismatch() { throw std::runtime_error("Can't remove folder: parent folder mismatch"); }
[[noreturn]] void throwEmptyParent() { throw std::runtime_error("Can't remove folder: empty parent folder path"); }

// The status of the entry itself; errors other than a missing entry raise "status".
Kind entryKind(const std::string& path)
{
    std::error_code ec;
    const Kind kind = fsdetail::status(path, ec, false);
    if (kind == Kind::none) fsdetail::throwFilesystemError("status", path, ec);
    return kind;
}

} // namespace

bool createDirectory(const std::string& path)
{
    const std::string p = forwardSlashes(path);
    if (makeFolder(p)) return true;
    const int code = errno;
    if (code == EEXIST && isDirectory(p)) return false;
    throwErrnoFileError("Can't create directory", code, path);
}

bool createDirectories(const std::string& path)
{
    if (path.empty()) throwErrnoFileError("Can't make path", ENOENT, path);
    const std::string p = forwardSlashes(path);
    size_t pos = pathgrammar::rootDirectoryEnd(p);
    // A device prefix followed by a drive: the drive is taken over too.
    if (pathgrammar::rootNameLength(p) == 3 && pathgrammar::isDriveRoot(p.substr(pos)) && p.size() > pos + 2 &&
        p[pos + 2] == '/')
        pos += 3;
    int remembered = 0, own = 0;
    while (pos < p.size()) {
        while (pos < p.size() && p[pos] == '/') ++pos;
        if (pos == p.size()) break;
        const size_t end = std::min(p.find('/', pos), p.size());
        const std::string prefix = p.substr(0, end);
        if (!makeFolder(prefix)) {
            const int code = errno;
            const bool existingFolder = code == EEXIST && isDirectory(prefix);
            if (end == p.size() || p.find_first_not_of('/', end) == std::string::npos)
                own = existingFolder ? 0 : code;
            else if (!existingFolder && !fsdetail::isMissingError(code))
                remembered = code;
        }
        pos = end;
    }
    if (isDirectory(p)) return true;
    throwErrnoFileError("Can't make path", remembered ? remembered : (own ? own : ENOENT), path);
}

std::string createUniqueDirectory(const std::string& base)
{
    for (uint64_t n = 0;; ++n) {
        const std::string candidate = n == 0 ? base : base + "." + std::to_string(n);
        if (makeFolder(forwardSlashes(candidate))) return candidate;
        const int code = errno;
        if (code != EEXIST || !isDirectory(candidate)) throwErrnoFileError("Can't create directory", code, candidate);
    }
}

bool createNewFile(const std::string& path)
{
    const int fd = ::open(forwardSlashes(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EEXIST) return false;
    throwErrnoFileError("Can't create file", errno, path);
}

bool createDirectoryChain(const std::string& path)
{
    char buffer[264];
    if (path.size() >= sizeof buffer) return false;
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = 0;
    std::replace(buffer, buffer + path.size(), '\\', '/');
    char* cursor;
    if (buffer[0] == '/' && buffer[1] == '/') {
        char* server = std::strchr(buffer + 2, '/');
        if (!server) return false;
        cursor = std::strchr(server + 1, '/'); // the share is not created
    } else {
        cursor = std::strchr(buffer, '/'); // nor is the first element
    }
    while (cursor && (cursor = std::strchr(cursor + 1, '/')) != nullptr) {
        *cursor = 0;
        const bool ok = makeFolder(buffer) || errno == EEXIST;
        *cursor = '/';
        if (!ok) return false;
    }
    return makeFolder(buffer);
}

bool copyFile(const std::string& source, const std::string& destination, const ProgressCallback& progress)
{
    utf8::ifstream in;
    in.exceptions(std::ios::badbit);
    in.openPath(source, std::ios::in | std::ios::binary);
    if (!in.good()) return false;

    // Copying a file onto itself would empty it when the destination opens.
    struct stat src {}, dst {};
    if (::stat(forwardSlashes(source).c_str(), &src) == 0 && ::stat(forwardSlashes(destination).c_str(), &dst) == 0 &&
        src.st_dev == dst.st_dev && src.st_ino == dst.st_ino)
        return true;

    utf8::ofstream out(destination, std::ios::out | std::ios::binary, kCopyBlock);
    if (!out.good()) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || in.fail()) return false;
    const auto size = static_cast<uint64_t>(end);

    auto buffer = std::make_unique_for_overwrite<char[]>(kCopyBlock);
    uint64_t copied = 0;
    while (copied < size) {
        const uint64_t n = std::min(kCopyBlock, size - copied);
        in.read(buffer.get(), static_cast<std::streamsize>(n));
        if (in.fail()) return false;
        out.write(buffer.get(), static_cast<std::streamsize>(n));
        if (out.fail()) return false;
        copied += n;
        progress.progress(static_cast<double>(copied) * 100.0 / static_cast<double>(size));
    }
    in.close();
    out.close();
    return out.good();
}

void renameFile(const std::string& from, const std::string& to)
{
    move(from, to, "Can't rename file or directory", to);
}

void replaceFile(const std::string& target, const std::string& replacement)
{
    move(replacement, target, "Can't replace file or directory", target);
}

void touchFile(const std::string& path)
{
    if (::utimensat(AT_FDCWD, forwardSlashes(path).c_str(), nullptr, 0) == 0) return;
    try {
        throwErrnoFileError("Can't touch file", errno, path);
    } catch (const file_io_error& e) {
        printWarningText(e.what());
    }
}

bool removeEmptyDirectory(const std::string& path)
{
    if (entryKind(path) != Kind::folder) return false;
    return ::rmdir(forwardSlashes(path).c_str()) == 0;
}

bool removeDirectory(const std::string& path)
{
    if (entryKind(path) != Kind::folder) return false;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(forwardSlashes(path)), ec);
    return !ec;
}

bool removeFolderInside(const std::string& folder, const std::string& parentFolder)
{
    if (folder.empty()) return false;
    if (parentFolder.empty()) throwEmptyParent();
    if (!isDirectChild(parentFolder, folder)) throwParentMismatch();
    return removeDirectory(folder);
}

void removeFolderNextTo(const std::string& folder, const std::string& file)
{
    if (folder.empty()) return;
    if (file.empty()) {
        removeDirectory(folder);
        return;
    }
    const std::string parent = parentDirectory(file);
    if (parent.empty()) throwEmptyParent();
    if (!isDirectChild(parent, folder)) throwParentMismatch();
    removeDirectory(folder);
}

FolderRemover::~FolderRemover()
{
    try {
        if (folder_.empty()) return;
        if (!parentFolder_.empty() && !isDirectChild(parentFolder_, folder_)) throwParentMismatch();
        removeDirectory(folder_);
    } catch (const std::exception& e) {
        printErrorText(e.what());
    }
}

} // namespace omb
