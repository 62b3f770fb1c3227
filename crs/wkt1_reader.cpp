#include <cmath>
#include <initializer_list>
#include <iostream>
#include <set>
#include <sstream>
#include <vector>

#include "base/geom/matrix.h"
#include "base/text.h"
#include "crs/catalogue.h"
#include "crs/projection_methods.h"
#include "crs/wkt1.h"

namespace omb {
namespace {

// Gives the entity the node's identifier; true when that names a catalogue
// entry, which `fromCatalogue` then installs.
template <class Record>
bool takeAuthority(const WktNode& node, Record& target, int32_t (*rowOfCode)(int32_t))
{
    target.setAuthority(readWkt1Authority(node));
    target.tableIndex = -1;
    if (target.code == 0) return false;
    const int32_t row = rowOfCode(target.code);
    if (row < 0) return false;
    target = Record(row);
    return true;
}

// KEYWORD["name",values...]: a catalogue entry by its identifier, or the
// name and values read from the text and completed against the catalogue.
template <class Record>
bool readNamedRecord(const WktNode& node, Record& target, int32_t (*rowOfCode)(int32_t),
                     std::initializer_list<double Record::*> fields)
{
    Record r;
    if (!takeAuthority(node, r, rowOfCode)) {
        if (node.childCount() < 1 + fields.size()) return false;
        r.name = node.children()[0].text();
        size_t i = 1;
        for (double Record::*field : fields) r.*field = node.children()[i++].toDouble();
        r.identify();
    }
    target = r;
    return true;
}

bool isGeographic3D(const WktNode& geogcs)
{
    int axes = 0;
    for (const WktNode& c : geogcs.children()) axes += c.text() == "AXIS";
    return axes == 3;
}

bool readUnitOr(const WktNode& node, CoordinateSystemUnit& unit, int32_t defaultCode)
{
    if (node.hasChild("UNIT")) return readWkt1Unit(node.child("UNIT"), unit);
    unit = CoordinateSystemUnit::fromCode(defaultCode);
    return true;
}

bool methodHasScaleFactor(int32_t method)
{
    std::vector<int> codes;
    epsgMethodParameters(epsgMethodCodeOf(method), codes);
    for (int c : codes)
        if (projectionParameterSlotIndex(c) == 3) return true;
    return false;
}

// The axis directions of a projected system, in order.
std::vector<std::string> axisDirections(const WktNode& node)
{
    std::vector<std::string> directions;
    for (const WktNode& c : node.children())
        if (c.text() == "AXIS" && c.childCount() >= 2) directions.push_back(c.children()[1].text());
    return directions;
}

bool isPseudoMercatorExtension(const WktNode& node)
{
    for (const WktNode& c : node.children()) {
        if (c.text() != "EXTENSION" || c.childCount() < 2 || c.children()[0].text() != "PROJ4") continue;
        std::istringstream words(c.children()[1].text());
        std::set<std::string> options;
        for (std::string w; words >> w;) options.insert(w);
        if (options.count("+proj=merc") && options.count("+a=6378137") && options.count("+b=6378137") &&
            options.count("+nadgrids=@null"))
            return true;
    }
    return false;
}

// GDAL writes several methods under the name of another and tells them apart
// by what else the text holds: Polar Stereographic variant B has a latitude of
// standard parallel off the pole and no scale factor, Krovak North Orientated
// has easting and northing axes, and Popular Visualisation Pseudo Mercator is
// Mercator with a PROJ.4 extension on the sphere.
void resolveSharedName(const WktNode& node, CoordinateSystemDefinition& d, bool hasScale)
{
    CoordinateSystemProjection& p = d.projection;
    if (p.method == 16 && !hasScale) {
        const double latitude = std::fabs(p.parameters[0] * d.base().unit.factor);
        if (std::fabs(latitude - M_PI / 2) > 1e-9) p.method = 24;
    } else if (p.method == 20 && axisDirections(node) == std::vector<std::string>{"EAST", "NORTH"}) {
        p.method = 6;
    } else if (p.method == 7 && isPseudoMercatorExtension(node)) {
        p.method = 3;
    }
}

bool readProjected(const WktNode& node, CoordinateSystemDefinition& d)
{
    d.kind = CoordinateSystemKind::Projected;
    // A topocentric system is converted from a geocentric one.
    const char* baseKeyword = node.hasChild("GEOGCS") ? "GEOGCS" : "GEOCCS";
    if (!node.hasChild(baseKeyword) || !node.hasChild("PROJECTION")) return false;
    CoordinateSystemDefinition base;
    if (!readWkt1Cs(node.child(baseKeyword), base)) return false;
    d.setBase(base);
    if (!readUnitOr(node, d.unit, 9001)) return false;

    const WktNode& projection = node.child("PROJECTION");
    if (projection.childCount() < 1) return false;
    int32_t method = 0;
    if (projection.child("AUTHORITY").childCount() >= 2)
        method = projectionMethodOfCode(epsgCodeOfText(readWkt1Authority(projection)));
    const bool byName = method == 0;
    if (byName) {
        std::string name = projection.children()[0].text();
        if (name == "Lambert_Conformal_Conic")
            name = hasWkt1Parameter(node, "standard_parallel_2") ? "Lambert_Conformal_Conic_2SP"
                                                                 : "Lambert_Conformal_Conic_1SP";
        if (name == "Double_Stereographic") name = "Oblique_Stereographic";
        method = wkt1ProjectionMethod(name);
        if (method == 0) {
            std::cerr << "Unsupported projection type: " << name << std::endl;
            return false;
        }
    }
    d.projection.method = method;

    double xScale = 1, yScale = 1, rotation = 0, auxiliarySphere = 0;
    bool hasScale = false;
    for (const WktNode& p : node.children()) {
        if (p.text() != "PARAMETER") continue;
        if (p.childCount() < 2) return false;
        const std::string name = toLower(p.children()[0].text());
        const double value = p.children()[1].toDouble();
        const int slot = wkt1ParameterSlot(name);
        hasScale = hasScale || slot == 3;
        if (slot >= 0)
            d.projection.parameters[slot] = value;
        else if (name == "x_scale")
            xScale = value;
        else if (name == "y_scale")
            yScale = value;
        else if (name == "xy_plane_rotation")
            rotation = value;
        else if (name == "auxiliary_sphere_type")
            auxiliarySphere = value;
        else {
            std::cerr << "Unsupported projection parameter: " << name << std::endl;
            return false;
        }
    }
    if (!(auxiliarySphere == 0)) {
        std::cerr << "Non zero auxiliary sphere type not supported" << std::endl;
        return false;
    }
    if (byName) resolveSharedName(node, d, hasScale);
    if (!hasScale && methodHasScaleFactor(d.projection.method)) d.projection.parameters[3] = 1;
    if (xScale == 1 && yScale == 1 && rotation == 0) {
        // the plain form
    } else if (xScale == -1 && yScale == 1 && rotation == 90 && method == 20) {
        d.projection.method = 6; // Krovak written by ESRI: turned to north and east
    } else {
        std::cerr << "Unsupported x_scale, y_scale or xy_plane_rotation value for selected projection" << std::endl;
        return false;
    }
    return true;
}

bool readFitted(const WktNode& node, CoordinateSystemDefinition& d)
{
    if (node.childCount() < 3) return false;
    d.kind = CoordinateSystemKind::Local;
    const WktNode& mt = node.children()[1];
    if (mt.text() != "PARAM_MT" || mt.childCount() < 1 || mt.children()[0].text() != "Affine") return false;
    matrix3x3<double> m = matrix3x3<double>::identity();
    for (size_t i = 1; i < mt.childCount(); ++i) {
        const WktNode& p = mt.children()[i];
        if (p.text() != "PARAMETER" || p.childCount() != 2) return false;
        const std::string& name = p.children()[0].text();
        if (name.size() == 7 && name.compare(0, 4, "elt_") == 0 && name[5] == '_' && (name[4] == '0' || name[4] == '1') &&
            name[6] >= '0' && name[6] <= '2')
            m(name[4] - '0', name[6] - '0') = p.children()[1].toDouble();
    }
    // The stored affine maps the base system to the fitted one.
    const matrix3x3<double> inverse = m.inverse();
    d.projection.method = 1;
    for (int k = 0; k < 6; ++k) d.projection.parameters[10 + k] = inverse.m[k];
    CoordinateSystemDefinition base;
    if (!readWkt1Cs(node.children()[2], base)) return false;
    d.unit = base.unit;
    d.setBase(base);
    return true;
}

} // namespace

std::string readWkt1Authority(const WktNode& node)
{
    const WktNode& a = node.child("AUTHORITY");
    if (a.childCount() < 2) return {};
    return a.children()[0].text() + "::" + a.children()[1].text();
}

bool hasWkt1Parameter(const WktNode& node, const std::string& lowerCaseName)
{
    for (const WktNode& p : node.children())
        if (p.text() == "PARAMETER" && p.childCount() >= 2 && toLower(p.children()[0].text()) == lowerCaseName)
            return true;
    return false;
}

bool readWkt1Unit(const WktNode& node, CoordinateSystemUnit& target)
{
    return readNamedRecord(node, target, unitRowOfCode, {&CoordinateSystemUnit::factor});
}

bool readWkt1Ellipsoid(const WktNode& node, CoordinateSystemEllipsoid& target)
{
    return readNamedRecord(node, target, ellipsoidRowOfCode,
                           {&CoordinateSystemEllipsoid::semiMajorAxis, &CoordinateSystemEllipsoid::inverseFlattening});
}

bool readWkt1PrimeMeridian(const WktNode& node, CoordinateSystemPrimeMeridian& target)
{
    return readNamedRecord(node, target, primeMeridianRowOfCode, {&CoordinateSystemPrimeMeridian::longitude});
}

bool readWkt1Datum(const WktNode& node, CoordinateSystemDatum& target)
{
    int32_t kind;
    if (node.text() == "DATUM")
        kind = DatumKind::Geodetic;
    else if (node.text() == "VERT_DATUM")
        kind = DatumKind::Vertical;
    else if (node.text() == "LOCAL_DATUM")
        kind = DatumKind::Local;
    else
        return false;
    CoordinateSystemDatum d;
    d.kind = kind;
    if (!takeAuthority(node, d, datumRowOfCode)) {
        if (node.childCount() < 1) return false;
        d.name = node.children()[0].text();
        if (kind == DatumKind::Geodetic &&
            (!node.hasChild("SPHEROID") || !readWkt1Ellipsoid(node.child("SPHEROID"), d.ellipsoid)))
            return false;
        d.identify();
    }
    target = d;
    return true;
}

bool readWkt1Cs(const WktNode& node, CoordinateSystemDefinition& target)
{
    const std::string authority = readWkt1Authority(node);
    CoordinateSystemDefinition d;
    if (!authority.empty() && d.setFromCode(authorityCodeOfText(authority))) {
        target = std::move(d);
        return true;
    }
    if (node.childCount() < 1) return false;
    d.name = node.children()[0].text();
    d.setAuthority(authority);
    d.tableIndex = -1;

    const std::string& keyword = node.text();
    if (keyword == "COMPD_CS") {
        if (node.childCount() < 3) return false;
        d.kind = CoordinateSystemKind::Compound;
        CoordinateSystemDefinition horizontal, vertical;
        if (!readWkt1Cs(node.children()[1], horizontal) || !readWkt1Cs(node.children()[2], vertical)) return false;
        d.setHorizontal(horizontal);
        d.setVertical(vertical);
    } else if (keyword == "FITTED_CS") {
        if (!readFitted(node, d)) return false;
    } else if (keyword == "PROJCS") {
        if (!readProjected(node, d)) return false;
    } else if (keyword == "GEOGCS" || keyword == "GEOCCS") {
        const bool geographic = keyword == "GEOGCS";
        d.kind = !geographic ? CoordinateSystemKind::Geocentric
                             : (isGeographic3D(node) ? CoordinateSystemKind::Geographic3D : CoordinateSystemKind::Geographic);
        if (!node.hasChild("DATUM") || !readWkt1Datum(node.child("DATUM"), d.datum)) return false;
        if (node.hasChild("PRIMEM")) {
            if (!readWkt1PrimeMeridian(node.child("PRIMEM"), d.datum.primeMeridian)) return false;
        } else {
            d.datum.primeMeridian.setFromCode(8901);
        }
        if (!readUnitOr(node, d.unit, geographic ? 9102 : 9001)) return false;
    } else if (keyword == "LOCAL_CS" || keyword == "VERT_CS") {
        const bool local = keyword == "LOCAL_CS";
        d.kind = local ? CoordinateSystemKind::Local : CoordinateSystemKind::Vertical;
        const char* datumKeyword = local ? "LOCAL_DATUM" : "VERT_DATUM";
        if (!node.hasChild(datumKeyword) || !readWkt1Datum(node.child(datumKeyword), d.datum)) return false;
        if (!readUnitOr(node, d.unit, 9001)) return false;
    } else {
        return false;
    }
    d.identify();
    target = std::move(d);
    return true;
}

bool readWkt1Towgs84(const WktNode& root, double values[7])
{
    const WktNode* n = &root;
    while (n->text() == "COMPD_CS") {
        if (n->childCount() < 2) return false;
        n = &n->children()[1];
    }
    if (n->text() == "PROJCS") n = &n->child(n->hasChild("GEOGCS") ? "GEOGCS" : "GEOCCS");
    if (n->text() == "GEOGCS" || n->text() == "GEOCCS") n = &n->child("DATUM");
    if (n->text() != "DATUM" || !n->hasChild("TOWGS84")) return false;
    const WktNode& t = n->child("TOWGS84");
    for (size_t k = 0; k < 7; ++k) values[k] = k < t.childCount() ? t.children()[k].toDouble() : 0.0;
    return true;
}

bool readWkt1VerticalHeight(const WktNode& root, double& height)
{
    const WktNode* n = &root;
    while (n->text() == "COMPD_CS") {
        if (n->childCount() < 3) return false;
        n = &n->children()[2];
    }
    if (n->text() == "VERT_CS") n = &n->child("VERT_DATUM");
    if (n->text() != "VERT_DATUM") return false;
    const WktNode& h = n->child("HEIGHT");
    if (h.childCount() < 1) return false;
    height = h.children()[0].toDouble();
    return true;
}

bool readWkt1(const WktNode& root, CoordinateSystem& target)
{
    CoordinateSystemDefinition definition;
    if (!readWkt1Cs(root, definition)) return false;
    CoordinateSystem system(definition);
    double values[7];
    if (readWkt1Towgs84(root, values)) {
        DatumTransformation t;
        t.translationX = values[0];
        t.translationY = values[1];
        t.translationZ = values[2];
        t.rotationX = values[3];
        t.rotationY = values[4];
        t.rotationZ = values[5];
        t.scaleDifference = values[6];
        system.setDatumTransformation(t);
    }
    double height;
    if (readWkt1VerticalHeight(root, height)) system.setVerticalDatumHeight(height);
    target = std::move(system);
    return true;
}

} // namespace omb
