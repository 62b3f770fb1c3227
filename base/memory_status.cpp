#include "base/memory_status.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

#include "base/number_format.h"

namespace omb {
namespace {

// Reads a small procfs file into a fixed buffer (no allocation).
bool readProcFile(const char* path, char* buffer, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t used = 0;
    while (used + 1 < size) {
        const ssize_t n = ::read(fd, buffer + used, size - 1 - used);
        if (n <= 0) break;
        used += size_t(n);
    }
    ::close(fd);
    buffer[used] = 0;
    return used > 0;
}

// The value of a "Key:   123 kB" line in bytes; false when absent.
bool field(const char* text, const char* key, uint64_t& bytes)
{
    const size_t keyLength = std::strlen(key);
    for (const char* line = text; line && *line;) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            bytes = std::strtoull(line + keyLength + 1, nullptr, 10) * 1024;
            return true;
        }
        line = std::strchr(line, '\n');
        if (line) ++line;
    }
    return false;
}

} // namespace

bool getMemoryStatus(MemoryStatus& status)
{
    char buffer[8192];
    uint64_t total, available, swapTotal, swapFree;
    if (!readProcFile("/proc/meminfo", buffer, sizeof buffer) || !field(buffer, "MemTotal", total) ||
        !field(buffer, "MemAvailable", available) || !field(buffer, "SwapTotal", swapTotal) ||
        !field(buffer, "SwapFree", swapFree))
        return false;
    status.totalPhysical = total;
    status.availablePhysical = available;
    status.totalPageFile = total + swapTotal;
    status.availablePageFile = available + swapFree;

    uint64_t rss, anon, swap = 0;
    if (!readProcFile("/proc/self/status", buffer, sizeof buffer) || !field(buffer, "VmRSS", rss) ||
        !field(buffer, "RssAnon", anon))
        return false;
    field(buffer, "VmSwap", swap);
    status.pageFileUsage = anon + swap;
    status.workingSet = rss;
    return true;
}

uint64_t availablePhysicalMemory()
{
    MemoryStatus status;
    getMemoryStatus(status);
    return status.availablePhysical;
}

uint64_t totalPhysicalMemory()
{
    MemoryStatus status;
    if (getMemoryStatus(status) && status.totalPhysical != 0) return status.totalPhysical;
    return uint64_t(64) << 30;
}

uint64_t processWorkingSet()
{
    MemoryStatus status;
    return getMemoryStatus(status) ? status.workingSet : 0;
}

void MemoryTracker::start()
{
    if (running_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = false;
    }
    MemoryStatus status;
    base_ = getMemoryStatus(status) ? status.workingSet : 0;
    sampler_ = std::thread([this] { sample(); });
    running_ = true;
}

void MemoryTracker::stop()
{
    if (!running_) return;
    running_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
    sampler_.join();
}

void MemoryTracker::sample()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopRequested_) {
        lock.unlock();
        MemoryStatus status;
        const uint64_t ws = getMemoryStatus(status) ? status.workingSet : 0;
        lock.lock();
        if (ws >= base_ && ws - base_ > peak_.bytes) {
            peak_.bytes = ws - base_;
            peak_.time = static_cast<int64_t>(std::time(nullptr));
        }
        wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopRequested_; });
    }
}

void MemoryTracker::setPeak(const MemoryPeak& peak)
{
    stop();
    std::lock_guard<std::mutex> lock(mutex_);
    peak_ = peak;
}

MemoryPeak MemoryTracker::peak() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return peak_;
}

void MemoryTracker::report() const
{
    const MemoryPeak p = peak();
    if (!p.isValid()) return;
    std::cout << "Peak memory used: " << formatMemorySize(p.bytes);
    if (p.time != 0) std::cout << " at " << formatLocalTime(p.time, "%Y-%m-%d %H:%M:%S");
    std::cout << std::endl;
}

} // namespace omb
