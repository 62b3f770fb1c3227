#include "document/lock_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace omb {

namespace {

struct FileLock {
    int descriptor = -1;
    int holders = 0;
};

std::mutex& tableMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::shared_ptr<FileLock>>& table()
{
    static std::map<std::string, std::shared_ptr<FileLock>> locks;
    return locks;
}

std::string computerName()
{
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return buffer;
}

std::string userName()
{
    std::vector<char> buffer(16384);
    passwd record{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &record, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return found->pw_name;
}

std::string parentFolder(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isNotWritable(int error) { return error == EACCES || error == EROFS || error == EPERM; }

// True when the descriptor still names the file at the path (a releasing
// holder may have deleted it between our open and our flock).
bool stillAtPath(int descriptor, const std::string& path)
{
    struct stat opened{}, named{};
    if (fstat(descriptor, &opened) != 0 || stat(path.c_str(), &named) != 0) return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool writeAll(int descriptor, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = pwrite(descriptor, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Opens and flocks the lock file; -1 when it is held, missing or unwritable.
int acquire(const std::string& path, bool overwrite)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
        if (!overwrite) flags |= O_EXCL;
        const int fd = open(path.c_str(), flags, 0600);
        if (fd < 0) return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return -1;
        }
        if (stillAtPath(fd, path)) return fd;
        close(fd);
        if (!overwrite) return -1;
    }
    return -1;
}

} // namespace

std::string LockFile::ownerText()
{
    const std::string computer = computerName();
    const std::string user = userName();
    return computer + (!computer.empty() && !user.empty() ? "/" : "") + user;
}

bool LockFile::lock(const std::string& path, bool overwrite)
{
    if (path.empty()) return false;
    std::lock_guard<std::mutex> guard(tableMutex());
    auto& locks = table();
    auto it = locks.find(path);
    if (it != locks.end()) {
        ++it->second->holders;
        return true;
    }
    const int fd = acquire(path, overwrite);
    if (fd < 0) return false;
    // Only the holder of the flock empties the file, so a failed attempt
    // never wipes the owner line of a live lock.
    if (ftruncate(fd, 0) != 0 || !writeAll(fd, ownerText())) {
        // The lock is ours all the same; the owner line is only informative.
    }
    auto record = std::make_shared<FileLock>();
    record->descriptor = fd;
    record->holders = 1;
    locks.emplace(path, std::move(record));
    return true;
}

bool LockFile::unlock(const std::string& path)
{
    std::lock_guard<std::mutex> guard(tableMutex());
    auto& locks = table();
    auto it = locks.find(path);
    if (it == locks.end()) return false;
    if (it->second->holders >= 2) {
        --it->second->holders;
        return true;
    }
    // Delete the file while the flock is still held: no other process can
    // take the lock on a file that is about to disappear.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) std::cerr << "Can't remove lock file" << std::endl;
    if (close(it->second->descriptor) != 0) std::cerr << "Can't close lock file (" << errno << ")" << std::endl;
    locks.erase(it);
    return true;
}

LockFile::State LockFile::state(const std::string& path)
{
    if (path.empty()) return State::free;
    std::lock_guard<std::mutex> guard(tableMutex());
    if (table().count(path)) return State::free;

    struct stat status{};
    if (lstat(path.c_str(), &status) != 0) {
        // No lock file: free unless the folder exists and cannot be written.
        const std::string folder = parentFolder(path);
        if (access(folder.c_str(), F_OK) == 0 && access(folder.c_str(), W_OK) != 0 && isNotWritable(errno))
            return State::readOnly;
        return State::free;
    }
    if (S_ISDIR(status.st_mode)) return State::free;

    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    bool writable = true;
    if (fd < 0) {
        if (!isNotWritable(errno)) return State::held;
        writable = false;
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return isNotWritable(errno) ? State::readOnly : State::held;
    }
    State result = writable ? State::free : State::readOnly;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        result = State::held;
    else
        flock(fd, LOCK_UN);
    close(fd);
    return result;
}

bool LockFile::canLock(const std::string& path) { return state(path) == State::free; }

std::string LockFile::readOwner(const std::string& path)
{
    if (path.empty()) return {};
    try {
        std::ifstream in(path, std::ios::in | std::ios::binary);
        if (!in.good()) return {};
        std::string line;
        std::getline(in, line, '\n');
        if (in.fail()) return {};
        return line;
    } catch (...) {
        return {};
    }
}

} // namespace omb
