// Look-ups of catalogue rows by code and by alternative name, the setters
// that fill records from them, and the default datum transformation.
#include <algorithm>

#include "crs/catalogue.h"
#include "crs/coordinate_system.h"
#include "crs/text.h"

namespace omb {

using namespace catalogue;

namespace {

template <class Row>
int32_t rowOfCode(const Row* table, int32_t size, int32_t code)
{
    if (code <= 0) return -1;
    for (int32_t row = 0; row < size; ++row)
        if (table[row].code == code) return row;
    return -1;
}

template <class Record>
bool setFromRow(Record& record, int32_t row)
{
    if (row < 0) return false;
    record = Record(row);
    return true;
}

} // namespace

int32_t systemRowOfCode(int32_t code) { return rowOfCode(crsTable, crsTableSize, code); }
int32_t conversionRowOfCode(int32_t code) { return rowOfCode(conversionTable, conversionTableSize, code); }
int32_t datumRowOfCode(int32_t code) { return rowOfCode(datumTable, datumTableSize, code); }
int32_t ellipsoidRowOfCode(int32_t code) { return rowOfCode(ellipsoidTable, ellipsoidTableSize, code); }
int32_t primeMeridianRowOfCode(int32_t code) { return rowOfCode(primeMeridianTable, primeMeridianTableSize, code); }
int32_t unitRowOfCode(int32_t code) { return rowOfCode(unitTable, unitTableSize, code); }

bool CoordinateSystemDatum::setFromCode(int32_t c) { return setFromRow(*this, datumRowOfCode(c)); }
bool CoordinateSystemEllipsoid::setFromCode(int32_t c) { return setFromRow(*this, ellipsoidRowOfCode(c)); }
bool CoordinateSystemPrimeMeridian::setFromCode(int32_t c) { return setFromRow(*this, primeMeridianRowOfCode(c)); }
bool CoordinateSystemUnit::setFromCode(int32_t c) { return setFromRow(*this, unitRowOfCode(c)); }

CoordinateSystemUnit CoordinateSystemUnit::fromCode(int32_t c)
{
    CoordinateSystemUnit u;
    u.setFromCode(c);
    return u;
}

bool CoordinateSystemUnit::setFromCodeOrFactor(int32_t unitKind, double unitFactor, int32_t c)
{
    if (c > 0 && setFromCode(c)) return true;
    if (unitFactor == 0) return false;
    *this = CoordinateSystemUnit();
    kind = unitKind;
    factor = unitFactor;
    return true;
}

std::set<int32_t> codesOfName(int32_t category, const std::string& name)
{
    std::set<int32_t> codes;
    const auto& index = aliasIndex();
    auto it = std::lower_bound(index.begin(), index.end(), name,
                               [](const AliasRow& row, const std::string& n) { return aliasNameLess(row.name, n); });
    for (; it != index.end() && equalsIgnoringCase(it->name, name); ++it)
        if (it->category == category) codes.insert(it->code);
    return codes;
}

CoordinateSystemUnit CoordinateSystem::horizontalUnit() const
{
    const CoordinateSystemDefinition* node = &definition;
    while (node->kind == CoordinateSystemKind::Compound) node = &node->horizontalPart();
    if (node->kind == CoordinateSystemKind::Geographic) return CoordinateSystemUnit::fromCode(9102);
    return node->unit;
}

std::vector<CoordinateSystem> CoordinateSystem::allKnownSystems()
{
    std::vector<CoordinateSystem> systems(crsTableSize);
    for (int32_t row = 0; row < crsTableSize; ++row) systems[row].setFromTableRow(row);
    const auto& user = userCoordinateSystems();
    systems.insert(systems.end(), user.begin(), user.end());
    return systems;
}

bool findDefaultTransformation(int32_t datumCode, DatumTransformation& out)
{
    std::vector<TransformationCandidate> candidates;
    for (int32_t row = 0; row < transformationTableSize; ++row) {
        const TransformationRow& t = transformationTable[row];
        if (t.sourceDatum < 0 || t.sourceDatum >= datumTableSize || datumTable[t.sourceDatum].code != datumCode)
            continue;
        double area = 0;
        if (t.area >= 0 && t.area < areaTableSize) {
            const AreaRow& a = areaTable[t.area];
            double width = a.east - a.west;
            if (width < 0) width += 360; // an area across the antimeridian
            area = (a.north - a.south) * width;
        }
        candidates.push_back({row, t.deprecated, area, t.accuracy == 0 ? 1e10 : t.accuracy});
    }
    if (candidates.empty()) return false;
    out = DatumTransformation(std::min_element(candidates.begin(), candidates.end(), transformationRankLess)->row);
    return true;
}

std::vector<DatumTransformation> datumTransformationsOf(int32_t datumCode)
{
    std::vector<DatumTransformation> result;
    for (int32_t row = 0; row < transformationTableSize; ++row) {
        const int32_t d = transformationTable[row].sourceDatum;
        if (d >= 0 && d < datumTableSize && datumTable[d].code == datumCode) result.emplace_back(row);
    }
    return result;
}

bool CoordinateSystem::chooseDefaultTransformation()
{
    transformation = DatumTransformation();
    hasTransformation = false;
    if (definition.kind == CoordinateSystemKind::None || definition.kind == CoordinateSystemKind::Vertical)
        return false;
    const int32_t d = definition.geodeticDatum().code;
    if (d == 6326) {
        hasTransformation = true;
        return true;
    }
    hasTransformation = findDefaultTransformation(d, transformation);
    return hasTransformation;
}

} // namespace omb
