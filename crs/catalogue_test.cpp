#include "crs/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "crs/coordinate_system.h"

using namespace omb;
using namespace omb::catalogue;

namespace {

constexpr double kDegree = 3.14159265358979 / 180;

} // namespace

TEST(Catalogue, RecordsItsEpsgRelease)
{
    EXPECT_EQ(std::string(epsgVersion).rfind("EPSG v", 0), 0u) << epsgVersion;
}

TEST(Catalogue, GroupsAndOwnRows)
{
    const char* local[] = {"Local Coordinates (m)", "Local Coordinates (ft)", "Local Coordinates (ftUS)"};
    const int32_t localUnits[] = {9001, 9002, 9003};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(crsTable[i].name, local[i]);
        EXPECT_EQ(crsTable[i].kind, CrsKind::Local);
        EXPECT_EQ(crsTable[i].datum, 0);
        EXPECT_EQ(crsTable[i].code, 0);
        EXPECT_EQ(unitTable[unitRowOfSystemRow(i)].code, localUnits[i]);
    }
    EXPECT_STREQ(datumTable[0].name, "Local Datum");
    // Groups by kind, each ordered by code, then the planetary rows.
    int32_t row = 3;
    auto group = [&](std::initializer_list<int32_t> kinds) {
        int32_t last = 0, count = 0;
        while (row < crsTableSize - 12 && std::find(kinds.begin(), kinds.end(), crsTable[row].kind) != kinds.end()) {
            EXPECT_GT(crsTable[row].code, last) << row;
            last = crsTable[row].code;
            if (crsTable[row].kind == CrsKind::Projected) {
                EXPECT_GE(crsTable[row].base, 0) << row;
                EXPECT_GE(crsTable[row].conversion, 0) << row;
            }
            ++row;
            ++count;
        }
        EXPECT_GT(count, 0);
    };
    group({CrsKind::Geographic2D, CrsKind::Geographic3D});
    group({CrsKind::Geocentric});
    group({CrsKind::Projected});
    group({CrsKind::Vertical});
    group({CrsKind::Compound});
    EXPECT_EQ(row, crsTableSize - 12);
    // The planetary rows close the table.
    const int32_t mars = crsTableSize - 12;
    EXPECT_STREQ(crsTable[mars].name, "GCS_Mercury_2000");
    EXPECT_STREQ(crsTable[crsTableSize - 1].name, "Mars_2000_(Sphere) + MOLA areoid height");
    EXPECT_STREQ(datumTable[datumTableSize - 1].name, "MOLA areoid");
    EXPECT_STREQ(primeMeridianTable[primeMeridianTableSize - 1].name, "Reference_Meridian");
    EXPECT_EQ(ellipsoidTable[ellipsoidTableSize - 3].inverseFlattening, 169.894447223612);
    EXPECT_STREQ(conversionTable[conversionTableSize - 1].name, "Equidistant_Cylindrical_Ellipsoidal");
}

TEST(Catalogue, Wgs84Geographic)
{
    const CoordinateSystem s(4326);
    const auto& d = s.definition;
    EXPECT_EQ(d.name, "WGS 84");
    EXPECT_EQ(d.kind, CoordinateSystemKind::Geographic);
    EXPECT_EQ(d.authority, "EPSG::4326");
    EXPECT_EQ(d.unit.name, "degree");
    EXPECT_EQ(d.unit.code, 9102);
    EXPECT_EQ(d.unit.factor, kDegree);
    EXPECT_EQ(d.unit.kind, UnitKind::Angular);
    EXPECT_EQ(d.datum.name, "World Geodetic System 1984 ensemble");
    EXPECT_EQ(d.datum.code, 6326);
    EXPECT_EQ(d.datum.kind, DatumKind::Geodetic);
    EXPECT_EQ(d.datum.ellipsoid.name, "WGS 84");
    EXPECT_EQ(d.datum.ellipsoid.semiMajorAxis, 6378137);
    EXPECT_EQ(d.datum.ellipsoid.inverseFlattening, 298.257223563);
    EXPECT_EQ(d.datum.ellipsoid.code, 7030);
    EXPECT_EQ(d.datum.primeMeridian.name, "Greenwich");
    EXPECT_EQ(d.datum.primeMeridian.code, 8901);
    EXPECT_EQ(d.datum.primeMeridian.longitude, 0);
    EXPECT_TRUE(s.hasTransformation);
}

