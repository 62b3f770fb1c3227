#pragma once
// Temporary folders and files, and TempFileList, the scope-bound list of
// working files and folders that are removed unless the operation that made
// them succeeded.

#include <string>
#include <vector>

namespace omb {

// The system's folder for temporary files ($TMPDIR, else /tmp) with a
// trailing "/"; it must exist as a folder. Raises file_io_error
// "Can't access temp folder: <system text> (<code>): ".
std::string tempFolder();
// Creates a new empty file with a unique name beginning with prefix in the
// folder and returns its path. Raises "Can't get temp file name: ...: <folder>".
std::string tempFileName(const std::string& folder, const std::string& prefix);
// Creates parent/prefix, or prefix.1, prefix.2, ... when taken. The prefixes
// "", "." and ".." are refused with std::runtime_error
// "Can't create temporary folder with prefix '<prefix>'".
std::string createTempFolderIn(const std::string& parent, const std::string& prefix);
// Next to nearFile (in its folder) when that is not empty; otherwise in the
// temporary folder, printing "Directory for temporary files:" and the path.
std::string createTempFolder(const std::string& prefix, const std::string& nearFile);

// Files and folders that an operation made; the destructor removes them
// unless clear() was called first.
class TempFileList {
public:
    TempFileList() = default;
    ~TempFileList();
    TempFileList(const TempFileList&) = delete;
    TempFileList& operator=(const TempFileList&) = delete;

    // Empty paths are ignored.
    void addFile(const std::string& path);
    // A folder is removed only when it is empty by then.
    void addFolder(const std::string& path);
    // Forgets everything without touching the file system.
    void clear();
    // Removes the files in order, then the folders last added first, and
    // empties the lists; true when everything listed was removed. A failed
    // status query of a folder raises std::filesystem::filesystem_error.
    bool removeAll();

    const std::vector<std::string>& files() const { return files_; }
    const std::vector<std::string>& folders() const { return folders_; }

private:
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
};

} // namespace omb
