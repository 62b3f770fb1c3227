#include "base/fs/temp_files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "base/failure.h"
#include "base/fs/file_basics.h"
#include "base/fs/file_ops.h"
#include "base/fs/file_status.h"
#include "base/fs/path.h"

namespace omb {

namespace {
std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.ends_with('/') || folder.ends_with('\\')) return folder + name;
    return folder + "/" + name;
}
} // namespace

std::string tempFolder()
{
    const char* env = std::getenv("TMPDIR");
    std::string folder = forwardSlashes(env && *env ? env : "/tmp");
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) throwErrnoFileError("Can't access temp folder", errno, "");
    if (!S_ISDIR(st.st_mode)) throwErrnoFileError("Can't access temp folder", ENOTDIR, "");
    if (!folder.ends_with('/')) folder += '/';
    return folder;
}

std::string tempFileName(const std::string& folder, const std::string& prefix)
{
    std::string name = joinPath(folder, prefix + "XXXXXX.tmp");
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) throwErrnoFileError("Can't get temp file name", errno, folder);
    ::close(fd);
    return name;
}

std::string createTempFolderIn(const std::string& parent, const std::string& prefix)
{
    if (prefix.empty() || prefix == "." || prefix == "..")
        throw std::runtime_error("Can't create temporary folder with prefix '" + prefix + "'");
    return createUniqueDirectory(joinPath(parent, prefix));
}

std::string createTempFolder(const std::string& prefix, const std::string& nearFile)
{
    if (!nearFile.empty()) return createUniqueDirectory(joinPath(parentDirectory(nearFile), prefix));
    const std::string folder = createTempFolderIn(tempFolder(), prefix);
    std::cout << "Directory for temporary files:" << std::endl << folder << std::endl;
    return folder;
}

TempFileList::~TempFileList()
{
    try {
        removeAll();
    } catch (const std::exception& e) {
        printErrorText(e.what());
    }
}

void TempFileList::addFile(const std::string& path)
{
    if (!path.empty()) files_.push_back(path);
}

void TempFileList::addFolder(const std::string& path)
{
    if (!path.empty()) folders_.push_back(path);
}

void TempFileList::clear()
{
    files_.clear();
    folders_.clear();
}

bool TempFileList::removeAll()
{
    bool all = true;
    for (const auto& f : files_) all = removeFile(f) && all;
    files_.clear();
    std::vector<std::string> folders;
    folders.swap(folders_);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        std::error_code ec;
        const auto kind = fsdetail::status(*it, ec, false);
        if (kind == fsdetail::Kind::none) fsdetail::throwFilesystemError("status", *it, ec);
        if (kind != fsdetail::Kind::folder || ::rmdir(forwardSlashes(*it).c_str()) != 0) all = false;
    }
    return all;
}

} // namespace omb
