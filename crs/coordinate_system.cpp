#include "crs/coordinate_system.h"

#include <cmath>

#include "crs/compare.h"
#include "crs/projection_methods.h"

namespace omb {

namespace crs_detail {

int compareValues(double a, double b)
{
    // NaN sorts after every number and equal to itself, so that the order
    // stays a strict weak order for sorting and for keys of maps.
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareValues(const std::string& a, const std::string& b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace crs_detail

using crs_detail::compareValues;

namespace {

// When either record carries an identifier text, those texts alone decide.
bool compareByAuthority(const CoordinateSystemEntity& a, const CoordinateSystemEntity& b, int& result)
{
    if (a.authority.empty() && b.authority.empty()) return false;
    result = compareValues(a.authority, b.authority);
    return true;
}

// The authority rule, then the catalogue row and the name; true when these
// decide the order (the result is then in `result`).
bool headDecides(const CoordinateSystemEntity& a, const CoordinateSystemEntity& b, int& result)
{
    if (compareByAuthority(a, b, result)) return true;
    if ((result = compareValues(a.tableIndex, b.tableIndex))) return true;
    return (result = compareValues(a.name, b.name)) != 0;
}

std::unique_ptr<CoordinateSystemDefinition> copyOf(const std::unique_ptr<CoordinateSystemDefinition>& node)
{
    return node ? std::make_unique<CoordinateSystemDefinition>(*node) : nullptr;
}

} // namespace

CoordinateSystemUnit::CoordinateSystemUnit(const std::string& unitName, double unitFactor)
{
    name = unitName;
    factor = unitFactor;
}

int CoordinateSystemUnit::compare(const CoordinateSystemUnit& a, const CoordinateSystemUnit& b)
{
    int r;
    if (headDecides(a, b, r)) return r;
    return compareValues(a.factor, b.factor);
}

int CoordinateSystemEllipsoid::compare(const CoordinateSystemEllipsoid& a, const CoordinateSystemEllipsoid& b)
{
    int r;
    if (headDecides(a, b, r)) return r;
    if ((r = compareValues(a.semiMajorAxis, b.semiMajorAxis))) return r;
    return compareValues(a.inverseFlattening, b.inverseFlattening);
}

double CoordinateSystemEllipsoid::semiMinorAxis() const
{
    return inverseFlattening == 0 ? semiMajorAxis : semiMajorAxis * (1.0 - 1.0 / inverseFlattening);
}

int CoordinateSystemPrimeMeridian::compare(const CoordinateSystemPrimeMeridian& a,
                                           const CoordinateSystemPrimeMeridian& b)
{
    int r;
    if (headDecides(a, b, r)) return r;
    return compareValues(a.longitude, b.longitude);
}

int CoordinateSystemDatum::compare(const CoordinateSystemDatum& a, const CoordinateSystemDatum& b)
{
    int r;
    if (compareByAuthority(a, b, r)) return r;
    if ((r = compareValues(a.kind, b.kind))) return r; // the datum's kind comes before its row
    if (headDecides(a, b, r)) return r;
    if (a.kind != DatumKind::Geodetic) return 0;
    if ((r = CoordinateSystemEllipsoid::compare(a.ellipsoid, b.ellipsoid))) return r;
    return CoordinateSystemPrimeMeridian::compare(a.primeMeridian, b.primeMeridian);
}

int CoordinateSystemProjection::compare(const CoordinateSystemProjection& a, const CoordinateSystemProjection& b)
{
    int r;
    if (headDecides(a, b, r)) return r;
    if ((r = compareValues(a.method, b.method))) return r;
    std::vector<int> params;
    epsgMethodParameters(epsgMethodCodeOf(a.method), params);
    for (int p : params)
        if ((r = compareValues(projectionParameterValue(a, p), projectionParameterValue(b, p)))) return r;
    return 0;
}

bool DatumTransformation::operator==(const DatumTransformation& o) const
{
    if (!authority.empty() || !o.authority.empty()) return authority == o.authority;
    return tableIndex == o.tableIndex && name == o.name && translationX == o.translationX &&
           translationY == o.translationY && translationZ == o.translationZ && rotationX == o.rotationX &&
           rotationY == o.rotationY && rotationZ == o.rotationZ && scaleDifference == o.scaleDifference;
}

CoordinateSystemDefinition::CoordinateSystemDefinition(const CoordinateSystemDefinition& other)
    : CoordinateSystemEntity(other), kind(other.kind), datum(other.datum), projection(other.projection),
      unit(other.unit), base_(copyOf(other.base_)), horizontal_(copyOf(other.horizontal_)),
      vertical_(copyOf(other.vertical_))
{
}

CoordinateSystemDefinition& CoordinateSystemDefinition::operator=(const CoordinateSystemDefinition& other)
{
    if (this == &other) return *this;
    // The copies are made before the old children go, so that a node may be
    // assigned from one of its own descendants.
    auto base = copyOf(other.base_);
    auto horizontal = copyOf(other.horizontal_);
    auto vertical = copyOf(other.vertical_);
    CoordinateSystemEntity::operator=(other);
    kind = other.kind;
    datum = other.datum;
    projection = other.projection;
    unit = other.unit;
    base_.swap(base);
    horizontal_.swap(horizontal);
    vertical_.swap(vertical);
    return *this;
}

CoordinateSystemDefinition::~CoordinateSystemDefinition() = default;

const CoordinateSystemDefinition& CoordinateSystemDefinition::emptyNode()
{
    static const CoordinateSystemDefinition empty;
    return empty;
}

void CoordinateSystemDefinition::setBase(const CoordinateSystemDefinition& node)
{
    base_ = std::make_unique<CoordinateSystemDefinition>(node);
}

void CoordinateSystemDefinition::setHorizontal(const CoordinateSystemDefinition& node)
{
    horizontal_ = std::make_unique<CoordinateSystemDefinition>(node);
}

void CoordinateSystemDefinition::setVertical(const CoordinateSystemDefinition& node)
{
    vertical_ = std::make_unique<CoordinateSystemDefinition>(node);
}

int CoordinateSystemDefinition::compare(const CoordinateSystemDefinition& a, const CoordinateSystemDefinition& b)
{
    int r;
    if (headDecides(a, b, r)) return r;
    if ((r = compareValues(a.kind, b.kind))) return r;
    if ((r = CoordinateSystemUnit::compare(a.unit, b.unit))) return r;
    switch (a.kind) {
    case CoordinateSystemKind::Projected:
        if ((r = compare(a.base(), b.base()))) return r;
        return CoordinateSystemProjection::compare(a.projection, b.projection);
    case CoordinateSystemKind::Compound:
        if ((r = compare(a.horizontalPart(), b.horizontalPart()))) return r;
        return compare(a.verticalPart(), b.verticalPart());
    case CoordinateSystemKind::Geographic:
    case CoordinateSystemKind::Geographic3D:
    case CoordinateSystemKind::Geocentric:
    case CoordinateSystemKind::Vertical:
    case CoordinateSystemKind::Local:
        return CoordinateSystemDatum::compare(a.datum, b.datum);
    default:
        return 0;
    }
}

CoordinateSystem::CoordinateSystem(const CoordinateSystemDefinition& def) : definition(def)
{
    definition.identify();
    chooseDefaultTransformation();
}

CoordinateSystem::CoordinateSystem(const std::string& text)
{
    init(text);
}

int CoordinateSystem::compare(const CoordinateSystem& a, const CoordinateSystem& b)
{
    return CoordinateSystemDefinition::compare(a.definition, b.definition);
}

void CoordinateSystem::setDatumTransformation(const DatumTransformation& t)
{
    transformation = t;
    hasTransformation = true;
}

void CoordinateSystem::setVerticalDatumHeight(double height)
{
    verticalDatumHeight = height;
    hasVerticalDatumHeight = true;
}

std::vector<CoordinateSystem>& userCoordinateSystems()
{
    static std::vector<CoordinateSystem> systems;
    return systems;
}

void CoordinateSystem::registerUserSystem() const
{
    if (!isDefined()) return;
    CoordinateSystem copy = *this;
    copy.registered = true;
    userCoordinateSystems().push_back(std::move(copy));
}

} // namespace omb
