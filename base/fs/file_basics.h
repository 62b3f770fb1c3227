#pragma once
// File size and file removal, the two file operations the file streams need
// themselves. They differ in how they fail, and callers rely on that: the
// size query raises, the removal never does.

#include <cstdint>
#include <string>

namespace omb {

// Size in bytes, links followed; no test that the path is a file. Raises
// file_io_error "Can't get file size: <system text> (<code>): <path>".
uint64_t fileSize(const std::string& path);

// Removes a file, a link (not its target) or an empty folder. True when
// removed, false when nothing of that name exists; any other failure prints
// "Error: Can't remove file: <system text> (<code>): <path>" and gives false.
bool removeFile(const std::string& path);

} // namespace omb
