#pragma once
// Short leaf locks for the owner pointers of document objects (a weak pointer
// to the owning chunk or frame, the chunk-level object of a frame object).
// They are held only while a smart pointer is copied or replaced, never while
// another lock is taken, so they cannot take part in a deadlock.

#include <mutex>

namespace omb::detail {

std::mutex& ownerLock(const void* object);

} // namespace omb::detail
