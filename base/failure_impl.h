#pragma once
// Template bodies of failure.h.

#include <omp.h>

#include "base/parallelism.h"

namespace omb {

template <class F>
void parallelFor(int64_t begin, int64_t end, F&& f, bool parallel)
{
    ExceptionSlot slot;
    const bool go = parallel && threadParallelism() && end - begin > 1;
#pragma omp parallel for schedule(dynamic, 1) if (go)
    for (int64_t i = begin; i < end; ++i) {
        if (slot.failed.load(std::memory_order_relaxed)) continue;
        try {
            f(i);
        } catch (...) {
            slot.capture(std::current_exception());
        }
    }
    slot.rethrowIfSet();
}

} // namespace omb
