#pragma once
// When the per-texel and per-row loops of the atlas maps and filters share
// their work among threads: while the thread's parallelism switch is on and
// the work is large enough to pay for a team.

#include <cstdint>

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

} // namespace omb
