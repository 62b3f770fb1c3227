#include "base/fs/file_query.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "base/digest.h"
#include "base/failure.h"
#include "base/fs/file_status.h"
#include "base/fs/path.h"
#include "base/io/utf8_fstream.h"

namespace omb {

namespace fsdetail {

bool isMissingError(int code) { return code == ENOENT || code == ENOTDIR || code == ENAMETOOLONG; }

Kind status(const std::string& path, std::error_code& ec, bool follow)
{
    ec.clear();
    struct stat st {};
    const std::string p = forwardSlashes(path);
    if ((follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) != 0) {
        ec = std::error_code(errno, std::generic_category());
        return isMissingError(errno) ? Kind::missing : Kind::none;
    }
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::file;
}

void throwFilesystemError(const char* operation, const std::string& path, std::error_code ec)
{
    throw std::filesystem::filesystem_error(operation, std::filesystem::path(path), ec);
}

} // namespace fsdetail

using fsdetail::Kind;

bool isFile(const std::string& path)
{
    std::error_code ec;
    return fsdetail::status(path, ec) == Kind::file;
}

bool isDirectory(const std::string& path)
{
    std::error_code ec;
    return fsdetail::status(path, ec) == Kind::folder;
}

bool getFileInfo(const std::string& path, FileInfo& info)
{
    struct statx st {};
    if (::statx(AT_FDCWD, forwardSlashes(path).c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return false;
    info.size = st.stx_size;
    info.created = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : 0;
    info.accessed = st.stx_atime.tv_sec;
    info.modified = st.stx_mtime.tv_sec;
    return true;
}

int64_t fileTimeToUnix(uint64_t fileTime)
{
    if (fileTime == 0) return 0;
    return static_cast<int64_t>(fileTime / 10000000ULL - 11644473600ULL);
}

bool isWritable(const std::string& path) { return ::access(forwardSlashes(path).c_str(), W_OK) == 0; }

std::vector<std::string> listFolder(const std::string& folder, bool wantFiles, bool wantFolders)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(forwardSlashes(folder).c_str()), &::closedir);
    if (!dir) throwErrnoFileError("Can't read folder", errno, folder);
    std::string prefix = absolutePath(folder);
    if (!prefix.ends_with('/')) prefix += '/';
    std::vector<std::string> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                fsdetail::throwFilesystemError("directory_iterator::operator++", folder,
                                               std::error_code(errno, std::generic_category()));
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = prefix + name;
        bool folderEntry = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            std::error_code ec;
            const Kind kind = fsdetail::status(path, ec);
            if (kind == Kind::none) fsdetail::throwFilesystemError("directory_entry::status", path, ec);
            folderEntry = kind == Kind::folder;
        }
        if (folderEntry ? wantFolders : wantFiles) entries.push_back(path);
    }
    return entries;
}

std::vector<std::string> listFiles(const std::string& folder) { return listFolder(folder, true, false); }
std::vector<std::string> listFolders(const std::string& folder) { return listFolder(folder, false, true); }
bool isFolderEmpty(const std::string& folder) { return listFolder(folder, true, true).empty(); }

std::string md5OfFile(const std::string& path)
{
    // Read through the file buffer itself, so that a read error is told from
    // the end of the file rather than hashed as a short file.
    std::unique_ptr<utf8::filebuf> file = utf8::openFilebuf(path, std::ios::in | std::ios::binary);
    Md5 context;
    char block[4096];
    for (;;) {
        const std::streamsize n = file->sgetn(block, sizeof block);
        if (n > 0) context.update(block, static_cast<size_t>(n));
        if (n < static_cast<std::streamsize>(sizeof block)) break;
    }
    file->checkError("Can't read file");
    file->close();
    return toHex(context.digest());
}

std::string uniqueFileName(const std::string& folder, const std::string& name)
{
    const std::string stem = fileStem(name);
    const std::string extension = fileExtension(name);
    for (uint64_t n = 1;; ++n) {
        std::string candidate = stem;
        if (n > 1) {
            std::ostringstream number;
            number << n;
            candidate += '-';
            candidate += number.str();
        }
        const std::string full = forwardSlashes(folder + "/" + candidate + extension);
        std::error_code ec;
        if (fsdetail::status(full, ec) != Kind::file) return full;
    }
}

} // namespace omb