TEST(Catalogue, ProjectedSlotsInTheNodesUnits)
{
    const CoordinateSystem utm(32633);
    const auto& d = utm.definition;
    EXPECT_EQ(d.name, "WGS 84 / UTM zone 33N");
    EXPECT_EQ(d.base().code, 4326);
    EXPECT_EQ(d.projection.method, 13);
    EXPECT_EQ(d.projection.parameters[3], 0.9996);
    EXPECT_EQ(d.projection.parameters[4], 500000);
    EXPECT_EQ(d.projection.parameters[5], 0);
    EXPECT_EQ(d.projection.parameters[1], 15.000000000000002);
    EXPECT_EQ(d.projection.parameters[1], (kDegree * 15) * (1 / kDegree));
    EXPECT_EQ(d.datum.kind, DatumKind::None);

    EXPECT_EQ(CoordinateSystem(3857).definition.projection.parameters[3], 0);

    // Stored in grads, expressed in the degrees of its base.
    const auto& sud = CoordinateSystem(30792).definition;
    EXPECT_EQ(sud.name, "Nord Sahara 1959 / Sud Algerie");
    EXPECT_EQ(conversionTable[sud.projection.tableIndex].angularUnit, unitRowOfCode(9105));
    EXPECT_NEAR(sud.projection.parameters[0], 37 * 0.9, 1e-12);
    // A base in grads keeps grads.
    const auto& ntf = CoordinateSystem(27572).definition;
    EXPECT_EQ(ntf.base().unit.code, 9105);
    EXPECT_NEAR(ntf.projection.parameters[0], 52, 1e-12);

    // A projected system in US survey feet holds its false easting in feet.
    const auto& feet = CoordinateSystem(2227).definition; // NAD83 / California zone 3 (ftUS)
    EXPECT_EQ(feet.unit.code, 9003);
    EXPECT_NEAR(feet.projection.parameters[4], 6561666.667, 1e-3);
}

TEST(Catalogue, CodesThatGiveNoSystem)
{
    for (int code : {0, -1, 99, 4327000})
        EXPECT_FALSE(CoordinateSystem(code).isDefined()) << code;
    EXPECT_EQ(CoordinateSystem(104905).definition.name, "GCS_Mars_2000");
}

TEST(Catalogue, MarsCompound)
{
    CoordinateSystem s;
    ASSERT_TRUE(s.setFromTableRow(crsTableSize - 1));
    EXPECT_EQ(s.definition.kind, CoordinateSystemKind::Compound);
    EXPECT_EQ(s.definition.unit.kind, UnitKind::None);
    EXPECT_EQ(s.definition.datum.kind, DatumKind::None);
    EXPECT_EQ(s.definition.horizontalPart().name, "Mars_2000_(Sphere)");
    EXPECT_EQ(s.definition.verticalPart().name, "MOLA areoid height");
    const auto& pole = CoordinateSystem(103883).definition;
    EXPECT_EQ(pole.projection.method, 16);
    EXPECT_NEAR(pole.projection.parameters[0], 90, 1e-12);
    EXPECT_FALSE(s.setFromTableRow(crsTableSize));
}

