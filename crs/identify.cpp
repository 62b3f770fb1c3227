// Completion of records read from text against the catalogue, and the
// identifier texts of codes.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "crs/catalogue.h"
#include "crs/coordinate_system.h"
#include "crs/projection_methods.h"
#include "crs/text.h"

namespace omb {

namespace crs_detail {
bool matchesCatalogueValue(double value, double catalogueValue);
}

using namespace catalogue;
using crs_detail::matchesCatalogueValue;

namespace {

using NamePairs = std::vector<std::pair<std::string, std::string>>;

const char* const kRoman[] = {"I",   "II",  "III", "IV",   "V",   "VI",  "VII", "VIII", "IX", "X",
                              "XI",  "XII", "XIII", "XIV", "XV", "XVI", "XVII", "XVIII", "XIX"};

const NamePairs& projectedNames()
{
    static const NamePairs pairs = [] {
        NamePairs p;
        for (const char* year : {"2000", "2011"})
            for (int zone = 1; zone <= 19; ++zone)
                p.emplace_back(std::string("JGD_") + year + "_Japan_Zone_" + std::to_string(zone),
                               std::string("JGD") + year + " / Japan Plane Rectangular CS " + kRoman[zone - 1]);
        p.emplace_back("S_JTSK_Krovak_East_North", "S-JTSK / Krovak East North");
        return p;
    }();
    return pairs;
}

const NamePairs kSystemNames = {
    {"GCS_JGD_2000", "JGD2000"},         {"GCS_JGD_2011", "JGD2011"},
    {"GCS_NAD_1983_2011", "NAD83(2011)"}, {"GCS_S_JTSK", "S-JTSK"},
    {"GCS_WGS_1984", "WGS 84"},           {"GCS_Mars_2000_Sphere", "Mars_2000_(Sphere)"},
};

const NamePairs kDatumNames = {
    {"D_S_JTSK", "System Jednotne Trigonometricke Site Katastralni"},
    {"D_WGS_1984", "World Geodetic System 1984"},
    {"D_WGS84", "World Geodetic System 1984"},
    {"WGS_1984", "World Geodetic System 1984"},
    {"D_JGD_2000", "Japanese Geodetic Datum 2000"},
    {"JGD_2011", "Japanese Geodetic Datum 2011"},
    {"NAD_1983_2011", "NAD83 (National Spatial Reference System 2011)"},
};

const NamePairs kEllipsoidNames = {
    {"WGS_1984", "WGS 84"},
    {"Mars_2000_Sphere_IAU_IAG", "Mars_2000_(Sphere)"},
};

// Applies each pair once, in order, to a copy of the name; reports whether one matched.
std::string replaceName(const std::string& name, const NamePairs& pairs, bool* matched = nullptr)
{
    std::string working = name;
    bool any = false;
    for (const auto& [from, to] : pairs)
        if (working == from) {
            working = to;
            any = true;
        }
    if (matched) *matched = any;
    return working;
}

// A datum name as GDAL writes it in WKT1, in lower case: every run of
// characters other than ASCII letters and digits is one underscore, none
// leads or trails, and the word "ensemble" of an ensemble's name is left out.
std::string gdalDatumName(const std::string& name)
{
    std::string out;
    for (char c : name) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum)
            out += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    if (!out.empty() && out.back() == '_') out.pop_back();
    const std::string ensemble = "_ensemble";
    if (out.size() > ensemble.size() && out.compare(out.size() - ensemble.size(), ensemble.size(), ensemble) == 0)
        out.resize(out.size() - ensemble.size());
    return out;
}

// The name test of systems: the row's name equals the working name without
// regard to case, or its code is an alternative name's; an empty working
// name passes every row that is not deprecated.
// The name of a system to look for: the name without the mark that PROJ and
// GDAL add to the names of deprecated systems, with the known renamings.
struct SystemName {
    std::string working;
    bool markedDeprecated = false;
    std::set<int32_t> aliases;

