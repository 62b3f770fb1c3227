#pragma once
// While a document is read on a thread, the chunks and frames it adds take
// their archive paths but make no folders: opening a project, read-only or
// not, writes nothing. Saving makes the folders it needs.

namespace omb::detail {

class DocumentReadScope {
public:
    DocumentReadScope() : previous_(flag()) { flag() = true; }
    ~DocumentReadScope() { flag() = previous_; }
    DocumentReadScope(const DocumentReadScope&) = delete;
    DocumentReadScope& operator=(const DocumentReadScope&) = delete;

    // True inside a scope on this thread.
    static bool active() { return flag(); }

private:
    static bool& flag()
    {
        thread_local bool reading = false;
        return reading;
    }

    bool previous_;
};

} // namespace omb::detail