TEST(Catalogue, RecordsFromRows)
{
    EXPECT_EQ(CoordinateSystemUnit(unitTableSize).kind, UnitKind::None);
    EXPECT_EQ(CoordinateSystemDatum(datumTableSize).kind, DatumKind::None);
    EXPECT_EQ(CoordinateSystemDefinition(crsTableSize).kind, CoordinateSystemKind::None);
    const CoordinateSystemUnit foot(unitRowOfCode(9003));
    EXPECT_EQ(foot.factor, 12 / 39.37);
    EXPECT_EQ(foot.kind, UnitKind::Linear);
    EXPECT_EQ(foot.authority, "EPSG::9003");
    const CoordinateSystemPrimeMeridian paris(primeMeridianRowOfCode(8903));
    EXPECT_NEAR(paris.longitude, 2.33722917, 1e-12);
    const int two = unitRowOfCode(9122);
    EXPECT_STREQ(unitTable[two].name, "degree");
    EXPECT_STREQ(unitTable[unitRowOfCode(9102)].name, "degree");
    EXPECT_TRUE(unitTable[unitRowOfCode(9106)].deprecated);
}

TEST(Catalogue, TransformationRanking)
{
    const TransformationCandidate base{10, false, 100, 5};
    auto with = [&](auto f) {
        TransformationCandidate c = base;
        f(c);
        return c;
    };
    auto laterRow = with([](auto& c) { c.row = 11; });
    EXPECT_TRUE(transformationRankLess(laterRow, base));
    EXPECT_FALSE(transformationRankLess(base, laterRow));
    auto deprecated = with([](auto& c) {
        c.deprecated = true;
        c.area = 1000;
        c.accuracy = 0.1;
    });
    EXPECT_TRUE(transformationRankLess(base, deprecated));
    auto larger = with([](auto& c) {
        c.area = 200;
        c.accuracy = 50;
    });
    EXPECT_TRUE(transformationRankLess(larger, base));
    // An unstated accuracy counts as 1e10 and ranks after any stated one.
    auto unstated = with([](auto& c) { c.accuracy = 1e10; });
    auto stated = with([](auto& c) {
        c.accuracy = 1e10 - 1;
        c.row = 1;
    });
    EXPECT_TRUE(transformationRankLess(stated, unstated));
}

TEST(Catalogue, AlternativeNames)
{
    const auto& index = aliasIndex();
    EXPECT_EQ(index.size(), size_t(aliasTableSize));
    for (size_t i = 1; i < index.size(); ++i) EXPECT_FALSE(aliasNameLess(index[i].name, index[i - 1].name));
    for (const char* name : {"Modified Clarke 1880 (South Africa)", "MODIFIED clarke 1880 (south africa)"})
        EXPECT_EQ(codesOfName(1, name), (std::set<int32_t>{7013}));
    EXPECT_EQ(codesOfName(1, "WGS84"), (std::set<int32_t>{7030}));
    EXPECT_EQ(codesOfName(1, "wgs84"), (std::set<int32_t>{7030}));
    EXPECT_TRUE(codesOfName(1, "WGS8").empty());
    EXPECT_TRUE(codesOfName(0, "Modified Clarke 1880 (South Africa)").empty());
    EXPECT_TRUE(codesOfName(2, "GCS_WGS_1984").count(4326));
    EXPECT_TRUE(aliasNameLess("abc", "ABCD"));
    EXPECT_FALSE(aliasNameLess("ABC", "abc"));
}