    SystemName(const std::string& name, const NamePairs& renamings)
    {
        const std::string mark = " (deprecated)";
        markedDeprecated = name.size() > mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0;
        working = replaceName(markedDeprecated ? name.substr(0, name.size() - mark.size()) : name, renamings);
        if (!working.empty()) aliases = codesOfName(2, working);
    }

    // The name test of systems in four passes: the row's own name before its
    // alternative names (so that a system is not taken for another that has
    // its name as an alias), and within each, rows deprecated as the name is
    // marked before the others. An empty name passes every row that is not
    // deprecated.
    static constexpr int kPasses = 4;
    bool passes(const CrsRow& row, int pass) const
    {
        if (working.empty()) return !row.deprecated;
        if (pass % 2 == 0 && row.deprecated != markedDeprecated) return false;
        return pass < 2 ? equalsIgnoringCase(row.name, working) : aliases.count(row.code) != 0;
    }
};

} // namespace

bool isEpsgCode(int32_t code)
{
    const auto c = static_cast<uint32_t>(code);
    return (c >= 1024 && c <= 32766) || (c >= 60000000 && c <= 69999999);
}

bool isEsriCode(int32_t code)
{
    const auto c = static_cast<uint32_t>(code);
    return c >= 33000 && c <= 199999;
}

std::string authorityTextForCode(int32_t code)
{
    if (isEpsgCode(code)) return "EPSG::" + std::to_string(code);
    if (isEsriCode(code)) return "ESRI::" + std::to_string(code);
    return {};
}

int32_t authorityCodeOfText(const std::string& text)
{
    const bool epsg = text.compare(0, 5, "EPSG:") == 0;
    if (!epsg && text.compare(0, 5, "ESRI:") != 0) return 0;
    const size_t colon = text.find(':', 5);
    const std::string number = text.substr(colon == std::string::npos ? 5 : colon + 1);
    if (number.empty()) return 0;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(number.c_str(), &end, 10);
    if (errno != 0 || end == number.c_str() || *end != '\0') return 0;
    if (value < 0 || value > 0x7fffffff) return 0;
    const auto code = static_cast<int32_t>(value);
    return (epsg ? isEpsgCode(code) : isEsriCode(code)) ? code : 0;
}

int32_t epsgCodeOfText(const std::string& text)
{
    const int32_t code = authorityCodeOfText(text);
    return isEpsgCode(code) ? code : 0;
}

std::string CoordinateSystemEntity::displayName() const
{
    return authority.empty() ? name : name + " (" + authority + ")";
}

void CoordinateSystemEntity::setAuthority(const std::string& text)
{
    authority = text;
    code = authorityCodeOfText(text);
}

void CoordinateSystemEntity::setCode(int32_t c)
{
    code = c;
    authority = authorityTextForCode(c);
}

void CoordinateSystemEllipsoid::identify()
{
    if (!authority.empty()) return;
    bool replaced = false;
    std::string working = replaceName(name, kEllipsoidNames, &replaced);
    if (!replaced)
        for (char& c : working)
            if (c == '_') c = ' ';
    const std::set<int32_t> aliases = codesOfName(1, working);
    for (int32_t row = 0; row < ellipsoidTableSize; ++row) {
        const EllipsoidRow& r = ellipsoidTable[row];
        const bool named =
            equalsIgnoringCase(r.name, working) || equalsIgnoringCase(r.name, name) || aliases.count(r.code) != 0;
        if (named && matchesCatalogueValue(semiMajorAxis, r.semiMajorAxis) &&
            matchesCatalogueValue(inverseFlattening, r.inverseFlattening)) {
            *this = CoordinateSystemEllipsoid(row);
            return;
        }
    }
}

void CoordinateSystemPrimeMeridian::identify()
{
    if (!authority.empty()) return;
    for (int32_t row = 0; row < primeMeridianTableSize; ++row) {
        const PrimeMeridianRow& r = primeMeridianTable[row];
        if (equalsIgnoringCase(r.name, name) && matchesCatalogueValue(longitude, r.longitude)) {
            *this = CoordinateSystemPrimeMeridian(row);
            return;
        }
    }
}

