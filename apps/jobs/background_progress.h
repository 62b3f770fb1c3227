#pragma once
// Progress of operations that run without a progress dialog: a process-wide
// list of activities whose newest one the main window's status bar shows.

#include <list>
#include <string>
#include <vector>

#include "base/progress/progress_callback.h"

namespace omb {

class BackgroundProgress : public ProgressCallback {
public:
    struct Entry {
        std::string status;
        double progress = 0;
        bool active = false;
    };

    BackgroundProgress();
    ~BackgroundProgress() override;
    BackgroundProgress(const BackgroundProgress&) = delete;
    BackgroundProgress& operator=(const BackgroundProgress&) = delete;

    void progress(double percent) const override;
    using ProgressCallback::setStatus;
    void setStatus(const char* text) const override;
    void checkpoint() const override;

    // The active entries, oldest first.
    static std::vector<Entry> activeEntries();

private:
    std::list<Entry>::iterator entry_;
};

} // namespace omb
