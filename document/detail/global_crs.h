#pragma once
// The global system that goes with a chunk's or asset group's coordinate
// system: the given global system when defined, otherwise one derived from
// the system. It must be geocentric or on a local datum, in metres.

#include "crs/coordinate_system.h"

namespace omb::detail {

// Undefined for an undefined system. Throws std::runtime_error
// "Invalid global crs: <candidate> for <system>" when the candidate does not
// qualify. Only systems on a local datum and geocentric systems derive their
// own global system so far; others need an explicit one.
CoordinateSystem globalCrsFor(const CoordinateSystem& crs, const CoordinateSystem& global);

} // namespace omb::detail
