#pragma once
// The machine's and the process's memory figures, and MemoryTracker, which
// samples the process's working set on a thread of its own and keeps the
// largest rise above the level at which it was started.

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>

namespace omb {

// Bytes. The page-file figures are physical memory plus swap here; the
// process's page-file usage is its private memory, resident or swapped.
struct MemoryStatus {
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t workingSet = 0;
    uint64_t totalPageFile = 0;
    uint64_t availablePageFile = 0;
    uint64_t pageFileUsage = 0;
};

// Fills the record; true only when both the system's and the process's
// figures were read (the system's stay filled when only the latter fails).
bool getMemoryStatus(MemoryStatus& status);
// 0 when unreadable.
uint64_t availablePhysicalMemory();
// Never 0: an unreadable total gives 64 GiB.
uint64_t totalPhysicalMemory();
// 0 when unreadable.
uint64_t processWorkingSet();

struct MemoryPeak {
    // Largest rise of the working set above the base; all bits set: no measurement.
    uint64_t bytes = 0;
    // Seconds since 1970 of the sample that set bytes; 0 when none did.
    int64_t time = 0;

    static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
    bool isValid() const { return bytes != kNone; }
};

class MemoryTracker {
public:
    MemoryTracker() = default;
    ~MemoryTracker() { stop(); }
    MemoryTracker(const MemoryTracker&) = delete;
    MemoryTracker& operator=(const MemoryTracker&) = delete;

    // Takes the current working set as base and starts sampling every 200 ms;
    // nothing when running. The peak survives stop and start.
    void start();
    // Ends and joins the sampler; nothing when not running.
    void stop();
    void setPeak(const MemoryPeak& peak);
    MemoryPeak peak() const;
    // "Peak memory used: <size>[ at <local time>]" on standard output;
    // nothing for a peak without measurement.
    void report() const;

private:
    void sample();

    std::thread sampler_;
    bool stopRequested_ = false;
    bool running_ = false;
    uint64_t base_ = 0;
    MemoryPeak peak_;
    mutable std::mutex mutex_; // guards stopRequested_ and peak_
    std::condition_variable wake_;
};

} // namespace omb
