#pragma once
// The lock that serialises the first load of a chunk or frame: one mutex of
// a process-wide pool, chosen by the object's address.

#include <mutex>

namespace omb::detail {

std::mutex& loadLock(const void* object);

} // namespace omb::detail
