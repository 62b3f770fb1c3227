#pragma once
// File-system helpers used by the document until the shared ones land in base.

#include <mutex>
#include <string>

namespace omb::detail {

// Text before the last slash (backslashes read as slashes); empty without one.
std::string parentDirectory(const std::string& path);
// Creates one folder; false when it exists. Throws file_io_error
// "Can't create directory" on any other failure.
bool createDirectory(const std::string& path);
// Creates base, or base.1, base.2, ... when taken; returns the name made.
std::string createUniqueDirectory(const std::string& base);
// Removes a folder with its contents, never following links; false for a
// missing path, a file or a link. A failing status query throws "status".
bool removeDirectory(const std::string& path);
// The name made absolute against the folder of the file `base`, normalised.
std::string resolveAgainstFile(const std::string& name, const std::string& base);
// One mutex of a process-wide pool, chosen by address.
std::mutex& mutexFor(const void* address);

} // namespace omb::detail
