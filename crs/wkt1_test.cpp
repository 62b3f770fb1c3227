#include "crs/wkt1.h"

#include <gtest/gtest.h>

#include "crs/catalogue.h"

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
    EXPECT_EQ(rejectionMessage(projcs("\"Transverse_Mercator\"", "PARAMETER[\"rectified_grid_angle\",3]")),
              "Unsupported projection parameter: rectified_grid_angle\n");
    // A PARAMETER inside PROJECTION is not read.
    const CoordinateSystem inside = read("PROJCS[\"p\"," + kWgs84Geogcs +
                                         ",PROJECTION[\"Transverse_Mercator\",PARAMETER[\"scale_factor\",5]]]");
    EXPECT_EQ(inside.definition.projection.parameters[3], 0);
    for (const char* bad : {"PROJCS[\"p\",PROJECTION[\"Transverse_Mercator\"]]", "GEOGCS[\"x\"]",
                            "VERT_CS[\"v\"]", "COMPD_CS[\"x\",GEOGCS[\"x\",DATUM[\"d\",SPHEROID[\"s\",1,2]]]]",
                            "GEOGCS[]", "GEOGCS[\"x\",DATUM[\"d\"]]", "GEOGCS[\"x\",DATUM[\"d\",SPHEROID[\"s\",1]]]"})
        rejectionMessage(bad);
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
    }
}
