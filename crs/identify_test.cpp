#include <gtest/gtest.h>

#include "crs/catalogue.h"
#include "crs/coordinate_system.h"

using namespace omb;

namespace {

CoordinateSystemUnit unitOf(const std::string& name, double factor)
{
    CoordinateSystemUnit u;
    u.name = name;
    u.factor = factor;
    u.identify();
    return u;
}

CoordinateSystemDefinition geographic(const std::string& name, const std::string& datum, const std::string& ellipsoid,
                                      double a, double rf)
{
    CoordinateSystemDefinition d;
    d.kind = CoordinateSystemKind::Geographic;
    d.name = name;
    d.datum.kind = DatumKind::Geodetic;
    d.datum.name = datum;
    d.datum.ellipsoid.name = ellipsoid;
    d.datum.ellipsoid.semiMajorAxis = a;
    d.datum.ellipsoid.inverseFlattening = rf;
    d.datum.primeMeridian.setFromCode(8901);
    d.unit = unitOf("degree", 0.0174532925199433);
    return d;
}

// A parsed copy of a catalogue projected system: no identifiers, values as read.
CoordinateSystemDefinition parsedCopy(int code, const std::string& name)
{
    const CoordinateSystemDefinition& c = CoordinateSystem(code).definition;
    CoordinateSystemDefinition d;
    d.kind = CoordinateSystemKind::Projected;
    d.name = name;
    d.setBase(c.base());
    d.unit = c.unit;
    d.projection.method = c.projection.method;
    std::copy(c.projection.parameters, c.projection.parameters + 16, d.projection.parameters);
    return d;
}

} // namespace

TEST(Identify, Units)
{
    EXPECT_EQ(unitOf("Meter", 1).code, 9001);
    EXPECT_EQ(unitOf("Meter", 1).kind, UnitKind::Linear);
    EXPECT_EQ(unitOf("metre", 0.3048).tableIndex, -1);
    EXPECT_EQ(unitOf("foot", 0.3048000001).code, 9002);
    EXPECT_EQ(unitOf("foot", 0.3049).tableIndex, -1);
    EXPECT_EQ(unitOf("degree", 0.0174532925199433).code, 9102);
    CoordinateSystemUnit u;
    u.name = "metre";
    u.factor = 5;
    u.setAuthority("EPSG::9001");
    u.identify();
    EXPECT_EQ(u.factor, 5);

    const std::pair<int, const char*> symbols[] = {{9003, "ft"}, {9005, "ft"}, {9122, "deg"}, {1026, ""}, {0, ""},
                                                   {9001, "m"},  {9030, "mi"}, {9105, "grad"}};
    for (const auto& [code, symbol] : symbols) {
        CoordinateSystemUnit x;
        x.code = code;
        EXPECT_EQ(x.abbreviation(), symbol) << code;
    }
    CoordinateSystemUnit foot;
    foot.factor = 0.3048;
    EXPECT_NEAR(foot.inverseFactor(), 3.28084, 1e-5);
    EXPECT_EQ(CoordinateSystemUnit().inverseFactor(), 0);
}

TEST(Identify, EsriGeographicNames)
{
    CoordinateSystemDefinition d = geographic("GCS_WGS_1984", "D_WGS_1984", "WGS_1984", 6378137, 298.257223563);
    d.identify();
    EXPECT_EQ(d.code, 4326);
    EXPECT_EQ(d.name, "WGS 84");

    CoordinateSystemDefinition unnamed = geographic("", "D_WGS_1984", "WGS_1984", 6378137, 298.257223563);
    unnamed.identify();
    EXPECT_EQ(unnamed.code, 4326);
}

// GDAL writes datum names with underscores for every run of other
// characters, WGS 84's as WGS_1984 and ensembles without the word, and marks
// the names of deprecated systems; the name alone of an alias does not win
// over a datum or system of that very name.
TEST(Identify, GdalNames)
{
    const struct {
        std::string system, datum, ellipsoid;
        double a, rf;
        int32_t code;
    } cases[] = {
        {"Anguilla 1957", "Anguilla_1957", "Clarke 1880 (RGS)", 6378249.145, 293.465, 4600},
        {"WGS 84", "WGS_1984", "WGS 84", 6378137, 298.257223563, 4326},
        {"ETRS89", "European_Terrestrial_Reference_System_1989", "GRS 1980", 6378137, 298.257222101, 4258},
        {"NAD27(CGQ77)", "North_American_Datum_1927_CGQ77", "Clarke 1866", 6378206.4, 294.978698213898, 4609},
        {"Mhast (deprecated)", "Mhast", "International 1924", 6378388, 297, 4264},
    };
    for (const auto& c : cases) {
        CoordinateSystemDefinition d = geographic(c.system, c.datum, c.ellipsoid, c.a, c.rf);
        d.identify();
        EXPECT_EQ(d.code, c.code) << c.system << " " << c.datum;
    }
    // Two systems alike but for deprecation: the mark picks the deprecated one.
    CoordinateSystemDefinition deprecated = parsedCopy(7131, "NAD83(2011) / San Francisco CS13 (deprecated)");
    deprecated.identify();
    EXPECT_EQ(deprecated.code, 6996);
    CoordinateSystemDefinition current = parsedCopy(7131, "NAD83(2011) / San Francisco CS13");
    current.identify();
    EXPECT_EQ(current.code, 7131);
}

