#pragma once
// A fixed pool of mutexes chosen by an object's address, for objects too
// numerous or too small to own one (the data assets that load their content
// on first access). Callers hold one pool mutex at a time.

#include <array>
#include <mutex>
#include <string>

namespace omb {

class MutexPool {
public:
    static constexpr size_t slotCount = 256;

    // The process-wide pool.
    static MutexPool& instance();

    // The mutex for an address (created on first use, kept until exit).
    // Addresses 16 bytes apart get different mutexes; addresses a multiple
    // of 4096 bytes apart share one.
    std::mutex& mutexFor(const void* address);

    MutexPool() = default;
    ~MutexPool();
    MutexPool(const MutexPool&) = delete;
    MutexPool& operator=(const MutexPool&) = delete;

private:
    std::mutex lock_;
    std::array<std::mutex*, slotCount> slots_{};
};

// The processor's brand string, trimmed; empty when the processor has none.
std::string getProcessorName();

} // namespace omb
