#pragma once
// Creating, copying, moving, touching and removing files and folders. Paths
// are UTF-8 texts. Each operation states whether it raises, prints or reports
// through its result; callers rely on the difference.

#include <string>

namespace omb {

class ProgressCallback;

// Creates one folder: true when created, false when a folder of that name
// exists. Raises file_io_error "Can't create directory: ..." otherwise (a file
// in the way gives "File exists").
bool createDirectory(const std::string& path);
// Creates the folder and every missing folder above it; true when it exists
// as a folder at the end. Raises "Can't make path: ..." otherwise.
bool createDirectories(const std::string& path);
// Creates base, or base.1, base.2, ... when that folder exists, and returns
// the name created. Raises "Can't create directory: ..." for any other
// failure (a file named like a candidate ends the search).
std::string createUniqueDirectory(const std::string& base);
// Creates an empty file only when none exists: true when created, false when
// one exists; raises "Can't create file: ..." otherwise.
bool createNewFile(const std::string& path);
// Creates every folder of the path after its first element (after the share
// of a "//server/share" path); false when a step fails for another reason
// than an existing folder, or when the last folder existed. Paths of more
// than 263 characters are refused with false. Allocates nothing.
bool createDirectoryChain(const std::string& path);

// Copies a file's bytes in 10 MiB blocks, reporting copied * 100 / size after
// each. Raises "Can't open file" / "Can't create file" and the streams' read
// and write errors; false for a source that shrank. The destination is
// removed unless the copy completed.
bool copyFile(const std::string& source, const std::string& destination, const ProgressCallback& progress);
// Moves a file or folder, replacing an existing destination file; a file is
// copied and removed across file systems. Raises
// "Can't rename file or directory: ...: <to>".
void renameFile(const std::string& from, const std::string& to);
// Puts the replacement in the place of the target (created when missing).
// Raises "Can't replace file or directory: ...: <target>".
void replaceFile(const std::string& target, const std::string& replacement);
// Sets the access and write times of an existing file to now; a failure
// prints "Warning: Can't touch file: ..." and is otherwise ignored.
void touchFile(const std::string& path);

// Removes a folder when it is empty: true when removed; false for a missing
// path, a file or a folder with entries. A failed status query other than a
// missing entry raises std::filesystem::filesystem_error "status".
bool removeEmptyDirectory(const std::string& path);
// Removes a folder with everything inside it; links inside are removed, never
// followed. A path that names a file or a link is left alone (false), as is a
// missing one. False when the removal failed part-way. Status errors raise as
// for removeEmptyDirectory.
bool removeDirectory(const std::string& path);
// Removes the folder only when it lies directly inside parentFolder. False for
// an empty folder text; std::runtime_error
// "Can't remove folder: empty parent folder path" or
// "Can't remove folder: parent folder mismatch" otherwise.
bool removeFolderInside(const std::string& folder, const std::string& parentFolder);
// Removes a working folder made next to a file: it must lie directly inside
// the file's folder (errors as removeFolderInside). Nothing for an empty
// folder text; no test for an empty file text.
void removeFolderNextTo(const std::string& folder, const std::string& file);

// Removes a working folder when it goes out of scope: directly inside
// parentFolder, or without a test when that is empty. Never throws; errors
// are printed as "Error: <text>".
class FolderRemover {
public:
    FolderRemover(std::string folder, std::string parentFolder)
        : folder_(std::move(folder)), parentFolder_(std::move(parentFolder))
    {
    }
    ~FolderRemover();
    FolderRemover(const FolderRemover&) = delete;
    FolderRemover& operator=(const FolderRemover&) = delete;

private:
    std::string folder_;
    std::string parentFolder_;
};

} // namespace omb
