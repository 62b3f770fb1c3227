#pragma once
// Status of a path, shared by the file-system functions.

#include <string>
#include <system_error>

namespace omb::fsdetail {

enum class Kind {
    none,    // the query failed for another reason than a missing entry
    missing, // nothing of that name (or a path through a non-folder)
    file,    // anything that is not a folder
    folder,
};

// Status with links followed (follow) or of the entry itself; ec holds the
// error of a failed query.
Kind status(const std::string& path, std::error_code& ec, bool follow = true);
bool isMissingError(int code);

// Raises std::filesystem::filesystem_error naming the operation.
[[noreturn]] void throwFilesystemError(const char* operation, const std::string& path, std::error_code ec);

} // namespace omb::fsdetail
