#include "crs/coordinate_operation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

#include "base/io/io_test_support.h"
#include "base/parallelism.h"
#include "crs/catalogue.h"
#include "crs/coordinate_projections.h"
#include "crs/projection_cores.h"
#include "crs/wkt_test_support.h"

using namespace omb;
using Op = CoordinateOperation;

namespace {

matrix4x4<double> scaleMatrix(double s)
{
    matrix4x4<double> m = matrix4x4<double>::identity();
    m(0, 0) = m(1, 1) = m(2, 2) = s;
    return m;
}

matrix4x4<double> shiftMatrix(double x)
{
    matrix4x4<double> m = matrix4x4<double>::identity();
    m(0, 3) = x;
    return m;
}

const Op::AffineTransform& affineStep(const Op& op, size_t i)
{
    return dynamic_cast<const Op::AffineTransform&>(*op.steps().at(i).transform);
}

// A step that adds its value to x forward and subtracts it inverted.
struct AddX : Op::Transform {
    double value;
    explicit AddX(double v) : value(v) {}
    vector3<double>& transform(vector3<double>& out, const vector3<double>& in, const Op::Options& o) const override
    {
        out = in;
        out.x += o.direction == 1 ? -value : value;
        return out;
    }
};

std::string stripped(const CoordinateSystem& s)
{
    return test::withoutAuthorities(WktNode::parse(s.toWkt())).toString();
}

} // namespace

TEST(CoordinateOperation, ChainAndMatrixSteps)
{
    const Op empty;
    EXPECT_EQ(empty.transform({1, 2, 3}), (vector3<double>{1, 2, 3}));
    EXPECT_EQ(empty.transform({1, 2, 3}, true), (vector3<double>{1, 2, 3}));
    EXPECT_EQ(empty.linearization({5, 6, 7}, {}), matrix4x4<double>::identity());
    EXPECT_TRUE(empty.isAffine());

    Op op;
    op.appendMatrix(matrix4x4<double>::identity());
    EXPECT_TRUE(op.isEmpty());
    op.appendStep(std::make_shared<AddX>(1), false);
    op.appendMatrix(scaleMatrix(2));
    op.appendMatrix(scaleMatrix(0.5)); // exactly cancels: the matrix step goes
    EXPECT_EQ(op.steps().size(), 1u);
    op.appendMatrix(scaleMatrix(49));
    op.appendMatrix(scaleMatrix(1.0 / 49)); // not exactly the identity: one near-identity step stays
    ASSERT_EQ(op.steps().size(), 2u);
    EXPECT_NEAR(affineStep(op, 1).matrix(0, 0), 1, 1e-15);

    // After an inverted affine step with matrix A, appending N runs N·A⁻¹.
    Op inverted;
    inverted.appendStep(std::make_shared<Op::AffineTransform>(shiftMatrix(5)), true);
    inverted.appendMatrix(scaleMatrix(2));
    ASSERT_EQ(inverted.steps().size(), 1u);
    EXPECT_TRUE(inverted.steps()[0].inverse);
    EXPECT_EQ(inverted.transform({1, 0, 0}), (vector3<double>{-8, 0, 0}));
    Op front;
    front.appendStep(std::make_shared<AddX>(1), false);
    front.prependMatrix(scaleMatrix(2));
    front.prependMatrix(shiftMatrix(1));
    ASSERT_EQ(front.steps().size(), 2u);
    EXPECT_EQ(front.transform({1, 0, 0}), (vector3<double>{5, 0, 0}));

    // Direction 1 visits the steps backwards, each inverted; any other value is forward.
    Op chain;
    chain.appendStep(std::make_shared<AddX>(1), false);
    chain.appendMatrix(scaleMatrix(10));
    Op::Options o;
    vector3<double> out;
    EXPECT_EQ(chain.transform(out, {1, 0, 0}, o), (vector3<double>{20, 0, 0}));
    o.direction = 7;
    EXPECT_EQ(chain.transform(out, {1, 0, 0}, o), (vector3<double>{20, 0, 0}));
    o.direction = 1;
    EXPECT_EQ(chain.transform(out, {20, 0, 0}, o), (vector3<double>{1, 0, 0}));
    Op backwards;
    backwards.appendSteps(chain, true);
    EXPECT_EQ(backwards.transform({20, 0, 0}), (vector3<double>{1, 0, 0}));
    EXPECT_FALSE(chain.isAffine());
}