TEST(Identify, Ellipsoids)
{
    CoordinateSystemEllipsoid e;
    e.name = "GRS_1980";
    e.semiMajorAxis = 6378137;
    e.inverseFlattening = 298.257222101;
    e.identify();
    EXPECT_EQ(e.code, 7019);
    EXPECT_EQ(e.name, "GRS 1980");

    CoordinateSystemEllipsoid wrong = CoordinateSystemEllipsoid();
    wrong.name = "GRS 1980";
    wrong.semiMajorAxis = 6378138;
    wrong.inverseFlattening = 298.257222101;
    wrong.identify();
    EXPECT_EQ(wrong.tableIndex, -1);

    CoordinateSystemPrimeMeridian greenwich;
    greenwich.name = "greenwich";
    greenwich.longitude = 1e-12;
    greenwich.identify();
    EXPECT_EQ(greenwich.tableIndex, -1);
    greenwich.longitude = 0;
    greenwich.identify();
    EXPECT_EQ(greenwich.code, 8901);
}

TEST(Identify, ProjectedSystems)
{
    CoordinateSystemDefinition japan = parsedCopy(6677, "JGD_2011_Japan_Zone_9");
    japan.identify();
    EXPECT_EQ(japan.name, "JGD2011 / Japan Plane Rectangular CS IX");
    EXPECT_EQ(japan.code, 6677);

    const double fe = CoordinateSystem(32633).definition.projection.parameters[4];
    CoordinateSystemDefinition close = parsedCopy(32633, "WGS 84 / UTM zone 33N");
    close.projection.parameters[4] = fe * (1 + 1e-8);
    close.identify();
    EXPECT_EQ(close.code, 32633);
    EXPECT_EQ(close.projection.parameters[4], fe);

    CoordinateSystemDefinition far = parsedCopy(32633, "WGS 84 / UTM zone 33N");
    far.projection.parameters[4] = fe * (1 + 1e-6);
    far.identify();
    EXPECT_EQ(far.tableIndex, -1);

    CoordinateSystemDefinition notZero = parsedCopy(32633, "WGS 84 / UTM zone 33N");
    notZero.projection.parameters[0] = 1e-12;
    notZero.identify();
    EXPECT_EQ(notZero.tableIndex, -1);

    CoordinateSystemDefinition keep = parsedCopy(32633, "anything");
    keep.setAuthority("EPSG::32634");
    keep.identify();
    EXPECT_EQ(keep.name, "anything");
}

TEST(Identify, CompoundSystemsGetTheirCode)
{
    CoordinateSystemDefinition d;
    d.kind = CoordinateSystemKind::Compound;
    d.name = "My own name";
    d.setHorizontal(CoordinateSystem(27700).definition);
    d.setVertical(CoordinateSystem(5701).definition);
    d.identify();
    EXPECT_EQ(d.code, 7405);
    EXPECT_EQ(d.authority, "EPSG::7405");
    EXPECT_EQ(d.name, "My own name");

    // Of two compound systems with the same parts, the one of the name.
    CoordinateSystemDefinition named;
    named.kind = CoordinateSystemKind::Compound;
    named.name = "NTF (Paris) / Lambert zone II + NGF IGN69 (deprecated)";
    named.setHorizontal(CoordinateSystem(7412).definition.horizontalPart());
    named.setVertical(CoordinateSystem(7412).definition.verticalPart());
    named.identify();
    EXPECT_EQ(named.code, 7412);
}

TEST(Identify, AuthorityTexts)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"EPSG:4326", 4326}, {"EPSG::4326", 4326}, {"EPSG:4326x", 0},     {"EPSG:99", 0},
        {"epsg:4326", 0},    {"ESRI:102100", 102100}, {"ESRI:4326", 0},  {"EPSG:", 0},
        {"EPSG: 4326", 4326}, {"EPSG:-4326", 0},   {"EPSG:99999999999", 0},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(authorityCodeOfText(text), code) << text;
    EXPECT_EQ(epsgCodeOfText("ESRI:102100"), 0);

    const std::pair<int32_t, const char*> texts[] = {
        {1024, "EPSG::1024"},   {32766, "EPSG::32766"},   {32767, ""}, {33000, "ESRI::33000"},
        {199999, "ESRI::199999"}, {200000, ""},          {59999999, ""}, {60000000, "EPSG::60000000"},
        {0, ""},                {-1, ""},
    };
    for (const auto& [code, text] : texts) EXPECT_EQ(authorityTextForCode(code), text) << code;

    CoordinateSystemEntity e;
    e.name = "WGS 84";
    EXPECT_EQ(e.displayName(), "WGS 84");
    e.setCode(4326);
    EXPECT_EQ(e.displayName(), "WGS 84 (EPSG::4326)");
}