TEST(Catalogue, LookupsByCode)
{
    EXPECT_EQ(datumTable[datumRowOfCode(6326)].code, 6326);
    EXPECT_EQ(datumRowOfCode(0), -1);
    EXPECT_EQ(datumRowOfCode(-5), -1);
    EXPECT_GE(conversionRowOfCode(16033), 0);

    CoordinateSystemPrimeMeridian pm;
    EXPECT_TRUE(pm.setFromCode(primeMeridianTable[0].code)); // the first row is found like every other
    EXPECT_EQ(pm.tableIndex, 0);
    EXPECT_TRUE(pm.setFromCode(8901));
    EXPECT_EQ(pm.name, "Greenwich");
    EXPECT_FALSE(pm.setFromCode(9999));
    EXPECT_EQ(pm.name, "Greenwich");

    CoordinateSystemUnit u;
    EXPECT_TRUE(u.setFromCodeOrFactor(UnitKind::Linear, 5, 9001));
    EXPECT_EQ(u.name, "metre");
    EXPECT_TRUE(u.setFromCodeOrFactor(UnitKind::Linear, 0.3048, 0));
    EXPECT_EQ(u.factor, 0.3048);
    EXPECT_EQ(u.tableIndex, -1);
    EXPECT_EQ(u.kind, UnitKind::Linear);
    EXPECT_FALSE(u.setFromCodeOrFactor(UnitKind::Linear, 0, 0));
    EXPECT_EQ(u.factor, 0.3048);
    EXPECT_EQ(CoordinateSystemUnit::fromCode(12345).kind, UnitKind::None);

    CoordinateSystemDatum d;
    EXPECT_TRUE(d.setFromCode(6258));
    EXPECT_EQ(d.ellipsoid.code, 7019);
}

TEST(Catalogue, UnitsOfSystems)
{
    CoordinateSystem grads(4807); // NTF (Paris), in grads
    EXPECT_EQ(grads.unit().code, 9105);
    EXPECT_EQ(grads.horizontalUnit().code, 9102);
    CoordinateSystem compound;
    ASSERT_TRUE(compound.init("EPSG:2227+5703"));
    EXPECT_EQ(compound.horizontalUnit().code, 9003);
    EXPECT_EQ(CoordinateSystem(4326).verticalUnit().code, 9001);
    CoordinateSystem egm;
    ASSERT_TRUE(egm.init("EPSG:4326+5773"));
    EXPECT_EQ(egm.verticalUnit().code, 9001);
    EXPECT_EQ(CoordinateSystem(2227).verticalUnit().code, 9003);
    EXPECT_EQ(CoordinateSystem().verticalUnit().kind, UnitKind::None);
}

TEST(Catalogue, DefaultDatumTransformation)
{
    const CoordinateSystem wgs(32633);
    EXPECT_TRUE(wgs.hasTransformation);
    EXPECT_EQ(wgs.transformation, DatumTransformation());
    // A vertical system has none, a compound one follows its horizontal part.
    EXPECT_FALSE(CoordinateSystem(5773).hasTransformation);
    CoordinateSystem compound;
    ASSERT_TRUE(compound.init("EPSG:27700+5701"));
    EXPECT_EQ(compound.transformation, CoordinateSystem(27700).transformation);
    EXPECT_TRUE(compound.hasTransformation);
    // The local system has no datum transformation.
    EXPECT_FALSE(localCoordinateSystem().hasTransformation);

    // The chosen one ranks first among the datum's candidates.
    const CoordinateSystem osgb(4277);
    ASSERT_TRUE(osgb.hasTransformation);
    const auto all = datumTransformationsOf(6277);
    ASSERT_GE(all.size(), 1u);
    bool found = false;
    for (const auto& t : all) found |= t == osgb.transformation;
    EXPECT_TRUE(found);
    for (const auto& t : all) {
        const TransformationRow& a = transformationTable[t.tableIndex];
        const TransformationRow& b = transformationTable[osgb.transformation.tableIndex];
        auto area = [](const TransformationRow& r) {
            if (r.area < 0) return 0.0;
            const AreaRow& x = areaTable[r.area];
            double w = x.east - x.west;
            if (w < 0) w += 360;
            return (x.north - x.south) * w;
        };
        const TransformationCandidate ca{t.tableIndex, a.deprecated, area(a), a.accuracy == 0 ? 1e10 : a.accuracy};
        const TransformationCandidate cb{osgb.transformation.tableIndex, b.deprecated, area(b),
                                         b.accuracy == 0 ? 1e10 : b.accuracy};
        EXPECT_FALSE(transformationRankLess(ca, cb));
    }
    DatumTransformation untouched;
    untouched.name = "keep";
    EXPECT_FALSE(findDefaultTransformation(123456, untouched));
    EXPECT_EQ(untouched.name, "keep");
}
