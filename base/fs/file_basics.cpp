#include "base/fs/file_basics.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "base/failure.h"
#include "base/fs/path.h"

namespace omb {

uint64_t fileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(forwardSlashes(path).c_str(), &st) != 0) throwErrnoFileError("Can't get file size", errno, path);
    return static_cast<uint64_t>(st.st_size);
}

bool removeFile(const std::string& path)
{
    const std::string p = forwardSlashes(path);
    int rc = ::unlink(p.c_str());
    if (rc != 0 && errno == EISDIR) rc = ::rmdir(p.c_str());
    if (rc == 0) return true;
    const int code = errno;
    if (code == ENOENT || code == ENOTDIR) return false;
    try {
        throwErrnoFileError("Can't remove file", code, path);
    } catch (const file_io_error& e) {
        printErrorText(e.what());
    }
    return false;
}

} // namespace omb
