#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/io/io_test_support.h"
#include "crs/catalogue.h"
#include "crs/coordinate_system.h"

using namespace omb;

using omb::test::messageOf;

TEST(TextInput, Forms)
{
    CoordinateSystem s;
    ASSERT_TRUE(s.init("LOCAL"));
    EXPECT_EQ(s.definition.name, "Local Coordinates (m)");
    EXPECT_EQ(s.definition.tableIndex, 0);
    EXPECT_EQ(s, localCoordinateSystem());

    struct Case {
        const char* text;
        bool ok;
        int32_t code;
    };
    const Case cases[] = {
        {"EPSG:4326", true, 4326},     {"EPSG::4326", true, 4326}, {"ESRI:104905", true, 104905},
        {"EPSG:4326abc", false, 0},    {"EPSG:", false, 0},        {"ESRI:4326", false, 0},
        {"ESRI:102100", false, 0},     {"local", false, 0},        {"LOCAL ", false, 0},
        {" EPSG:4326", false, 0},      {"EPSG:99", false, 0},      {"", false, 0},
        {"GEOGCS[\"x\"", false, 0},    {"+proj=longlat +datum=WGS84", false, 0},
        {"proj=longlat", false, 0},    {"GEOGCRS[\"WGS 84\"]", false, 0},
    };
    for (const Case& c : cases) {
        CoordinateSystem t(32633);
        EXPECT_EQ(t.init(c.text), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(t.definition.code, c.code) << c.text;
        else
            EXPECT_EQ(t, CoordinateSystem(32633)) << c.text; // unchanged
    }
}

TEST(TextInput, CompoundPairs)
{
    CoordinateSystem s(32633);
    ASSERT_TRUE(s.init("EPSG:4326+5773"));
    EXPECT_EQ(s.definition.name, "WGS 84 + EGM96 height");
    EXPECT_EQ(s.definition.kind, CoordinateSystemKind::Compound);
    EXPECT_EQ(s.definition.authority, "");
    EXPECT_EQ(s.definition.code, 0);
    EXPECT_EQ(s.definition.tableIndex, -1);
    EXPECT_EQ(s.definition.unit.kind, UnitKind::None); // nothing of the system it replaced stays
    EXPECT_TRUE(s.hasTransformation);
    ASSERT_TRUE(s.init("EPSG:2056+5728"));
    EXPECT_EQ(s.definition.name, "CH1903+ / LV95 + LN02 height");
    EXPECT_TRUE(s.init("EPSG::4326+5773"));
    for (const char* bad : {"EPSG:5773+4326", "EPSG:4978+5773", "EPSG:4326+EPSG:5773", "ESRI:104905+115700"}) {
        CoordinateSystem t(4326);
        EXPECT_FALSE(t.init(bad)) << bad;
        EXPECT_EQ(t, CoordinateSystem(4326));
    }
}

TEST(TextInput, Setters)
{
    CoordinateSystem s;
    EXPECT_TRUE(s.setFromTableRow(catalogue::crsTableSize - 1));
    EXPECT_FALSE(s.setFromTableRow(catalogue::crsTableSize));
    EXPECT_FALSE(s.setFromCode(0));
    EXPECT_TRUE(s.setFromCode(2056));
    EXPECT_EQ(CoordinateSystem::fromCode(2056), s);
    EXPECT_FALSE(CoordinateSystem::fromCode(-3).isDefined());
    CoordinateSystemDefinition d;
    EXPECT_TRUE(d.setFromCode(27700));
    EXPECT_EQ(d.name, "OSGB36 / British National Grid");
    EXPECT_FALSE(d.setFromCode(1));
    EXPECT_EQ(d.name, "OSGB36 / British National Grid");
}

TEST(TextInput, SharedSystems)
{
    EXPECT_EQ(etrs89CoordinateSystem().definition.code, 4258);
    EXPECT_EQ(mars2000CoordinateSystem().definition.name, "GCS_Mars_2000");
    EXPECT_EQ(&localCoordinateSystem(), &localCoordinateSystem());
    const CoordinateSystem& grid = etrs89NationalGridCoordinateSystem();
    EXPECT_EQ(grid.definition.kind, CoordinateSystemKind::Projected);
    EXPECT_EQ(grid.definition.base().code, 4258);
    EXPECT_EQ(grid.definition.projection.method, 13);
    EXPECT_EQ(grid.definition.projection.parameters[0], 49);
    EXPECT_EQ(grid.definition.projection.parameters[1], -2);
    EXPECT_EQ(grid.definition.projection.parameters[3], 0.9996012717);
    EXPECT_EQ(grid.definition.projection.parameters[4], 400000);
    EXPECT_EQ(grid.definition.projection.parameters[5], -100000);
    EXPECT_EQ(grid.definition.unit.code, 9001);
    EXPECT_TRUE(grid.hasTransformation);
    EXPECT_EQ(grid.transformation, DatumTransformation());
}

TEST(TextInput, LoadFromFile)
{
    omb::test::ScratchDir dir;
    const std::string path = dir.file("system.prj");
    omb::test::writeBytes(path, "EPSG:43\n26\n");
    CoordinateSystem s;
    s.loadFromFile(path);
    EXPECT_EQ(s.definition.code, 4326);

    omb::test::writeBytes(path, "PROJCS[\"WGS 84 / UTM zone 33N\",\r\nGEOGCS[\"WGS 84\",DATUM[\"D_WGS_1984\",SPHEROID["
                                "\"WGS 84\",6378137,298.257223563]],\r\nUNIT[\"degree\",0.0174532925199433]],PROJECTION["
                                "\"Transverse_Mercator\"],PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\","
                                "0.9996],PARAMETER[\"false_easting\",500000],UNIT[\"metre\",1]]\r\n");
    s.loadFromFile(path);
    EXPECT_EQ(s.definition.code, 32633);

    omb::test::writeBytes(path, "");
    EXPECT_EQ(messageOf([&] { s.loadFromFile(path); }), "Unsupported coordinate system");

    const std::string missing = dir.file("missing.prj");
    try {
        s.loadFromFile(missing);
        FAIL();
    } catch (const file_io_error& e) {
        EXPECT_STREQ(e.what(), ("Can't open file: " + missing).c_str());
    }
}
