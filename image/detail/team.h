#pragma once
// When the rows of an image operation are shared among threads, and by how
// many.

#include <omp.h>

#include <algorithm>
#include <cstdint>

#include "base/parallelism.h"

namespace omb::detail {

// Below this many samples a thread team costs more than it saves.
inline constexpr uint64_t kTeamSamples = uint64_t{1} << 15;

// True when the thread's parallelism switch is on and the work has more than
// one row and at least minSamples samples.
inline bool useTeam(uint64_t samples, uint64_t rows, uint64_t minSamples = kTeamSamples)
{
    return threadParallelism() && rows > 1 && samples >= minSamples;
}

// Threads a team started here may use: OpenMP's maximum, shared out among
// the threads of an enclosing team; at least 1.
inline int threadCount()
{
    int t = omp_get_max_threads();
    if (omp_in_parallel()) t /= std::max(1, omp_get_num_threads());
    return std::max(1, t);
}

} // namespace omb::detail
