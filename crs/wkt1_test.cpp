#include "crs/wkt1.h"

#include <gtest/gtest.h>

#include "crs/catalogue.h"
#include "crs/wkt_test_support.h"

using namespace omb;


namespace {

const std::string kWgs84Geogcs = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137,"
                                 "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.0174532925199433]]";

std::string projcs(const std::string& projection, const std::string& parameters, const std::string& geogcs = kWgs84Geogcs)
{
    return "PROJCS[\"p\"," + geogcs + ",PROJECTION[" + projection + "]," + parameters + ",UNIT[\"Meter\",1]]";
}

CoordinateSystem read(const std::string& text, bool expectOk = true)
{
    CoordinateSystem s;
    EXPECT_EQ(s.init(text), expectOk) << text;
    return s;
}

// Reads the text and returns what was printed on standard error.
std::string rejectionMessage(const std::string& text)
{
    testing::internal::CaptureStderr();
    CoordinateSystem s(4326);
    const bool ok = s.init(text);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok) << text;
    EXPECT_EQ(s, CoordinateSystem(4326));
    return err;
}

} // namespace

TEST(Wkt1Reader, AuthoritiesTakeCatalogueEntries)
{
    const CoordinateSystem s = read("GEOGCS[\"Anything\",DATUM[\"d\",SPHEROID[\"s\",1,2]],AUTHORITY[\"EPSG\",\"4326\"],"
                                    "HEIGHT[5]]");
    EXPECT_EQ(s.definition.name, "WGS 84");
    EXPECT_EQ(s, CoordinateSystem(4326));
    EXPECT_EQ(read("GEOGCS[\"x\",DATUM[\"d\",SPHEROID[\"s\",1,2]],AUTHORITY[\"EPSG\",4326]]").definition.code, 4326);

    // A system code on a DATUM is no datum code: the datum is read from the text.
    const CoordinateSystem d = read("GEOGCS[\"x\",DATUM[\"My datum\",SPHEROID[\"s\",6000000,300],"
                                    "AUTHORITY[\"EPSG\",\"4326\"]]]");
    EXPECT_EQ(d.definition.datum.name, "My datum");
    EXPECT_EQ(d.definition.datum.ellipsoid.semiMajorAxis, 6000000);
    // A catalogue datum code takes the catalogue datum; the SPHEROID is not read.
    const CoordinateSystem c = read("GEOGCS[\"x\",DATUM[\"My datum\",SPHEROID[\"s\",1,2],AUTHORITY[\"EPSG\",\"6326\"]]]");
    EXPECT_EQ(c.definition.datum.ellipsoid.code, 7030);
    EXPECT_TRUE(c.hasTransformation);
}

TEST(Wkt1Reader, DefaultsAndTowgs84)
{
    const CoordinateSystem g = read("GEOGCS[\"x\",DATUM[\"Own\",SPHEROID[\"s\",6000000,300]]]");
    EXPECT_EQ(g.definition.datum.primeMeridian.code, 8901);
    EXPECT_EQ(g.definition.unit.code, 9102);
    EXPECT_FALSE(g.hasTransformation);
    const CoordinateSystem noUnit =
        read("PROJCS[\"p\"," + kWgs84Geogcs + ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"scale_factor\",1]]");
    EXPECT_EQ(noUnit.definition.unit.code, 9001);

    const CoordinateSystem t = read("GEOGCS[\"x\",DATUM[\"Own\",SPHEROID[\"s\",6000000,300],TOWGS84[1,2,3]]]");
    EXPECT_TRUE(t.hasTransformation);
    EXPECT_EQ(t.transformation.translationX, 1);
    EXPECT_EQ(t.transformation.translationZ, 3);
    EXPECT_EQ(t.transformation.rotationX, 0);
    EXPECT_EQ(t.transformation.scaleDifference, 0);
    EXPECT_EQ(t.transformation.tableIndex, -1);
}