TEST(CoordinateOperation, GridStepsCancelAndReportMissingGrids)
{
    const CoordinateSystemDefinition geographic = CoordinateSystem(4326).definition;
    const CoordinateSystemDefinition height = CoordinateSystem(5773).definition;
    auto g = std::make_shared<Op::GridShift>(geographic, height, true);
    Op op;
    op.appendStep(g, false);
    op.appendStep(std::make_shared<Op::GridShift>(geographic, height, true), true);
    op.appendStep(g, false);
    op.simplify();
    EXPECT_EQ(op.steps().size(), 1u);
    EXPECT_FALSE(Op::GridShift(geographic, height, true).equals(Op::GridShift(geographic, height, false)));

    Op::Options o;
    vector3<double> out;
    try {
        op.transform(out, {1, 2, 3}, o);
        FAIL() << "no error";
    } catch (const vertical_datum_missing& e) {
        EXPECT_EQ(std::string(e.what()), "Vertical datum missing: WGS 84 to EGM96 height");
    }
    o.skipVerticalGrids = true;
    EXPECT_EQ(op.transform(out, {1, 2, 3}, o), (vector3<double>{1, 2, 3}));
    const Op::GridShift horizontal(geographic, geographic, false);
    o = {};
    o.skipGeodeticGrids = true;
    EXPECT_EQ(horizontal.transform(out, {1, 2, 3}, o), (vector3<double>{1, 2, 3}));
    o = {};
    EXPECT_THROW(horizontal.transform(out, {1, 2, 3}, o), vertical_datum_missing);
    EXPECT_EQ(op.gridShifts().size(), 1u);
}

TEST(CoordinateOperation, SurfacesAndGeocentricJacobian)
{
    const double pi = std::acos(-1.0);
    const Op::SurfaceTransform cylinder(1, 10, false), inside(1, 10, true), plane(0, 10, true);
    vector3<double> out;
    Op::Options o;
    cylinder.transform(out, {0, 10, 5}, o);
    EXPECT_NEAR(out.x, 5 * pi, 1e-12);
    EXPECT_NEAR(out.y, 5, 1e-12);
    EXPECT_NEAR(out.z, 0, 1e-12);
    inside.transform(out, {0, 10, 5}, o);
    EXPECT_NEAR(out.x, -5 * pi, 1e-12);
    EXPECT_EQ(plane.transform(out, {1, 2, 3}, o), (vector3<double>{1, 2, 3}));
    const Op::SurfaceTransform sphere(2, 10, true);
    vector3<double> back;
    sphere.transform(out, {3, 4, 5}, o);
    o.direction = 1;
    sphere.transform(back, out, o);
    EXPECT_NEAR(back.x, 3, 1e-12);
    EXPECT_NEAR(back.z, 5, 1e-12);

    // The geocentric Jacobian against finite differences, and at longitude 180.
    const Op::GeocentricTransform earth(6378137, 1 / 298.257223563);
    o.direction = 0;
    vector3<double> p{10, 45, 100};
    matrix3x3<double> j;
    earth.transformWithJacobian(j, p, o);
    vector3<double> p1, p2;
    earth.transform(p1, {10 + 1e-6, 45, 100}, o);
    earth.transform(p2, {10, 45, 100}, o);
    EXPECT_NEAR((p1.x - p2.x) / 1e-6, j(0, 0), 1e-3);
    vector3<double> edge;
    earth.transform(edge, {180, 10, 0}, o);
    o.direction = 1;
    earth.transformWithJacobian(j, edge, o);
    EXPECT_NEAR(std::fabs(edge.x), 180, 1e-9);
}

