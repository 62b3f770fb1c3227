#include "document/detail/load_lock.h"

#include <array>
#include <cstdint>

namespace omb::detail {

std::mutex& loadLock(const void* object)
{
    static std::array<std::mutex, 256> pool;
    return pool[(reinterpret_cast<uintptr_t>(object) / 16) % pool.size()];
}

} // namespace omb::detail