void CoordinateSystemDatum::identify()
{
    if (!authority.empty()) return;
    const std::string working = replaceName(name, kDatumNames);
    if (kind == DatumKind::Geodetic) ellipsoid.identify();
    if (working.empty()) return;
    const std::set<int32_t> aliases = codesOfName(0, working);
    const std::string gdalName = gdalDatumName(working);
    // The datum's own name first, then its alternative names, then the name
    // as GDAL writes it in WKT1.
    for (int pass = 0; pass < 3; ++pass)
        for (int32_t row = 0; row < datumTableSize; ++row) {
            const DatumRow& r = datumTable[row];
            if (kind != DatumKind::None && r.type + 1 != kind) continue;
            const bool named = pass == 0   ? equalsIgnoringCase(r.name, working)
                               : pass == 1 ? aliases.count(r.code) != 0
                                           : gdalDatumName(r.name) == gdalName;
            if (named && r.ellipsoid == ellipsoid.tableIndex) {
                *this = CoordinateSystemDatum(row);
                return;
            }
        }
}

void CoordinateSystemDefinition::identify()
{
    if (kind == CoordinateSystemKind::Compound) {
        if (horizontal_) horizontal_->identify();
        if (vertical_) vertical_->identify();
        if (!authority.empty()) return;
        const int32_t h = horizontalPart().tableIndex, v = verticalPart().tableIndex;
        // Of the rows with these parts, one of the name first.
        const SystemName wanted(name, {});
        for (int pass = 0; pass <= SystemName::kPasses; ++pass)
            for (int32_t row = 0; row < crsTableSize; ++row) {
                const CrsRow& r = crsTable[row];
                if (r.kind == CrsKind::Compound && r.horizontal == h && r.vertical == v &&
                    (pass == SystemName::kPasses || wanted.passes(r, pass))) {
                    tableIndex = row;
                    setCode(r.code);
                    return;
                }
            }
        return;
    }

    if (kind == CoordinateSystemKind::Projected) {
        if (!authority.empty()) return;
        if (base_) base_->identify();
        const SystemName wanted(name, projectedNames());
        std::vector<int> params;
        epsgMethodParameters(epsgMethodCodeOf(projection.method), params);
        for (int pass = 0; pass < SystemName::kPasses; ++pass)
            for (int32_t row = 0; row < crsTableSize; ++row) {
                const CrsRow& r = crsTable[row];
                if (r.kind != CrsKind::Projected || !wanted.passes(r, pass) || r.base != base().tableIndex) continue;
                CoordinateSystemDefinition candidate(row);
                if (CoordinateSystemUnit::compare(unit, candidate.unit) != 0) continue;
                if (projection.method != candidate.projection.method) continue;
                bool same = true;
                for (int p : params)
                    if (!matchesCatalogueValue(projectionParameterValue(projection, p),
                                               projectionParameterValue(candidate.projection, p))) {
                        same = false;
                        break;
                    }
                if (same) {
                    *this = std::move(candidate);
                    return;
                }
            }
        return;
    }

    if (tableIndex >= 0 || !authority.empty()) return;
    datum.identify();
    const SystemName wantedName(name, kSystemNames);
    int32_t wanted;
    switch (kind) {
    case CoordinateSystemKind::Geographic3D: wanted = CrsKind::Geographic3D; break;
    case CoordinateSystemKind::Geocentric: wanted = CrsKind::Geocentric; break;
    case CoordinateSystemKind::Vertical: wanted = CrsKind::Vertical; break;
    case CoordinateSystemKind::Local: wanted = CrsKind::Local; break;
    default: wanted = CrsKind::Geographic2D; break;
    }
    for (int pass = 0; pass < SystemName::kPasses; ++pass)
        for (int32_t row = 0; row < crsTableSize; ++row) {
            const CrsRow& r = crsTable[row];
            if (r.kind != wanted || r.conversion >= 0 || !wantedName.passes(r, pass)) continue;
            if (r.datum != datum.tableIndex || unitRowOfSystemRow(row) != unit.tableIndex) continue;
            *this = CoordinateSystemDefinition(row);
            return;
        }
}

} // namespace omb
