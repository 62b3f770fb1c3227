#include "base/mutex_pool.h"

#include <cstdint>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "base/text.h"

namespace omb {

MutexPool& MutexPool::instance()
{
    static MutexPool pool;
    return pool;
}

MutexPool::~MutexPool()
{
    for (auto*& slot : slots_) {
        delete slot;
        slot = nullptr;
    }
}

std::mutex& MutexPool::mutexFor(const void* address)
{
    std::lock_guard<std::mutex> guard(lock_);
    const uint64_t index = (reinterpret_cast<uintptr_t>(address) / 16) % slotCount;
    std::mutex*& slot = slots_[index];
    if (!slot) slot = new std::mutex;
    return *slot;
}

std::string getProcessorName()
{
    char brand[64] = {};
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const unsigned highest = __get_cpuid_max(0x80000000, nullptr);
    for (unsigned leaf = 0x80000002; leaf <= highest && leaf <= 0x80000004; ++leaf) {
        __cpuid(leaf, eax, ebx, ecx, edx);
        const unsigned words[4] = {eax, ebx, ecx, edx};
        std::memcpy(brand + 16 * (leaf - 0x80000002), words, sizeof words);
    }
#endif
    brand[sizeof brand - 1] = 0;
    return trimString(brand);
}

} // namespace omb