// Projections with the EPSG conventions of false origins and orientations.
TEST(CoordinateOperation, Projections)
{
    const double a = 6378137, f = 1 / 298.257222101;
    double x, y, c = 0, k = 0, lat, lon;
    const Op::TransverseMercatorProjection bng(a, f, 49, -2, 0.9996012717, 400000, -100000, false);
    bng.forward(49, -2, x, y, c, k);
    EXPECT_NEAR(x, 400000, 1e-6);
    EXPECT_NEAR(y, -100000, 1e-6);
    const Op::TransverseMercatorProjection south(a, f, 0, 15, 1, 0, 0, true);
    south.forward(0, 15, x, y, c, k);
    EXPECT_NEAR(x, 0, 1e-6);
    south.forward(-10, 14, x, y, c, k);
    EXPECT_GT(x, 0); // easting grows westwards
    EXPECT_GT(y, 0); // and northing southwards

    const Op::LambertConformalConicProjection lcc2(a, f, 46.5, 3.0, 44.0, 49.0, 700000.0, 6600000.0);
    lcc2.forward(46.5, 3, x, y, c, k);
    EXPECT_NEAR(x, 700000, 1e-6);
    EXPECT_NEAR(y, 6600000, 1e-6);
    // West orientated: the 1SP projection mirrored about the false easting.
    const Op::LambertConformalConicProjection east(a, f, 70.5, -24, 1.0, 1000.0, 2000.0, false);
    const Op::LambertConformalConicProjection west(a, f, 70.5, -24, 1.0, 1000.0, 2000.0, true);
    double xe, ye;
    east.forward(72, -20, xe, ye, c, k);
    west.forward(72, -20, x, y, c, k);
    EXPECT_NEAR(x, 2000 - xe, 1e-6);
    EXPECT_NEAR(y, ye, 1e-6);
    west.reverse(x, y, lat, lon, c, k);
    EXPECT_NEAR(lat, 72, 1e-9);
    EXPECT_NEAR(lon, -20, 1e-9);

    // Polar stereographic variant B: scale 1 on its standard parallel.
    const Op::PolarStereographicProjection psb(6378137, 1 / 298.257223563, -71, 0, 0, 0, false);
    psb.forward(-71, 30, x, y, c, k);
    EXPECT_NEAR(k, 1, 1e-12);
    // Variant C: the false origin lies on the standard parallel. EPSG's worked
    // example (Petrels 1972 / Terre Adelie Polar Stereographic).
    const Op::PolarStereographicProjection psc(6378388, 1 / 297.0, -67, 140, 300000, 200000, true);
    psc.forward(-(66 + 36 / 60.0 + 18.820 / 3600), 140 + 4 / 60.0 + 17.040 / 3600, x, y, c, k);
    EXPECT_NEAR(x, 303169.522, 1e-3);
    EXPECT_NEAR(y, 244055.721, 1e-3);

    const Op::EquidistantCylindrical wgs84(6378137, 1 / 298.257223563, 0, 0, 0, 0);
    EXPECT_THROW(wgs84.forward(1, 1, x, y, c, k), std::runtime_error);
    const Op::EquidistantCylindrical sphere(6371000, 0, 10, 0, 0, 0);
    sphere.forward(0, 11, x, y, c, k);
    EXPECT_NEAR(x, std::acos(-1.0) * 6371000 / 180, 1e-6);
    sphere.reverse(x, y, lat, lon, c, k);
    EXPECT_NEAR(lon, 11, 1e-12);

    const Op::LocalOrthographic ortho(a, f, 45, 7, 0, 1, 100, 200);
    ortho.forward(45, 7, x, y, c, k);
    EXPECT_NEAR(x, 100, 1e-6);
    EXPECT_NEAR(y, 200, 1e-6);
    ortho.reverse(101, 200, lat, lon, c, k);
    ortho.forward(lat, lon, x, y, c, k);
    EXPECT_NEAR(x, 101, 1e-6);
    EXPECT_GT(lon, 7);

    // Linearisation: analytic where the scale is known, else by finite differences.
    Op chain;
    chain.appendStep(std::make_shared<Op::TransverseMercatorProjection>(bng), false);
    const matrix4x4<double> l = chain.linearization({-1.5, 50, 0}, {});
    Op::Options o;
    vector3<double> p1, p2;
    chain.transform(p1, {-1.5 + 1e-6, 50, 0}, o);
    chain.transform(p2, {-1.5, 50, 0}, o);
    EXPECT_NEAR((p1.x - p2.x) / 1e-6, l(0, 0), 1e-2);
    Op orthoChain;
    orthoChain.appendStep(std::make_shared<Op::LocalOrthographic>(ortho), false);
    EXPECT_GT(orthoChain.linearization({7.001, 45, 0}, {})(0, 0), 70000);
}

