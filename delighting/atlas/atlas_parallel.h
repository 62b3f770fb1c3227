#pragma once
// When the per-texel and per-row loops of the atlas maps and filters share
// their work among threads (while the thread's parallelism switch is on and
// the work pays for a team), and the loop over the chart points that every
// atlas-aware pass runs.

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "base/geom/vector.h"
#include "image/any_image.h"
#include "image/detail/team.h"

namespace omb {

// For a loop over the rows of an image.
inline bool useTeamFor(const any_image& image)
{
    return detail::useTeam(image.width() * image.height() * image.channels(), image.height());
}

// For a loop over n texels that each read about `reads` samples.
inline bool useTeamForTexels(uint64_t n, uint64_t reads) { return detail::useTeam(n * reads, n); }

// Calls f(texel, scratch) for every chart point, shared among threads in
// contiguous blocks; each worker has its own copy of the scratch prototype
// (made once, so that no texel allocates). The first failure is rethrown
// here after the loop; the others skip their remaining texels.
template <class Scratch, class F>
void forEachChartTexel(const std::vector<vector2<int>>& points, uint64_t reads, const Scratch& prototype, F&& f)
{
    ExceptionSlot slot;
    const auto n = static_cast<int64_t>(points.size());
#pragma omp parallel if (useTeamForTexels(uint64_t(n), reads))
    {
        std::optional<Scratch> scratch;
        try {
            scratch.emplace(prototype);
        } catch (...) {
            slot.capture(std::current_exception());
        }
#pragma omp for schedule(static)
        for (int64_t i = 0; i < n; ++i) {
            if (slot.failed.load(std::memory_order_relaxed)) continue;
            try {
                f(points[static_cast<size_t>(i)], *scratch);
            } catch (...) {
                slot.capture(std::current_exception());
            }
        }
    }
    slot.rethrowIfSet();
}

// A neighbour list with room for the longest list (eight neighbours, a
// teleport partner and the texel itself).
inline std::vector<vector2<int>> neighbourScratch()
{
    std::vector<vector2<int>> list;
    list.reserve(10);
    return list;
}

} // namespace omb
