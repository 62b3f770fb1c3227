// Units of coordinate systems: completion against the catalogue and symbols.
#include <cmath>

#include "crs/catalogue.h"
#include "crs/coordinate_system.h"
#include "crs/text.h"

namespace omb {

namespace crs_detail {

// A value read from text matches a catalogue value within 1e-7 of the
// catalogue value; a catalogue 0 needs an exact 0 and NaN never matches.
bool matchesCatalogueValue(double value, double catalogueValue)
{
    return std::fabs(catalogueValue) * 1e-7 >= std::fabs(value - catalogueValue);
}

} // namespace crs_detail

void CoordinateSystemUnit::identify()
{
    if (!authority.empty()) return;
    const std::string working = equalsIgnoringCase(name, "meter") ? std::string("metre") : name;
    for (int32_t row = 0; row < catalogue::unitTableSize; ++row) {
        const catalogue::UnitRow& r = catalogue::unitTable[row];
        if (equalsIgnoringCase(r.name, working) &&
            crs_detail::matchesCatalogueValue(factor, r.numerator / r.denominator)) {
            *this = CoordinateSystemUnit(row);
            return;
        }
    }
}

std::string CoordinateSystemUnit::abbreviation() const
{
    switch (code) {
    case 1025: return "mm";
    case 1033: return "cm";
    case 9001: case 9031: return "m";
    case 9036: return "km";
    case 9002: case 9003: case 9005: case 9041: case 9051: case 9061: case 9070: case 9080: case 9081: case 9082:
    case 9083: case 9094: case 9095: case 9300:
        return "ft";
    case 9037: case 9040: case 9050: case 9060: case 9084: case 9085: case 9086: case 9087: case 9096: case 9099:
        return "yd";
    case 9030: case 9035: case 9093: return "mi";
    case 9033: case 9038: case 9042: case 9052: case 9062: case 9097: case 9301: return "ch";
    case 9034: case 9039: case 9043: case 9053: case 9063: case 9098: case 9302: return "lk";
    case 9101: return "rad";
    case 9102: case 9122: return "deg";
    case 9105: return "grad";
    case 9106: return "gon";
    default: return {};
    }
}

} // namespace omb