TEST(Wkt1Reader, EsriForms)
{
    const CoordinateSystem merc = read(projcs("\"Mercator_Auxiliary_Sphere\"",
                                              "PARAMETER[\"False_Easting\",0],PARAMETER[\"Auxiliary_Sphere_Type\",0.0]"));
    EXPECT_EQ(merc.definition.projection.method, 3);
    EXPECT_EQ(rejectionMessage(projcs("\"Mercator_Auxiliary_Sphere\"", "PARAMETER[\"Auxiliary_Sphere_Type\",1.0]")),
              "Non zero auxiliary sphere type not supported\n");

    const std::string krovakParams = "PARAMETER[\"X_Scale\",-1],PARAMETER[\"Y_Scale\",1],PARAMETER[\"XY_Plane_Rotation\",90]";
    EXPECT_EQ(read(projcs("\"Krovak\"", krovakParams)).definition.projection.method, 6);
    EXPECT_EQ(rejectionMessage(projcs("\"Transverse_Mercator\"", "PARAMETER[\"X_Scale\",-1]")),
              "Unsupported x_scale, y_scale or xy_plane_rotation value for selected projection\n");
    EXPECT_EQ(read(projcs("\"Transverse_Mercator\"",
                          "PARAMETER[\"X_Scale\",1],PARAMETER[\"Y_Scale\",1],PARAMETER[\"XY_Plane_Rotation\",0]"))
                  .definition.projection.method,
              13);

    EXPECT_EQ(read(projcs("\"Lambert_Conformal_Conic\"", "PARAMETER[\"Standard_Parallel_2\",40]")).definition.projection.method, 11);
    EXPECT_EQ(read(projcs("\"Lambert_Conformal_Conic\"", "PARAMETER[\"Standard_Parallel_1\",40]")).definition.projection.method, 10);
    EXPECT_EQ(read(projcs("\"Double_Stereographic\"", "PARAMETER[\"Scale_Factor\",1]")).definition.projection.method, 15);

    const CoordinateSystem both = read(projcs("\"Transverse_Mercator\"",
                                              "PARAMETER[\"latitude_of_origin\",1],PARAMETER[\"Latitude_Of_Center\",2]"));
    EXPECT_EQ(both.definition.projection.parameters[0], 2);
}

TEST(Wkt1Reader, ProjectionsAndParameters)
{
    EXPECT_EQ(read(projcs("\"Anything\",AUTHORITY[\"EPSG\",\"9807\"]", "PARAMETER[\"scale_factor\",1]"))
                  .definition.projection.method,
              13);
    EXPECT_EQ(rejectionMessage(projcs("\"transverse_mercator\"", "PARAMETER[\"scale_factor\",1]")),
              "Unsupported projection type: transverse_mercator\n");
    EXPECT_EQ(rejectionMessage(projcs("\"Anything\",AUTHORITY[\"ESRI\",\"43004\"]", "PARAMETER[\"scale_factor\",1]")),
              "Unsupported projection type: Anything\n");
    EXPECT_EQ(rejectionMessage(projcs("\"Transverse_Mercator\"", "PARAMETER[\"Foo\",3]")),
              "Unsupported projection parameter: foo\n");
    EXPECT_EQ(rejectionMessage(projcs("\"Transverse_Mercator\"", "PARAMETER[\"false_easting\"]")), "");
    // A PARAMETER inside PROJECTION is not read: the scale factor stays at its default of 1.
    const CoordinateSystem inside = read("PROJCS[\"p\"," + kWgs84Geogcs +
                                         ",PROJECTION[\"Transverse_Mercator\",PARAMETER[\"scale_factor\",5]]]");
    EXPECT_EQ(inside.definition.projection.parameters[3], 1);
    for (const char* bad : {"PROJCS[\"p\",PROJECTION[\"Transverse_Mercator\"]]", "GEOGCS[\"x\"]",
                            "VERT_CS[\"v\"]", "COMPD_CS[\"x\",GEOGCS[\"x\",DATUM[\"d\",SPHEROID[\"s\",1,2]]]]",
                            "GEOGCS[]", "GEOGCS[\"x\",DATUM[\"d\"]]", "GEOGCS[\"x\",DATUM[\"d\",SPHEROID[\"s\",1]]]"})
        rejectionMessage(bad);
}

