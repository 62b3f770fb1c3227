#include "document/detail/global_crs.h"

#include <stdexcept>

namespace omb::detail {

CoordinateSystem globalCrsFor(const CoordinateSystem& crs, const CoordinateSystem& global)
{
    if (!crs.isDefined()) return {};
    const CoordinateSystem candidate = global.isDefined() ? global : crs.hasLocalDatum() ? localCoordinateSystem() : crs;
    const bool accepted = candidate.isDefined() && (candidate.isGeocentric() || candidate.hasLocalDatum()) &&
                          candidate.unit().code == 9001;
    if (!accepted)
        throw std::runtime_error("Invalid global crs: " + candidate.definition.displayName() + " for " +
                                 crs.definition.displayName());
    return candidate;
}

} // namespace omb::detail
