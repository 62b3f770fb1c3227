#include "crs/coordinate_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>

using namespace omb;

namespace {

CoordinateSystemDefinition transverseMercator(double scale, double slot9 = 0)
{
    CoordinateSystemDefinition base;
    base.kind = CoordinateSystemKind::Geographic;
    base.name = "Base";
    CoordinateSystemDefinition d;
    d.kind = CoordinateSystemKind::Projected;
    d.name = "Parsed TM";
    d.setBase(base);
    d.projection.method = 13;
    d.projection.parameters[1] = 15;
    d.projection.parameters[3] = scale;
    d.projection.parameters[9] = slot9;
    return d;
}

CoordinateSystemDefinition vertical(const std::string& name)
{
    CoordinateSystemDefinition v;
    v.kind = CoordinateSystemKind::Vertical;
    v.name = name;
    v.datum.kind = DatumKind::Vertical;
    v.datum.name = name + " datum";
    return v;
}

} // namespace

TEST(CoordinateSystem, EmptySystems)
{
    CoordinateSystem a, b;
    EXPECT_FALSE(a.isDefined());
    EXPECT_EQ(a, b);
    EXPECT_EQ(CoordinateSystem::compare(a, b), 0);
    EXPECT_FALSE(a.hasTransformation);
    EXPECT_FALSE(a.registered);
}

TEST(CoordinateSystem, AuthorityTextsDecideAlone)
{
    CoordinateSystemDefinition d;
    d.kind = CoordinateSystemKind::Geographic;
    d.name = "Some other name";
    d.setAuthority("EPSG::4326");
    EXPECT_EQ(CoordinateSystemDefinition::compare(d, CoordinateSystem(4326).definition), 0);
    d.setAuthority("EPSG::4327");
    EXPECT_NE(CoordinateSystemDefinition::compare(d, CoordinateSystem(4326).definition), 0);
}

TEST(CoordinateSystem, ProjectionParametersOrderSystems)
{
    const auto a = transverseMercator(0.9996), b = transverseMercator(0.9999);
    EXPECT_EQ(CoordinateSystemDefinition::compare(a, b), -1);
    EXPECT_EQ(CoordinateSystemDefinition::compare(b, a), 1);
    // Slot 9 is no parameter of Transverse Mercator.
    EXPECT_EQ(CoordinateSystemDefinition::compare(transverseMercator(0.9996, 1), transverseMercator(0.9996, 2)), 0);

    CoordinateSystemDefinition c1, c2;
    c1.kind = c2.kind = CoordinateSystemKind::Compound;
    c1.setHorizontal(a);
    c2.setHorizontal(a);
    c1.setVertical(vertical("A height"));
    c2.setVertical(vertical("B height"));
    EXPECT_EQ(CoordinateSystemDefinition::compare(c1, c2), -1);
}

// A NaN parameter used to compare equal to every value, which broke the
// strict weak order that sorting and maps rely on.
TEST(CoordinateSystem, NanParametersKeepAStrictWeakOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto n = transverseMercator(nan), low = transverseMercator(0.5), high = transverseMercator(2);
    EXPECT_EQ(CoordinateSystemDefinition::compare(n, n), 0);
    EXPECT_EQ(CoordinateSystemDefinition::compare(low, n), -1);
    EXPECT_EQ(CoordinateSystemDefinition::compare(high, n), -1);
    EXPECT_EQ(CoordinateSystemDefinition::compare(n, high), 1);

    std::vector<CoordinateSystem> systems;
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(0.5, 1.5);
    for (int i = 0; i < 200; ++i) {
        CoordinateSystem s;
        s.definition = transverseMercator(i % 4 == 0 ? nan : u(gen));
        systems.push_back(s);
    }
    std::sort(systems.begin(), systems.end());
    EXPECT_TRUE(std::is_sorted(systems.begin(), systems.end()));
    for (size_t i = 0; i < 150; ++i) EXPECT_FALSE(std::isnan(systems[i].definition.projection.parameters[3]));
    for (size_t i = 150; i < 200; ++i) EXPECT_TRUE(std::isnan(systems[i].definition.projection.parameters[3]));

    std::map<CoordinateSystem, int> keyed;
    for (const auto& s : systems) ++keyed[s];
    EXPECT_EQ(keyed[systems.back()], 50);
    EXPECT_EQ(keyed.size(), 151u);

    // Records that are equal except for NaN values are not equal transformations.
    DatumTransformation t1, t2;
    t1.translationX = t2.translationX = nan;
    EXPECT_FALSE(t1 == t2);
}

TEST(CoordinateSystem, CopiesAreDeep)
{
    auto source = std::make_unique<CoordinateSystem>(32633);
    const CoordinateSystem copy = *source;
    source.reset();
    EXPECT_EQ(copy.definition.base().name, "WGS 84");
    EXPECT_EQ(copy, CoordinateSystem(32633));

    CoordinateSystemDefinition node = CoordinateSystem(32633).definition;
    node = node.base(); // from its own child
    EXPECT_EQ(node.name, "WGS 84");
    EXPECT_FALSE(node.base().isDefined());

    CoordinateSystemDefinition p = CoordinateSystem(32633).definition;
    p.setBase(p.base());
    EXPECT_EQ(p.base().name, "WGS 84");

    CoordinateSystem moved(CoordinateSystem(7405));
    EXPECT_EQ(moved.definition.horizontalPart().base().name, "OSGB36");
}

TEST(CoordinateSystem, SemiMinorAxis)
{
    CoordinateSystemEllipsoid wgs;
    wgs.semiMajorAxis = 6378137;
    wgs.inverseFlattening = 298.257223563;
    EXPECT_DOUBLE_EQ(wgs.semiMinorAxis(), 6378137 * (1 - 1 / 298.257223563));
    CoordinateSystemEllipsoid sphere;
    sphere.semiMajorAxis = 6371000;
    EXPECT_EQ(sphere.semiMinorAxis(), 6371000);
}

TEST(CoordinateSystem, UserSystems)
{
    auto& list = userCoordinateSystems();
    const size_t before = list.size();
    CoordinateSystem().registerUserSystem();
    EXPECT_EQ(list.size(), before);
    const CoordinateSystem s(4326);
    s.registerUserSystem();
    ASSERT_EQ(list.size(), before + 1);
    EXPECT_TRUE(list.back().registered);
    EXPECT_TRUE(list.back().isKnown());
    EXPECT_FALSE(s.registered);
    const auto all = CoordinateSystem::allKnownSystems();
    EXPECT_TRUE(all.back().registered);
    list.resize(before);
}
