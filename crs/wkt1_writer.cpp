#include <initializer_list>
#include <utility>

#include "base/geom/matrix.h"
#include "crs/projection_methods.h"
#include "crs/wkt1.h"

namespace omb {
namespace {

WktNode keyword(const char* text) { return WktNode(text, false); }

void addAuthority(WktNode& node, const CoordinateSystemEntity& e)
{
    if (!e.authority.empty()) node.addChild(writeWkt1Authority(e.authority));
}

// KEYWORD["name",values...,AUTHORITY[...]]
WktNode namedNode(const char* word, const CoordinateSystemEntity& e, std::initializer_list<double> values)
{
    WktNode node = keyword(word);
    node.addText(e.name, true);
    for (double v : values) node.addDouble(v);
    addAuthority(node, e);
    return node;
}

// A node with an empty child cannot be written: one part that WKT1 cannot
// express makes the whole system unwritable.
WktNode checked(WktNode node)
{
    for (const WktNode& c : node.children())
        if (c.isEmpty()) return WktNode();
    return node;
}

const char* keywordOf(int32_t kind)
{
    switch (kind) {
    case CoordinateSystemKind::Geographic:
    case CoordinateSystemKind::Geographic3D: return "GEOGCS";
    case CoordinateSystemKind::Geocentric: return "GEOCCS";
    case CoordinateSystemKind::Projected: return "PROJCS";
    case CoordinateSystemKind::Vertical: return "VERT_CS";
    case CoordinateSystemKind::Compound: return "COMPD_CS";
    case CoordinateSystemKind::Local: return "LOCAL_CS";
    default: return nullptr;
    }
}

WktNode fittedTransform(const CoordinateSystemProjection& p)
{
    const double* a = p.parameters + 10;
    const matrix3x3<double> inverse = matrix3x3<double>{{a[0], a[1], a[2], a[3], a[4], a[5], 0, 0, 1}}.inverse();
    WktNode mt = keyword("PARAM_MT");
    mt.addText("Affine", true);
    mt.addChild(writeWkt1Parameter("num_row", 3));
    mt.addChild(writeWkt1Parameter("num_col", 3));
    const char* names[6] = {"elt_0_0", "elt_0_1", "elt_0_2", "elt_1_0", "elt_1_1", "elt_1_2"};
    for (int k = 0; k < 6; ++k) mt.addChild(writeWkt1Parameter(names[k], inverse.m[k]));
    return mt;
}

// The DATUM that carries TOWGS84, or null.
WktNode* geodeticDatumNode(WktNode& root)
{
    WktNode* n = &root;
    while (n && n->text() == "COMPD_CS") n = n->childCount() > 1 ? &n->mutableChildren()[1] : nullptr;
    if (n && n->text() == "PROJCS") n = n->hasChild("GEOGCS") ? n->mutableChild("GEOGCS") : n->mutableChild("GEOCCS");
    if (n && (n->text() == "GEOGCS" || n->text() == "GEOCCS")) n = n->mutableChild("DATUM");
    return n && n->text() == "DATUM" ? n : nullptr;
}

WktNode* verticalDatumNode(WktNode& root)
{
    WktNode* n = &root;
    while (n && n->text() == "COMPD_CS") n = n->childCount() > 2 ? &n->mutableChildren()[2] : nullptr;
    if (n && n->text() == "VERT_CS") n = n->mutableChild("VERT_DATUM");
    return n && n->text() == "VERT_DATUM" ? n : nullptr;
}

} // namespace

WktNode writeWkt1Authority(const std::string& identifier)
{
    WktNode node = keyword("AUTHORITY");
    const size_t sep = identifier.find("::");
    node.addText(identifier.substr(0, sep), true);
    node.addText(sep == std::string::npos ? std::string() : identifier.substr(sep + 2), true);
    return node;
}

WktNode writeWkt1AuthorityWithCode(const std::string& authorityName, int32_t code)
{
    WktNode node = keyword("AUTHORITY");
    node.addText(authorityName, true);
    node.addText(std::to_string(code), true);
    return node;
}

WktNode writeWkt1Parameter(const std::string& name, double value)
{
    WktNode node = keyword("PARAMETER");
    node.addText(name, true);
    node.addDouble(value);
    return node;
}

WktNode writeWkt1Projection(int32_t method)
{
    const int32_t code = epsgMethodCodeOf(method);
    const std::string name = wkt1ProjectionName(code);
    if (name.empty()) return WktNode();
    WktNode node = keyword("PROJECTION");
    node.addText(name, true);
    if (code != 0) node.addChild(writeWkt1AuthorityWithCode("EPSG", code));
    return node;
}

WktNode writeWkt1Unit(const CoordinateSystemUnit& unit) { return namedNode("UNIT", unit, {unit.factor}); }

WktNode writeWkt1Ellipsoid(const CoordinateSystemEllipsoid& e)
{
    return namedNode("SPHEROID", e, {e.semiMajorAxis, e.inverseFlattening});
}

WktNode writeWkt1PrimeMeridian(const CoordinateSystemPrimeMeridian& m)
{
    return namedNode("PRIMEM", m, {m.longitude});
}

WktNode writeWkt1Towgs84(const DatumTransformation& t)
{
    WktNode node = keyword("TOWGS84");
    for (double v : {t.translationX, t.translationY, t.translationZ, t.rotationX, t.rotationY, t.rotationZ,
                     t.scaleDifference})
        node.addDouble(v);
    return node;
}

WktNode writeWkt1Datum(const CoordinateSystemDatum& datum, int32_t systemKind)
{
    int32_t kind = datum.kind;
    if (kind == DatumKind::None) {
        // A datum without a kind is written as the kind its system implies,
        // rather than losing the whole system.
        if (systemKind == CoordinateSystemKind::Vertical)
            kind = DatumKind::Vertical;
        else if (systemKind == CoordinateSystemKind::Local)
            kind = DatumKind::Local;
        else
            kind = DatumKind::Geodetic;
    }
    WktNode node = keyword(kind == DatumKind::Geodetic ? "DATUM" : (kind == DatumKind::Vertical ? "VERT_DATUM" : "LOCAL_DATUM"));
    node.addText(datum.name, true);
    if (kind == DatumKind::Geodetic)
        node.addChild(writeWkt1Ellipsoid(datum.ellipsoid));
    else
        node.addInt(kind == DatumKind::Vertical ? 2005 : 0);
    addAuthority(node, datum);
    return node;
}

WktNode writeWkt1Cs(const CoordinateSystemDefinition& d)
{
    if (!keywordOf(d.kind)) return WktNode();
    const char* word = d.projection.method == 1 ? "FITTED_CS" : keywordOf(d.kind);
    WktNode node = keyword(word);
    node.addText(d.name, true);
    if (d.kind == CoordinateSystemKind::Compound) {
        node.addChild(writeWkt1Cs(d.horizontalPart()));
        node.addChild(writeWkt1Cs(d.verticalPart()));
    } else if (d.projection.method == 1) {
        node.addChild(fittedTransform(d.projection));
        node.addChild(writeWkt1Cs(d.base()));
    } else if (d.kind == CoordinateSystemKind::Projected) {
        node.addChild(writeWkt1Cs(d.base()));
        node.addChild(writeWkt1Projection(d.projection.method));
        const int32_t methodCode = epsgMethodCodeOf(d.projection.method);
        std::vector<int> params;
        epsgMethodParameters(methodCode, params);
        for (int p : params)
            node.addChild(writeWkt1Parameter(wkt1ParameterName(methodCode, p), projectionParameterValue(d.projection, p)));
        node.addChild(writeWkt1Unit(d.unit));
        if (d.projection.method == 6) {
            // Krovak North Orientated is Krovak with easting and northing axes.
            for (const auto& [name, direction] : {std::pair{"Easting", "EAST"}, std::pair{"Northing", "NORTH"}}) {
                WktNode axis = keyword("AXIS");
                axis.addText(name, true);
                axis.addText(direction, false);
                node.addChild(axis);
            }
        }
    } else {
        const WktNode datum = writeWkt1Datum(d.datum, d.kind);
        node.addChild(datum);
        if (datum.text() == "DATUM") node.addChild(writeWkt1PrimeMeridian(d.datum.primeMeridian));
        node.addChild(writeWkt1Unit(d.unit));
        if (d.kind == CoordinateSystemKind::Geographic3D) {
            // WKT1 has no keyword of its own for a geographic 3D system: the
            // third axis marks it, as the reader expects.
            WktNode lat = keyword("AXIS"), lon = keyword("AXIS"), h = keyword("AXIS");
            lat.addText("Latitude", true);
            lat.addText("NORTH", false);
            lon.addText("Longitude", true);
            lon.addText("EAST", false);
            h.addText("Ellipsoidal height", true);
            h.addText("UP", false);
            node.addChild(lat);
            node.addChild(lon);
            node.addChild(h);
        }
    }
    addAuthority(node, d);
    return checked(std::move(node));
}

WktNode writeWkt1(const CoordinateSystem& system, bool writeHeight)
{
    WktNode root = writeWkt1Cs(system.definition);
    if (root.isEmpty()) return root;
    if (system.hasUsableTransformation())
        if (WktNode* datum = geodeticDatumNode(root)) datum->insertChild(2, writeWkt1Towgs84(system.transformation));
    if (writeHeight && system.hasVerticalDatumHeight)
        if (WktNode* datum = verticalDatumNode(root)) {
            WktNode height = keyword("HEIGHT");
            height.addDouble(system.verticalDatumHeight);
            datum->insertChild(2, height);
        }
    return root;
}

std::string CoordinateSystem::toWkt(bool writeHeight) const { return writeWkt1(*this, writeHeight).toString(); }

} // namespace omb
