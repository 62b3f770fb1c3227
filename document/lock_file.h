#pragma once
// LockFile: the "lock" file that marks a project open for writing. The lock is
// an exclusive flock on the open file, so it ends with the process that holds
// it, also when that process is killed; a file left behind is free to take.
// The file names the holder: "<computer name>/<user name>". Within a process,
// locks are counted per path text.

#include <string>

namespace omb {

class LockFile {
public:
    // What a lock attempt would meet at a path.
    enum class State {
        free,     // the lock can be taken (or this process holds it)
        held,     // another process holds it (or the file cannot be opened)
        readOnly, // the project folder or the lock file is not writable
    };

    // Takes the lock (or counts one more hold when this process has it). With
    // overwrite false an existing file refuses the lock; with true a stale file
    // is taken over. The owner text of a live holder is never touched.
    static bool lock(const std::string& path, bool overwrite);
    // Releases one hold; the last one deletes the file. False when this
    // process holds no lock on the path.
    static bool unlock(const std::string& path);
    // Whether the lock could be taken now: state(path) == State::free.
    static bool canLock(const std::string& path);
    static State state(const std::string& path);
    // The first line of the lock file; empty when it cannot be read.
    static std::string readOwner(const std::string& path);
    // The text a lock written by this process holds.
    static std::string ownerText();
};

} // namespace omb