// The forms GDAL writes for methods that have no OGC name, and for methods
// that share a name, read as the method with every parameter in its slot.
TEST(Wkt1Reader, GdalNamesAndParameters)
{
    const std::string ps = "\"Polar_Stereographic\"";
    const std::string origin = "PARAMETER[\"central_meridian\",70],PARAMETER[\"false_easting\",6000000],"
                               "PARAMETER[\"false_northing\",-100]";
    const std::string krovak = "PARAMETER[\"latitude_of_center\",49.5],PARAMETER[\"longitude_of_center\",24.8],"
                               "PARAMETER[\"azimuth\",30.28],PARAMETER[\"pseudo_standard_parallel_1\",78.5],"
                               "PARAMETER[\"scale_factor\",0.9999],PARAMETER[\"false_easting\",0],"
                               "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]";
    const std::string omerc = "PARAMETER[\"latitude_of_center\",46.95],PARAMETER[\"longitude_of_center\",7.44],"
                              "PARAMETER[\"azimuth\",90],PARAMETER[\"rectified_grid_angle\",89],"
                              "PARAMETER[\"scale_factor\",0.5],PARAMETER[\"false_easting\",2600000],"
                              "PARAMETER[\"false_northing\",1200000]";
    struct Case {
        const char* what;
        std::string text;
        int32_t method;
        std::vector<std::pair<int, double>> slots; // slot, value
    };
    const std::vector<Case> cases = {
        {"polar stereographic off the pole without a scale factor is variant B",
         projcs(ps, "PARAMETER[\"latitude_of_origin\",-71]," + origin), 24,
         {{0, -71}, {1, 70}, {3, 0}, {4, 6000000}, {5, -100}}},
        {"polar stereographic at the pole without a scale factor is variant A at scale 1",
         projcs(ps, "PARAMETER[\"latitude_of_origin\",-90]," + origin), 16, {{0, -90}, {3, 1}}},
        {"polar stereographic with a scale factor is variant A",
         projcs(ps, "PARAMETER[\"latitude_of_origin\",90],PARAMETER[\"scale_factor\",0.994]," + origin), 16,
         {{0, 90}, {3, 0.994}, {4, 6000000}}},
        {"the pole is tested in the base's angular unit",
         projcs(ps, "PARAMETER[\"latitude_of_origin\",-100]," + origin,
                "GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257223563]],UNIT[\"grad\",0.015707963267949]]"),
         16, {{0, -100}, {3, 1}}},
        {"polar stereographic variant C under its EPSG parameter names",
         projcs("\"Polar_Stereographic_(variant_C)\"",
                "PARAMETER[\"Latitude of standard parallel\",-67],PARAMETER[\"Longitude of origin\",140],"
                "PARAMETER[\"Easting at false origin\",300000],PARAMETER[\"Northing at false origin\",200000]"),
         25, {{0, -67}, {1, 140}, {4, 300000}, {5, 200000}}},
        {"Lambert conic conformal west orientated",
         projcs("\"Lambert_Conic_Conformal_(West_Orientated)\"",
                "PARAMETER[\"Latitude of natural origin\",70.5],PARAMETER[\"Longitude of natural origin\",-24],"
                "PARAMETER[\"Scale factor at natural origin\",0.5],PARAMETER[\"False easting\",1],"
                "PARAMETER[\"False northing\",2]"),
         23, {{0, 70.5}, {1, -24}, {3, 0.5}, {4, 1}, {5, 2}}},
        {"oblique mercator centred on the azimuth",
         projcs("\"Hotine_Oblique_Mercator_Azimuth_Center\"", omerc), 19,
         {{0, 46.95}, {1, 7.44}, {3, 0.5}, {8, 90}, {9, 89}, {4, 2600000}, {5, 1200000}}},
        {"the misspelt skew grid angle still reads",
         projcs("\"Hotine_Oblique_Mercator\"", "PARAMETER[\"recitified_grid_angle\",12]"), 18, {{9, 12}, {3, 1}}},
        {"Krovak with easting and northing axes is north orientated",
         "PROJCS[\"k\"," + kWgs84Geogcs + ",PROJECTION[\"Krovak\"]," + krovak +
             ",AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]",
         6, {{0, 49.5}, {1, 24.8}, {8, 30.28}, {6, 78.5}, {3, 0.9999}}},
        {"Krovak without axes", "PROJCS[\"k\"," + kWgs84Geogcs + ",PROJECTION[\"Krovak\"]," + krovak + "]", 20,
         {{0, 49.5}, {6, 78.5}}},
        {"Krovak with the southing and westing axes",
         "PROJCS[\"k\"," + kWgs84Geogcs + ",PROJECTION[\"Krovak\"]," + krovak +
             ",AXIS[\"X\",SOUTH],AXIS[\"Y\",WEST]]",
         20, {{3, 0.9999}}},
        {"cylindrical equal area",
         projcs("\"Cylindrical_Equal_Area\"", "PARAMETER[\"standard_parallel_1\",30],PARAMETER[\"central_meridian\",5]"),
         26, {{6, 30}, {1, 5}}},
        {"Mercator on the sphere by its PROJ.4 extension is the pseudo Mercator",
         projcs("\"Mercator_1SP\"", "PARAMETER[\"central_meridian\",0],PARAMETER[\"scale_factor\",1],"
                                    "EXTENSION[\"PROJ4\",\"+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 "
                                    "+x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null +wktext +no_defs\"]"),
         3, {{1, 0}}},
        {"Mercator with any other extension", 
         projcs("\"Mercator_1SP\"", "PARAMETER[\"scale_factor\",0.5],EXTENSION[\"PROJ4\",\"+proj=merc +a=6378137\"]"),
         7, {{3, 0.5}}},
        {"a missing scale factor is 1", projcs("\"Transverse_Mercator\"", "PARAMETER[\"central_meridian\",15]"), 13,
         {{1, 15}, {3, 1}}},
        {"the older names of the writer still read",
         projcs("\"PolarStereographicB\"", "PARAMETER[\"latitude_of_origin\",-90]," + origin), 24, {{0, -90}, {3, 0}}},
        {"", projcs("\"PolarStereographicC\"", "PARAMETER[\"latitude_of_origin\",-67]"), 25, {{0, -67}}},
        {"", projcs("\"LambertConicConformalWest\"", "PARAMETER[\"scale_factor\",2]"), 23, {{3, 2}}},
        {"", projcs("\"Oblique_Mercator\"", "PARAMETER[\"recitified_grid_angle\",3]"), 19, {{9, 3}}},
        {"", projcs("\"Krovak_North_Orientated\"", "PARAMETER[\"scale_factor\",0.9]"), 6, {{3, 0.9}}},
        {"an AUTHORITY on the projection decides over the parameters",
         projcs(ps + ",AUTHORITY[\"EPSG\",\"9810\"]", "PARAMETER[\"latitude_of_origin\",-71]"), 16, {{0, -71}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + std::string(": ") + c.text);
        const CoordinateSystem s = read(c.text);
        EXPECT_EQ(s.definition.projection.method, c.method);
        for (const auto& [slot, value] : c.slots) EXPECT_NEAR(s.definition.projection.parameters[slot], value, 1e-12) << slot;
    }
    EXPECT_EQ(rejectionMessage(projcs("\"Polar_Stereographic_(variant_D)\"", "PARAMETER[\"scale_factor\",1]")),
              "Unsupported projection type: Polar_Stereographic_(variant_D)\n");
    EXPECT_EQ(rejectionMessage(projcs("\"Transverse_Mercator\"", "PARAMETER[\"Latitude of nowhere\",3]")),
              "Unsupported projection parameter: latitude of nowhere\n");
}

TEST(Wkt1Reader, FittedSystems)
{
    const std::string scale2 =
        "FITTED_CS[\"f\",PARAM_MT[\"Affine\",PARAMETER[\"num_row\",3],PARAMETER[\"num_col\",3],"
        "PARAMETER[\"elt_0_0\",2],PARAMETER[\"elt_1_1\",2],PARAMETER[\"elt_2_2\",7]]," +
        CoordinateSystem(32633).toWkt() + "]";
    const CoordinateSystem f = read(scale2);
    EXPECT_EQ(f.definition.kind, CoordinateSystemKind::Local);
    EXPECT_EQ(f.definition.projection.method, 1);
    EXPECT_EQ(f.definition.projection.parameters[10], 0.5);
    EXPECT_EQ(f.definition.projection.parameters[14], 0.5);
    EXPECT_EQ(f.definition.projection.parameters[11], 0);
    EXPECT_EQ(f.definition.base().code, 32633);
    EXPECT_EQ(f.definition.unit.code, 9001);
    EXPECT_TRUE(f.isProjected());

    const std::string written = f.toWkt();
    EXPECT_NE(written.find("PARAMETER[\"elt_0_0\",2]"), std::string::npos) << written;
    EXPECT_NE(written.find("PARAMETER[\"num_row\",3]"), std::string::npos) << written;
    const CoordinateSystem back = read(written);
    for (int k = 10; k < 16; ++k)
        EXPECT_EQ(back.definition.projection.parameters[k], f.definition.projection.parameters[k]);
    EXPECT_EQ(back, f);

    rejectionMessage("FITTED_CS[\"f\",PARAM_MT[\"Affine\",NOTPARAM[1,2]]," + CoordinateSystem(32633).toWkt() + "]");
}

TEST(Wkt1Reader, CompoundSystems)
{
    CoordinateSystem proj(27700), vert(5701);
    std::string h = proj.toWkt();
    std::string v = "VERT_CS[\"ODN height\",VERT_DATUM[\"Ordnance Datum Newlyn\",2005,HEIGHT[12.5]],UNIT[\"metre\",1]]";
    const CoordinateSystem c = read("COMPD_CS[\"c\"," + h + "," + v + "]");
    EXPECT_EQ(c.definition.kind, CoordinateSystemKind::Compound);
    EXPECT_EQ(c.definition.code, 7405); // identified by its two parts
    EXPECT_TRUE(c.hasVerticalDatumHeight);
    EXPECT_EQ(c.verticalDatumHeight, 12.5);
    EXPECT_EQ(c.transformation.translationX, proj.transformation.translationX);
    EXPECT_EQ(c.transformation.scaleDifference, proj.transformation.scaleDifference);

    const std::string withHeight = c.toWkt(true);
    EXPECT_NE(withHeight.find("2005,HEIGHT[12.5]"), std::string::npos) << withHeight;
    EXPECT_EQ(c.toWkt(false).find("HEIGHT"), std::string::npos);
    EXPECT_EQ(read(withHeight).verticalDatumHeight, 12.5);
}

TEST(Wkt1Writer, CatalogueSystems)
{
    EXPECT_EQ(CoordinateSystem(4326).toWkt(),
              "GEOGCS[\"WGS 84\",DATUM[\"World Geodetic System 1984 ensemble\",SPHEROID[\"WGS 84\",6378137,"
              "298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],TOWGS84[0,0,0,0,0,0,0],AUTHORITY[\"EPSG\",\"6326\"]],"
              "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.01745329251994328,"
              "AUTHORITY[\"EPSG\",\"9102\"]],AUTHORITY[\"EPSG\",\"4326\"]]");
    const std::string utm = CoordinateSystem(32633).toWkt();
    EXPECT_NE(utm.find("PROJECTION[\"Transverse_Mercator\",AUTHORITY[\"EPSG\",\"9807\"]],PARAMETER[\"latitude_of_origin\","
                       "0],PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],PARAMETER["
                       "\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1"),
              std::string::npos)
        << utm;
    // Parameters in the order of their method.
    auto inOrder = [](const std::string& text, std::initializer_list<const char*> names) {
        size_t at = 0;
        for (const char* n : names) {
            at = text.find(std::string("PARAMETER[\"") + n + "\"", at);
            if (at == std::string::npos) return false;
        }
        return true;
    };
    EXPECT_TRUE(inOrder(CoordinateSystem(2154).toWkt(), {"latitude_of_origin", "central_meridian", "standard_parallel_1",
                                                          "standard_parallel_2", "false_easting", "false_northing"}));
    EXPECT_TRUE(inOrder(CoordinateSystem(3005).toWkt(), {"standard_parallel_1", "standard_parallel_2", "latitude_of_origin",
                                                          "central_meridian", "false_easting", "false_northing"}));
    EXPECT_EQ(CoordinateSystem().toWkt(), "");
    CoordinateSystemDefinition noKind;
    noKind.projection.method = 1;
    EXPECT_TRUE(writeWkt1Cs(noKind).isEmpty());
    EXPECT_EQ(writeWkt1Authority("ESRI::102100").toString(), "AUTHORITY[\"ESRI\",\"102100\"]");
    EXPECT_EQ(writeWkt1Ellipsoid(CoordinateSystemEllipsoid()).toString(), "SPHEROID[\"\",0,0]");
}

// Geographic 3D systems, projections without an OGC name, datums without a
// kind and compounds holding them used to be written as "", losing the
// system that a project stores as this text.
// Methods without an OGC name are written under the names GDAL writes and
// reads; the methods that share a name with another carry what tells them apart.
TEST(Wkt1Writer, MethodsWithoutAnOgcNameUseGdalNames)
{
    const struct {
        int32_t code;
        std::vector<std::string> parts;
    } cases[] = {
        {3031, {"PROJECTION[\"Polar_Stereographic\",AUTHORITY[\"EPSG\",\"9829\"]],PARAMETER[\"latitude_of_origin\",-71],"
                "PARAMETER[\"central_meridian\",0],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT"}},
        {2985, {"PROJECTION[\"Polar_Stereographic_(variant_C)\",AUTHORITY[\"EPSG\",\"9830\"]],"
                "PARAMETER[\"Latitude of standard parallel\",-67],PARAMETER[\"Longitude of origin\",140],"
                "PARAMETER[\"Easting at false origin\",300000],PARAMETER[\"Northing at false origin\",200000],UNIT"}},
        {2218, {"PROJECTION[\"Lambert_Conic_Conformal_(West_Orientated)\",AUTHORITY[\"EPSG\",\"9826\"]],"
                "PARAMETER[\"Latitude of natural origin\",70.5],"}},
        {2056, {"PROJECTION[\"Hotine_Oblique_Mercator_Azimuth_Center\",AUTHORITY[\"EPSG\",\"9815\"]],",
                "PARAMETER[\"rectified_grid_angle\",90]"}},
        {3078, {"PROJECTION[\"Hotine_Oblique_Mercator\",AUTHORITY[\"EPSG\",\"9812\"]],", "PARAMETER[\"rectified_grid_angle\","}},
        {5514, {"PROJECTION[\"Krovak\",AUTHORITY[\"EPSG\",\"1041\"]],",
                "AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],AUTHORITY[\"EPSG\",\"5514\"]]"}},
    };
    for (const auto& c : cases) {
        const CoordinateSystem system(c.code);
        const std::string text = system.toWkt();
        for (const std::string& part : c.parts) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        EXPECT_EQ(text.find("recitified"), std::string::npos) << text;
        // Read back without identifiers, by the names and values alone.
        const std::string byName = test::withoutAuthorities(WktNode::parse(text)).toString();
        const CoordinateSystem back = read(byName);
        EXPECT_EQ(back, system) << byName;
        EXPECT_EQ(back.definition.projection.method, system.definition.projection.method) << byName;
    }
}

TEST(Wkt1Writer, SystemsWithoutAnOgcFormReadBack)
{
    std::vector<CoordinateSystem> systems = {CoordinateSystem(4979), CoordinateSystem(27200)};
    CoordinateSystem compound3d;
    compound3d.definition.kind = CoordinateSystemKind::Compound;
    compound3d.definition.name = "NZMG + height";
    compound3d.definition.setHorizontal(CoordinateSystem(27200).definition);
    compound3d.definition.setVertical(CoordinateSystem(5773).definition);
    systems.push_back(compound3d);

    auto parsed = [](CoordinateSystemDefinition d) {
        // Without identifiers, so that the reader has to read every part.
        d.setAuthority("");
        d.tableIndex = -1;
        d.projection.setAuthority("");
        d.projection.tableIndex = -1;
        d.projection.name.clear();
        d.projection.parameters[1] = 15; // the text holds 16 digits: 15.000000000000002 would read back as 15
        return d;
    };
    CoordinateSystemDefinition over3d = parsed(CoordinateSystem(32633).definition);
    over3d.name = "UTM over a 3D base";
    over3d.setBase(CoordinateSystem(4979).definition);
    CoordinateSystem projected3d;
    projected3d.setDefinition(over3d);
    systems.push_back(projected3d);
    for (int method : {4, 9, 17}) {
        CoordinateSystemDefinition d = parsed(CoordinateSystem(32633).definition);
        d.name = "Method " + std::to_string(method);
        d.projection.method = method;
        d.projection.parameters[6] = 10;
        d.projection.parameters[0] = 5;
        CoordinateSystem s;
        s.setDefinition(d);
        systems.push_back(s);
    }
    CoordinateSystemDefinition topo;
    topo.kind = CoordinateSystemKind::Projected;
    topo.name = "Topocentric";
    topo.setBase(CoordinateSystem(4978).definition);
    topo.unit = CoordinateSystemUnit::fromCode(9001);
    topo.projection.method = 2;
    topo.projection.parameters[0] = 55;
    topo.projection.parameters[1] = 12;
    topo.projection.parameters[2] = 100;
    CoordinateSystem topocentric;
    topocentric.setDefinition(topo);
    systems.push_back(topocentric);
    CoordinateSystemDefinition geo3d = parsed(CoordinateSystem(4979).definition);
    geo3d.name = "My 3D";
    CoordinateSystem g3;
    g3.setDefinition(geo3d);
    systems.push_back(g3);

    for (const CoordinateSystem& s : systems) {
        const std::string text = s.toWkt();
        ASSERT_FALSE(text.empty()) << s.definition.name;
        CoordinateSystem back;
        ASSERT_TRUE(back.init(text)) << text;
        EXPECT_EQ(back, s) << text;
        EXPECT_EQ(back.definition.kind, s.definition.kind) << text;
        EXPECT_EQ(back.definition.projection.method, s.definition.projection.method) << text;
        EXPECT_TRUE(back.definition.projection.parametersEqual(s.definition.projection, 0)) << text;
    }

    // A datum without a kind is written as the kind its system implies.
    CoordinateSystemDefinition noKind;
    noKind.kind = CoordinateSystemKind::Geographic;
    noKind.name = "No datum kind";
    noKind.datum.name = "Unknown";
    noKind.datum.ellipsoid.setFromCode(7030);
    noKind.unit = CoordinateSystemUnit::fromCode(9102);
    CoordinateSystem s;
    s.setDefinition(noKind);
    const std::string text = s.toWkt();
    EXPECT_NE(text.find("DATUM[\"Unknown\",SPHEROID[\"WGS 84\""), std::string::npos) << text;
    const CoordinateSystem back = read(text);
    EXPECT_EQ(back.definition.name, "No datum kind");
    EXPECT_EQ(back.definition.datum.kind, DatumKind::Geodetic);
}

TEST(Wkt1Writer, QuotedNamesReadBack)
{
    CoordinateSystemDefinition d = CoordinateSystem(32633).definition;
    d.setAuthority("");
    d.tableIndex = -1;
    d.projection.setAuthority("");
    d.projection.tableIndex = -1;
    d.projection.name.clear();
    d.projection.parameters[1] = 15;
    d.name = "Site \"A\" grid";
    CoordinateSystem s;
    s.setDefinition(d);
    const std::string text = s.toWkt();
    EXPECT_NE(text.find("PROJCS[\"Site \"\"A\"\" grid\""), std::string::npos) << text;
    const CoordinateSystem back = read(text);
    EXPECT_EQ(back.definition.name, "Site \"A\" grid");
    EXPECT_EQ(back, s);
}

TEST(Wkt1Writer, EveryCatalogueSystemReadsBack)
{
    for (int32_t row = 0; row < catalogue::crsTableSize; ++row) {
        CoordinateSystem s;
        ASSERT_TRUE(s.setFromTableRow(row));
        const std::string text = s.toWkt(true);
        ASSERT_FALSE(text.empty()) << row << " " << s.definition.name;
        CoordinateSystem back;
        ASSERT_TRUE(back.init(text)) << text;
        ASSERT_EQ(back, s) << text;
        EXPECT_EQ(back.hasTransformation, s.hasTransformation) << text;
        EXPECT_EQ(back.transformation.translationX, s.transformation.translationX) << text;
        // Without identifiers the names and values alone give the same projection.
        if (!s.isProjected() || s.isCompound()) continue;
        const std::string stripped = test::withoutAuthorities(WktNode::parse(text)).toString();
        CoordinateSystem byName;
        testing::internal::CaptureStderr();
        const bool read = byName.init(stripped);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(read) << stripped;
        EXPECT_EQ(byName.definition.projection.method, s.definition.projection.method) << stripped;
        EXPECT_TRUE(byName.definition.projection.parametersEqual(s.definition.projection, 1e-14)) << stripped;
    }
}
