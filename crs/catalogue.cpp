#include "crs/catalogue.h"

#include <algorithm>
#include <stdexcept>

#include "crs/coordinate_system.h"
#include "crs/text.h"

namespace omb {

using namespace catalogue;

namespace catalogue {

int32_t projectionMethodOfCatalogueMethod(int32_t method)
{
    static constexpr int32_t kMethods[25] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 23, 12, 13, 14,
                                             15, 16, 24, 25, 18, 19, 20, 21, 22, 26, 17, 27};
    return method >= 0 && method < 25 ? kMethods[method] : 0;
}

int32_t unitRowOfSystemRow(int32_t row)
{
    if (row < 0 || row >= crsTableSize) return -1;
    const int32_t axis = crsTable[row].axisSystem;
    if (axis < 0 || axis >= axisSystemTableSize) return -1;
    return axisSystemTable[axis].axisUnits[0];
}

} // namespace catalogue

namespace {

void setHead(CoordinateSystemEntity& e, const char* name, bool deprecated, int32_t row, int32_t code)
{
    e.name = name;
    e.deprecated = deprecated;
    e.tableIndex = row;
    e.setCode(code);
}

double unitSize(int32_t row)
{
    return row >= 0 && row < unitTableSize ? unitTable[row].numerator / unitTable[row].denominator : 0.0;
}

} // namespace

CoordinateSystemUnit::CoordinateSystemUnit(int32_t row)
{
    if (row < 0 || row >= unitTableSize) return;
    const UnitRow& r = unitTable[row];
    setHead(*this, r.name, r.deprecated, row, r.code);
    factor = r.numerator / r.denominator;
    kind = r.type + 1;
}

CoordinateSystemEllipsoid::CoordinateSystemEllipsoid(int32_t row)
{
    if (row < 0 || row >= ellipsoidTableSize) return;
    const EllipsoidRow& r = ellipsoidTable[row];
    setHead(*this, r.name, r.deprecated, row, r.code);
    semiMajorAxis = r.semiMajorAxis;
    inverseFlattening = r.inverseFlattening;
}

CoordinateSystemPrimeMeridian::CoordinateSystemPrimeMeridian(int32_t row)
{
    if (row < 0 || row >= primeMeridianTableSize) return;
    const PrimeMeridianRow& r = primeMeridianTable[row];
    setHead(*this, r.name, r.deprecated, row, r.code);
    longitude = r.longitude;
}

CoordinateSystemDatum::CoordinateSystemDatum(int32_t row)
{
    if (row < 0 || row >= datumTableSize) return;
    const DatumRow& r = datumTable[row];
    setHead(*this, r.name, r.deprecated, row, r.code);
    kind = r.type + 1;
    if (kind == DatumKind::Geodetic) {
        ellipsoid = CoordinateSystemEllipsoid(r.ellipsoid);
        primeMeridian = CoordinateSystemPrimeMeridian(r.primeMeridian);
    }
}

CoordinateSystemProjection::CoordinateSystemProjection(int32_t row)
{
    if (row < 0 || row >= conversionTableSize) return;
    const ConversionRow& r = conversionTable[row];
    setHead(*this, r.name, r.deprecated, row, r.code);
    method = projectionMethodOfCatalogueMethod(r.method);
    const double a = unitSize(r.angularUnit);
    const double l = unitSize(r.linearUnit);
    parameters[0] = a * r.values[0];
    parameters[1] = a * r.values[1];
    parameters[3] = r.values[2];
    parameters[4] = l * r.values[3];
    parameters[5] = l * r.values[4];
    for (int k = 0; k < 4; ++k) parameters[6 + k] = a * r.values[5 + k];
}

DatumTransformation::DatumTransformation(int32_t row)
{
    if (row < 0 || row >= transformationTableSize) return;
    const TransformationRow& r = transformationTable[row];
    setHead(*this, r.name, r.deprecated, row, r.code);
    translationX = r.values[0];
    translationY = r.values[1];
    translationZ = r.values[2];
    rotationX = r.values[3];
    rotationY = r.values[4];
    rotationZ = r.values[5];
    scaleDifference = r.values[6];
}

CoordinateSystemDefinition::CoordinateSystemDefinition(int32_t row)
{
    if (row < 0 || row >= crsTableSize) return;
    const CrsRow& r = crsTable[row];
    kind = r.kind + 1;
    setHead(*this, r.name, r.deprecated, row, r.code);
    if (kind != CoordinateSystemKind::Compound) unit = CoordinateSystemUnit(unitRowOfSystemRow(row));
    switch (kind) {
    case CoordinateSystemKind::Compound:
        horizontal_ = std::make_unique<CoordinateSystemDefinition>(r.horizontal);
        vertical_ = std::make_unique<CoordinateSystemDefinition>(r.vertical);
        break;
    case CoordinateSystemKind::Projected: {
        base_ = std::make_unique<CoordinateSystemDefinition>(r.base);
        if (r.conversion < 0) throw std::runtime_error("Missing conversion");
        projection = CoordinateSystemProjection(r.conversion);
        // The record holds radians and metres; the node holds its base's
        // angular unit and its own linear unit.
        const double angular = 1.0 / base_->unit.factor;
        const double linear = 1.0 / unit.factor;
        for (int slot : {0, 1, 6, 7, 8, 9}) projection.parameters[slot] *= angular;
        projection.parameters[4] *= linear;
        projection.parameters[5] *= linear;
        break;
    }
    default:
        datum = CoordinateSystemDatum(r.datum);
        break;
    }
}

CoordinateSystem::CoordinateSystem(int code)
{
    if (code <= 0) return;
    for (int32_t row = 0; row < crsTableSize; ++row)
        if (crsTable[row].code == code) {
            setFromTableRow(row);
            return;
        }
}

bool transformationRankLess(const TransformationCandidate& a, const TransformationCandidate& b)
{
    if (a.deprecated != b.deprecated) return !a.deprecated;
    if (a.area != b.area) return a.area > b.area;
    if (a.accuracy != b.accuracy) return a.accuracy < b.accuracy;
    return a.row > b.row;
}

bool aliasNameLess(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(lowerAscii(a[i]));
        const unsigned char y = static_cast<unsigned char>(lowerAscii(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

const std::vector<AliasRow>& aliasIndex()
{
    static const std::vector<AliasRow> index = [] {
        std::vector<AliasRow> rows(aliasTable, aliasTable + aliasTableSize);
        std::stable_sort(rows.begin(), rows.end(),
                         [](const AliasRow& a, const AliasRow& b) { return aliasNameLess(a.name, b.name); });
        return rows;
    }();
    return index;
}

} // namespace omb