TEST(CoordinateOperation, OwnProjectionCores)
{
    double x, y, g = 0, k = 0, lat, lon;
    // Pseudo-Mercator: no convergence, scale 1/cos(latitude), longitudes wrapped.
    const PseudoMercator mercator(6378137);
    mercator.Forward(0, 45, 10, x, y, g, k);
    EXPECT_EQ(g, 0);
    EXPECT_NEAR(k, std::sqrt(2.0), 1e-12);
    double x20;
    mercator.Forward(0, 45, 20, x20, y, g, k);
    mercator.Forward(170, 45, -170, x, y, g, k);
    EXPECT_NEAR(x, x20, 1e-6);
    mercator.Reverse(170, x, y, lat, lon, g, k);
    EXPECT_NEAR(lon, -170, 1e-9);
    EXPECT_NEAR(lat, 45, 1e-9);

    // Lambert azimuthal equal area: EPSG's worked example (ETRS89 / LAEA Europe).
    const LambertAzimuthalEqualArea laea(6378137, 298.257222101, 52);
    laea.Forward(10, 50, 5, x, y);
    EXPECT_NEAR(x, 3962799.45 - 4321000, 5e-3); // the example gives centimetres
    EXPECT_NEAR(y, 2999718.85 - 3210000, 5e-3);
    laea.Reverse(10, x, y, lat, lon);
    EXPECT_NEAR(lat, 50, 1e-8); // the latitude series is good to a few tenths of a millimetre
    EXPECT_NEAR(lon, 5, 1e-9);
    // The polar aspect: the pole is the origin.
    const LambertAzimuthalEqualArea polar(6378137, 1 / 298.257223563, -90);
    polar.Forward(0, -90, 30, x, y);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
    polar.Reverse(0, 0, 0, lat, lon);
    EXPECT_NEAR(lat, -90, 1e-9);
    polar.Forward(0, -70, 30, x, y);
    polar.Reverse(0, x, y, lat, lon);
    EXPECT_NEAR(lat, -70, 1e-7);
    EXPECT_NEAR(lon, 30, 1e-9);
    // Longitude differences wrap once.
    double xa, ya;
    laea.Forward(0, 50, 350, x, y);
    laea.Forward(0, 50, -10, xa, ya);
    EXPECT_NEAR(x, xa, 1e-6);
    laea.Forward(-170, 50, 170, x, y);
    laea.Forward(0, 50, -20, xa, ya);
    EXPECT_NEAR(x, xa, 1e-6);
    // The same core from a flattening or its inverse; bad parameters refused.
    LambertAzimuthalEqualArea(6378137, 1 / 298.257222101, 52).Forward(10, 50, 5, xa, ya);
    laea.Forward(10, 50, 5, x, y);
    EXPECT_NEAR(x, xa, 1e-6);
    const struct {
        double a, f, lat0;
        const char* message;
    } bad[] = {{6378137, 0, 90.5, "Standard latitude not in [-90d, 90d]"},
               {6378137, 1, 0, "Minor radius is not positive"},
               {0, 0, 0, "Major radius is not positive"}};
    for (const auto& b : bad) {
        try {
            LambertAzimuthalEqualArea(b.a, b.f, b.lat0);
            ADD_FAILURE() << b.message;
        } catch (const GeographicLib::GeographicErr& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
    EXPECT_THROW(PseudoMercator(-1), GeographicLib::GeographicErr);

    // The steps: false origins, and the pseudo-Mercator's spherical Jacobian.
    const Op::LambertAzimuthalEqualAreaProjection step(6378137, 1 / 298.257222101, 52, 10, 4321000, 3210000);
    step.forward(52, 10, x, y, g, k);
    EXPECT_NEAR(x, 4321000, 1e-6);
    EXPECT_NEAR(y, 3210000, 1e-6);
    const Op web(CoordinateSystem(4326), CoordinateSystem(3857));
    const matrix4x4<double> l = web.linearization({10, 0, 0}, {});
    EXPECT_NEAR(l(0, 0), 6378137 * std::acos(-1.0) / 180, 1e-6);
}

TEST(CoordinateOperation, Builder)
{
    EXPECT_TRUE(Op(CoordinateSystem(4326), CoordinateSystem(4326)).isEmpty());

    const Op toGeocentric(CoordinateSystem(4326), CoordinateSystem(4978));
    ASSERT_EQ(toGeocentric.steps().size(), 1u);
    EXPECT_NE(dynamic_cast<const Op::GeocentricTransform*>(toGeocentric.steps()[0].transform.get()), nullptr);

    // A foot unit: the chain starts with the foot matrix, then heights in feet.
    const CoordinateSystem feet(2227); // NAD83 / California zone 3 (ftUS)
    const Op fromFeet(feet, CoordinateSystem(4269));
    const double u = feet.definition.unit.factor;
    ASSERT_GE(fromFeet.steps().size(), 3u);
    EXPECT_DOUBLE_EQ(affineStep(fromFeet, 0).matrix(0, 0), u);
    EXPECT_DOUBLE_EQ(affineStep(fromFeet, 0).matrix(2, 2), 1);
    EXPECT_DOUBLE_EQ(affineStep(fromFeet, 2).matrix(2, 2), u);

    EXPECT_EQ(Op::unitFactor(CoordinateSystemUnit::fromCode(9122)), 1);
    EXPECT_NEAR(Op::unitFactor(CoordinateSystemUnit::fromCode(9105)), 0.9, 1e-12);

    EXPECT_THROW(Op(CoordinateSystem(), CoordinateSystem(4326)), std::runtime_error);
    EXPECT_THROW(Op(CoordinateSystem(5773), CoordinateSystem(4326)), std::runtime_error);

    // Datums without a shift to WGS 84 on either side cannot be joined.
    CoordinateSystem own = CoordinateSystem(4326);
    CoordinateSystemDefinition d = own.definition;
    d.setAuthority("");
    d.tableIndex = -1;
    d.name = "own";
    d.datum = CoordinateSystemDatum();
    d.datum.kind = DatumKind::Geodetic;
    d.datum.name = "own datum";
    d.datum.ellipsoid.setFromCode(7022);
    d.datum.primeMeridian.setFromCode(8901);
    CoordinateSystem ownSystem;
    ownSystem.setDefinition(d);
    ASSERT_FALSE(ownSystem.hasUsableTransformation());
    EXPECT_THROW(Op(ownSystem, CoordinateSystem(4326)), unsupported_datum_transform);

    // Methods without a projection here are refused rather than passed on unprojected.
    for (int32_t code : {2056, 27200, 5514, 2065, 28992}) {
        try {
            Op(CoordinateSystem(code), CoordinateSystem(4326));
            ADD_FAILURE() << code << " was built";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Unsupported projection method: ", 0), 0u) << e.what();
        }
    }
    CoordinateSystemDefinition spherical = CoordinateSystem(32633).definition;
    spherical.setAuthority("");
    spherical.tableIndex = -1;
    spherical.projection.method = 4;
    CoordinateSystem mercatorSpherical;
    mercatorSpherical.setDefinition(spherical);
    EXPECT_THROW(Op(mercatorSpherical, CoordinateSystem(4326)), std::runtime_error);

    // A compound system needs its geoid grid unless vertical grids are skipped.
    const Op compound(CoordinateSystem(4326), CoordinateSystem(7405)); // OSGB36 / BNG + ODN height
    Op::Options o;
    vector3<double> out;
    EXPECT_THROW(compound.transform(out, {-2, 53, 50}, o), vertical_datum_missing);
    o.skipVerticalGrids = true;
    compound.transform(out, {-2, 53, 50}, o);
    EXPECT_NEAR(out.x, 400000, 200);
    EXPECT_EQ(compound.gridShifts().size(), 1u);

    // Many points at once on the thread team give what one thread gives, and
    // a failing point's error reaches the caller.
    std::vector<vector3<double>> many(20000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = {-3 + 1e-4 * double(i), 52 + 5e-5 * double(i), double(i % 7)};
    std::vector<vector3<double>> one = many;
    const Op utm(CoordinateSystem(4326), CoordinateSystem(32630));
    utm.transformPoints(many.data(), many.size(), {});
    {
        ThreadParallelismScope alone(false);
        utm.transformPoints(one.data(), one.size(), {});
    }
    EXPECT_EQ(many, one);
    std::vector<vector3<double>> needGrid(10000, vector3<double>{-2, 53, 0});
    EXPECT_THROW(compound.transformPoints(needGrid.data(), needGrid.size(), {}), vertical_datum_missing);

    // Distances and scales.
    EXPECT_NEAR(CoordinateSystem(32633).distance({500000, 0, 0}, {500100, 0, 0}), 100 / 0.9996, 1e-6);
    const vector3<double> scales = CoordinateSystem(4326).axisScales({0, 0, 0});
    EXPECT_NEAR(scales.x, 111319.49, 0.01);
    EXPECT_NEAR(scales.z, 1, 1e-12);
    EXPECT_NEAR(CoordinateSystem(2227).axisScalesXY({6000000, 2000000}).y, 1200.0 / 3937, 1e-4);

    // The Helmert matrix: position vector rotations in arc-seconds, scale in ppm.
    DatumTransformation t;
    t.translationX = 1;
    t.rotationZ = 648000 / std::acos(-1.0) * 1e-6; // 1e-6 radians
    t.scaleDifference = 1;
    const matrix4x4<double> h = t.helmertMatrix();
    EXPECT_NEAR(h(1, 0), 1e-6 * (1 + 1e-6), 1e-18);
    EXPECT_NEAR(h(0, 1), -1e-6 * (1 + 1e-6), 1e-18);
    EXPECT_EQ(h(0, 3), 1);
    EXPECT_EQ(h(0, 0), 1 + 1e-6);
    EXPECT_THROW(ownSystem.transformationMatrix(), unsupported_datum_transform);
    EXPECT_EQ(CoordinateSystem(27700).transformationMatrix(), CoordinateSystem(27700).transformation.helmertMatrix());
}

// Pairs of catalogue systems of every kind (geographic 2D and 3D, geocentric,
// projected by every method built here, in several units, with datum shifts)
// agree with PROJ's cs2cs on the same definitions within a millimetre.
TEST(CoordinateOperation, AgreesWithCs2cs)
{
    OMB_REQUIRE_TOOL("cs2cs");
    const auto usable = [](const CoordinateSystem& s) {
        if (!s.hasUsableTransformation() || s.toWkt().empty()) return false;
        try {
            (void)Op(s, CoordinateSystem(4326)).transform({0, 0, 0}, true);
        } catch (const std::exception&) {
            return false;
        }
        // PROJ knows neither of these methods.
        const int32_t m = s.definition.projection.method;
        return m != 23 && m != 25;
    };
    std::vector<CoordinateSystem> systems;
    std::map<std::pair<int32_t, int32_t>, int> seen; // by kind and method
    for (int32_t row = 0; row < catalogue::crsTableSize; ++row) {
        CoordinateSystem s;
        // Geographic 3D and geocentric systems other than WGS 84's have no
        // WKT1 form that PROJ transforms (heights in degrees, no datum shift).
        if (!s.setFromTableRow(row) || s.isCompound() || s.definition.kind == CoordinateSystemKind::Vertical ||
            s.definition.kind == CoordinateSystemKind::Local || s.isGeographic3D() || s.isGeocentric())
            continue;
        if (!usable(s) || seen[{s.definition.kind, s.definition.projection.method}]++ % 60 != 0) continue;
        systems.push_back(s);
    }
    ASSERT_GT(systems.size(), 60u);
    std::set<int32_t> methods;
    for (const CoordinateSystem& s : systems) methods.insert(s.definition.projection.method);
    std::printf("projection methods met:");
    for (int32_t m : methods) std::printf(" %d", m);
    std::printf("\n");
    // Every projection built here but the spherical, the local one and the two that PROJ lacks.
    EXPECT_GE(methods.size(), 14u);

    const CoordinateSystem wgs84(4326), wgs84g3(4979), geocentric(4978);
    struct Pair {
        const CoordinateSystem* source;
        const CoordinateSystem* target;
        std::vector<vector3<double>> points;
    };
    std::vector<Pair> pairs;
    const auto anchorOf = [&](const CoordinateSystem& s) {
        const CoordinateSystemDefinition& d = s.definition;
        if (!d.isProjected()) return vector3<double>{10.3, 45.2, 0};
        const double deg = d.base().unit.factor * 180 / std::acos(-1.0);
        const double lon = d.projection.parameters[1] * deg + d.base().datum.primeMeridian.longitude;
        const double lat = std::max(-80.0, std::min(80.0, d.projection.parameters[0] * deg));
        return vector3<double>{lon, lat, 0};
    };
    const auto is3d = [](const CoordinateSystem& s) {
        return s.definition.kind == CoordinateSystemKind::Geographic3D || s.isGeocentric();
    };
    // PROJ takes no height from a 2D system: its points are at height 0.
    const auto flatFor = [&](const CoordinateSystem& s, vector3<double> p) {
        if (!is3d(s)) p.z = 0;
        return p;
    };
    for (size_t i = 0; i < systems.size(); ++i) {
        const CoordinateSystem& s = systems[i];
        const vector3<double> anchor = anchorOf(s);
        std::vector<vector3<double>> points;
        const Op fromWgs84(wgs84, s);
        for (const vector3<double>& d : {vector3<double>{0.1, 0.2, 0}, {-0.4, 0.3, 120}, {0.6, -0.5, -30}})
            points.push_back(flatFor(s, fromWgs84.transform(anchor + d)));
        for (const CoordinateSystem* t : {&wgs84, &wgs84g3, &geocentric}) {
            pairs.push_back({&s, t, points});
            pairs.push_back({t, &s, {}});
            const Op toT(s, *t);
            for (const vector3<double>& p : points) pairs.back().points.push_back(flatFor(*t, toT.transform(p)));
        }
        // A neighbour of another datum sharing the same area.
        const CoordinateSystem& n = systems[(i + 1) % systems.size()];
        if (anchorOf(n).x - anchor.x < 5 && anchor.x - anchorOf(n).x < 5 && !n.definition.isProjected())
            pairs.push_back({&s, &n, points});
    }

    // The systems as cs2cs is given them: our WKT1 without identifiers, so
    // that PROJ uses our datum shift; WGS 84 3D (latitude first) and geocentric
    // by their codes.
    const auto forCs2cs = [&](const CoordinateSystem& s) {
        return &s == &wgs84g3 ? "EPSG:4979" : &s == &geocentric ? "EPSG:4978" : stripped(s);
    };
    const auto swapFor = [&](const CoordinateSystem& s, vector3<double> p) {
        if (&s == &wgs84g3) std::swap(p.x, p.y);
        return p;
    };
    std::ostringstream input;
    for (const Pair& p : pairs) {
        input << forCs2cs(*p.source) << '\t' << forCs2cs(*p.target) << '\t';
        for (size_t k = 0; k < p.points.size(); ++k) {
            const vector3<double> q = swapFor(*p.source, p.points[k]);
            input << (k ? ";" : "") << std::setprecision(17) << q.x << ' ' << q.y << ' ' << q.z;
        }
        input << '\n';
    }
    test::ScratchDir dir;
    test::writeBytes(dir.file("pairs.txt"), input.str());
    std::string text;
    ASSERT_EQ(test::run(std::string(OMB_PYTHON3) + " " + OMB_SOURCE_DIR + "/crs/tools/proj_oracle.py cs2cs " +
                            dir.file("pairs.txt"),
                        &text),
              0)
        << text;
    const Op toGeographic(geocentric, wgs84g3);
    std::istringstream lines(text);
    int compared = 0;
    std::vector<std::string> failures;
    // PROJ inverts a Helmert shift by negating its parameters, which is exact
    // to the first order of the rotations only: allow their second order.
    const auto rotationTerm = [](const CoordinateSystem& s) {
        const DatumTransformation& t = s.transformation;
        const double r = std::hypot(t.rotationX, t.rotationY, t.rotationZ) * std::acos(-1.0) / 648000;
        return s.hasTransformation ? 2 * r * r * 6.4e6 : 0.0;
    };
    for (const Pair& p : pairs) {
        const double tolerance = 1e-3 + std::max(rotationTerm(*p.source), rotationTerm(*p.target));
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        const std::string what = p.source->definition.displayName() + " to " + p.target->definition.displayName();
        if (line.empty()) {
            failures.push_back(what + ": cs2cs failed");
            continue;
        }
        std::istringstream values(line);
        const Op op(*p.source, *p.target);
        const bool angular = p.target->definition.kind == CoordinateSystemKind::Geographic ||
                             p.target->definition.kind == CoordinateSystemKind::Geographic3D;
        // In metres: degrees on the ground, the target's own unit otherwise.
        const double metresPerUnit = angular ? 111000 * p.target->definition.unit.factor * 180 / std::acos(-1.0)
                                             : p.target->definition.unit.factor;
        for (const vector3<double>& in : p.points) {
            vector3<double> expected;
            char sep;
            values >> expected.x >> expected.y >> expected.z;
            if (values.peek() == ';') values >> sep;
            expected = swapFor(*p.target, expected);
            const vector3<double> got = op.transform(in);
            double dx = std::fabs(got.x - expected.x) * metresPerUnit, dy = std::fabs(got.y - expected.y) * metresPerUnit;
            const double dz = is3d(*p.source) && is3d(*p.target) ? std::fabs(got.z - expected.z) : 0;
            if (p.target->isGeocentric() && !is3d(*p.source)) {
                // A 2D system has no ellipsoidal height to carry through a
                // datum shift, and PROJ keeps the height above the target's
                // ellipsoid instead: compare the places on the ground.
                const vector3<double> g = toGeographic.transform(got), e = toGeographic.transform(expected);
                dx = std::fabs(g.x - e.x) * 111000;
                dy = std::fabs(g.y - e.y) * 111000;
            }
            ++compared;
            if (!(dx < tolerance && dy < tolerance && dz < tolerance)) {
                std::ostringstream m;
                m << std::setprecision(12) << what << ": (" << in.x << ", " << in.y << ", " << in.z << ") gives ("
                  << got.x << ", " << got.y << ", " << got.z << "), cs2cs (" << expected.x << ", " << expected.y
                  << ", " << expected.z << ")";
                failures.push_back(m.str());
            }
            // And back.
            const vector3<double> back = op.transform(got, true);
            if (!(std::fabs(back.x - in.x) < 1e-6 * (1 + std::fabs(in.x)) &&
                  std::fabs(back.y - in.y) < 1e-6 * (1 + std::fabs(in.y))))
                failures.push_back(what + ": the inverse does not return");
        }
    }
    std::printf("%zu system pairs, %d points compared with cs2cs\n", pairs.size(), compared);
    EXPECT_GT(pairs.size(), 300u);
    std::string first;
    for (size_t i = 0; i < failures.size() && i < 10; ++i) first += failures[i] + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures:\n" << first;
}

// UTM and UPS coordinates of GeographicLib's GeoConvert agree with the
// operation to the catalogue's UTM and UPS systems.
TEST(CoordinateOperation, AgreesWithGeoConvert)
{
    OMB_REQUIRE_TOOL("GeoConvert");
    const struct {
        double lat, lon;
        int32_t code;
    } cases[] = {{52.1, 4.3, 32631}, {-33.9, 151.2, 32756}, {0.5, -78.5, 32617}, {85, 40, 5041}, {-85, -120, 5042}};
    for (const auto& c : cases) {
        std::string text;
        std::ostringstream cmd;
        cmd << std::setprecision(12) << "echo '" << c.lat << " " << c.lon << "' | GeoConvert -u -p 6";
        ASSERT_EQ(test::run(cmd.str(), &text), 0) << text;
        std::istringstream fields(text);
        std::string zone;
        double easting, northing;
        fields >> zone >> easting >> northing;
        const vector3<double> p = Op(CoordinateSystem(4326), CoordinateSystem(c.code)).transform({c.lon, c.lat, 0});
        EXPECT_NEAR(p.x, easting, 1e-5) << c.code << " " << text;
        EXPECT_NEAR(p.y, northing, 1e-5) << c.code << " " << text;
    }
}
