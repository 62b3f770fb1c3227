// Questions about a system: its kinds, its geodetic base and datum, units of heights.
#include "crs/catalogue.h"
#include "crs/coordinate_system.h"

namespace omb {

bool CoordinateSystemDefinition::isHorizontal() const
{
    switch (kind) {
    case CoordinateSystemKind::Geographic:
    case CoordinateSystemKind::Geographic3D:
    case CoordinateSystemKind::Geocentric:
    case CoordinateSystemKind::Projected:
    case CoordinateSystemKind::Local:
        return true;
    default:
        return false;
    }
}

namespace {

bool isFitted(const CoordinateSystemDefinition& n)
{
    return n.kind == CoordinateSystemKind::Local && n.projection.method == 1;
}

} // namespace

bool CoordinateSystemDefinition::isProjected() const
{
    const CoordinateSystemDefinition* n = this;
    for (;;) {
        if (n->kind == CoordinateSystemKind::Compound)
            n = &n->horizontalPart();
        else if (isFitted(*n))
            n = &n->base();
        else
            return n->kind == CoordinateSystemKind::Projected;
    }
}

bool CoordinateSystemDefinition::isTopocentric() const
{
    return kind == CoordinateSystemKind::Projected && projection.method == 2;
}

const CoordinateSystemDefinition& CoordinateSystemDefinition::geodeticBase() const
{
    const CoordinateSystemDefinition* n = this;
    for (;;) {
        if (n->kind == CoordinateSystemKind::Compound)
            n = &n->horizontalPart();
        else if (n->kind == CoordinateSystemKind::Projected || isFitted(*n))
            n = &n->base();
        else
            return *n;
    }
}

CoordinateSystemUnit CoordinateSystemDefinition::verticalUnit() const
{
    if (kind == CoordinateSystemKind::Compound) return verticalPart().verticalUnit();
    if (kind == CoordinateSystemKind::Geographic) return CoordinateSystemUnit::fromCode(9001);
    return unit;
}

bool CoordinateSystemDatum::isWgs84() const
{
    return tableIndex >= 0 && tableIndex < catalogue::datumTableSize && catalogue::datumTable[tableIndex].code == 6326;
}

bool CoordinateSystemDatum::sameAs(const CoordinateSystemDatum& other) const
{
    if (compare(*this, other) == 0) return true;
    const bool mars = code == 106905 || code == 106971;
    const bool otherMars = other.code == 106905 || other.code == 106971;
    return mars && otherMars;
}

bool CoordinateSystem::isGeographic() const
{
    if (definition.kind == CoordinateSystemKind::Geographic) return true;
    return definition.kind == CoordinateSystemKind::Compound &&
           definition.horizontalPart().kind == CoordinateSystemKind::Geographic;
}

int32_t CoordinateSystem::horizontalProjectionMethod() const
{
    if (definition.kind == CoordinateSystemKind::Projected) return definition.projection.method;
    if (definition.kind == CoordinateSystemKind::Compound &&
        definition.horizontalPart().kind == CoordinateSystemKind::Projected)
        return definition.horizontalPart().projection.method;
    return 0;
}

bool CoordinateSystem::isSouthWestOrientated() const
{
    const int32_t m = horizontalProjectionMethod();
    return isProjected() && (m == 14 || m == 20);
}

bool CoordinateSystem::hasLocalDatum() const { return geodeticDatum().kind == DatumKind::Local; }

bool CoordinateSystem::hasUsableTransformation() const
{
    return geodeticDatum().isWgs84() || hasTransformation;
}

bool CoordinateSystem::sameDatumAs(const CoordinateSystem& other) const
{
    if (geodeticDatum().sameAs(other.geodeticDatum())) return true;
    return hasUsableTransformation() && other.hasUsableTransformation();
}

bool CoordinateSystem::setDefinition(const CoordinateSystemDefinition& def)
{
    definition = def;
    definition.identify();
    return chooseDefaultTransformation();
}

} // namespace omb
