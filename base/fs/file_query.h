#pragma once
// The read-only side of the file system: what a path names, file size and
// times, write permission, folder listing, the MD5 digest of a file and a
// free file name. Paths are UTF-8 texts; returned paths use "/".

#include <cstdint>
#include <string>
#include <vector>

namespace omb {

// True for an existing entry (links followed) that is not a folder; false
// for folders, missing paths and failed queries.
bool isFile(const std::string& path);
// True for an existing folder (links followed).
bool isDirectory(const std::string& path);

struct FileInfo {
    uint64_t size = 0;
    int64_t created = 0;  // seconds since 1970-01-01 UTC; 0 when the file system keeps none
    int64_t accessed = 0;
    int64_t modified = 0;
};
// Fills info and returns true; false, leaving info untouched, when the entry
// cannot be queried. Never raises.
bool getFileInfo(const std::string& path, FileInfo& info);
// A Windows file time (100 ns since 1601) in seconds since 1970; 0 stays 0.
int64_t fileTimeToUnix(uint64_t fileTime);

// The process may write the path; false for a missing path.
bool isWritable(const std::string& path);

// Entries of one folder (not recursive) as absolute paths, in the order the
// system lists them; "." and ".." never appear. Entries that are not folders
// (dangling links included) count as files. Raises file_io_error
// "Can't read folder: ..." when the folder cannot be opened, and
// std::filesystem::filesystem_error "directory_entry::status" or
// "directory_iterator::operator++" for failures on the way.
std::vector<std::string> listFolder(const std::string& folder, bool wantFiles, bool wantFolders);
std::vector<std::string> listFiles(const std::string& folder);
std::vector<std::string> listFolders(const std::string& folder);
bool isFolderEmpty(const std::string& folder);

// MD5 of the file's bytes as 32 lower-case hexadecimal digits. Raises the
// stream's "Can't open file" and "Can't read file" errors.
std::string md5OfFile(const std::string& path);

// folder + "/" + name, or + "/" + stem + "-" + n + extension for the first
// n = 2, 3, ... not taken by a file (folders do not block a name).
std::string uniqueFileName(const std::string& folder, const std::string& name);

} // namespace omb
