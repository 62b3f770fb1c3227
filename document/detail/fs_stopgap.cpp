#include "document/detail/fs_stopgap.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "base/errors.h"
#include "base/failure.h"

namespace omb::detail {

namespace fs = std::filesystem;

std::string parentDirectory(const std::string& path)
{
    std::string text = path;
    for (char& c : text)
        if (c == '\\') c = '/';
    const auto slash = text.find_last_of('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

bool createDirectory(const std::string& path)
{
    std::error_code ec;
    if (fs::create_directory(path, ec)) return true;
    if (!ec && fs::is_directory(path)) return false;
    throwErrnoFileError("Can't create directory", ec ? ec.value() : EEXIST, path);
}

std::string createUniqueDirectory(const std::string& base)
{
    for (unsigned n = 0;; ++n) {
        const std::string candidate = n == 0 ? base : base + "." + std::to_string(n);
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) return candidate;
        if (ec) throwErrnoFileError("Can't create directory", ec.value(), candidate);
        if (!fs::is_directory(fs::symlink_status(candidate)))
            throwErrnoFileError("Can't create directory", EEXIST, candidate);
    }
}

bool removeDirectory(const std::string& path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("status", path, ec);
    if (status.type() != fs::file_type::directory) return false;
    // remove_all removes symbolic links themselves, never what they point to.
    fs::remove_all(path, ec);
    return !ec;
}

std::string resolveAgainstFile(const std::string& name, const std::string& base)
{
    fs::path p(name);
    if (p.is_relative()) p = fs::absolute(fs::path(base).parent_path()) / p;
    return p.lexically_normal().generic_string();
}

std::mutex& mutexFor(const void* address)
{
    static std::array<std::mutex, 256> pool;
    return pool[(reinterpret_cast<uintptr_t>(address) / 16) % pool.size()];
}

} // namespace omb::detail
