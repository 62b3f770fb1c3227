#include <gtest/gtest.h>

#include "crs/coordinate_system.h"

using namespace omb;

namespace {

CoordinateSystem fromText(const std::string& text)
{
    CoordinateSystem s;
    EXPECT_TRUE(s.init(text)) << text;
    return s;
}

CoordinateSystem fittedOver(int baseCode)
{
    CoordinateSystemDefinition d;
    d.kind = CoordinateSystemKind::Local;
    d.name = "Fitted";
    d.projection.method = 1;
    d.projection.parameters[10] = d.projection.parameters[14] = 1;
    d.setBase(CoordinateSystem(baseCode).definition);
    d.unit = d.base().unit;
    CoordinateSystem s;
    s.setDefinition(d);
    return s;
}

} // namespace

TEST(Queries, Kinds)
{
    const CoordinateSystem wgs(4326), wgs3d(4979), utm(32633), krovak(5513);
    const CoordinateSystem egm = fromText("EPSG:4326+5773");
    EXPECT_TRUE(wgs.isGeographic());
    EXPECT_TRUE(egm.isGeographic());
    EXPECT_FALSE(wgs3d.isGeographic());
    EXPECT_TRUE(wgs3d.isGeographic3D());

    CoordinateSystem nested;
    nested.definition.kind = CoordinateSystemKind::Compound;
    nested.definition.setHorizontal(egm.definition);
    EXPECT_FALSE(nested.isGeographic());

    EXPECT_TRUE(utm.isProjected());
    EXPECT_TRUE(fromText("EPSG:32633+5773").isProjected());
    EXPECT_TRUE(fittedOver(32633).isProjected());
    EXPECT_FALSE(localCoordinateSystem().isProjected());
    EXPECT_TRUE(localCoordinateSystem().hasLocalDatum());

    EXPECT_TRUE(krovak.isSouthWestOrientated());
    EXPECT_FALSE(CoordinateSystem(5514).isSouthWestOrientated()); // Krovak East North
    EXPECT_TRUE(fromText("EPSG:5513+5705").isSouthWestOrientated());
    EXPECT_FALSE(fittedOver(5513).isSouthWestOrientated());
    EXPECT_EQ(fittedOver(5513).horizontalProjectionMethod(), 0);
    EXPECT_EQ(fittedOver(5513).geodeticDatum().code, 6156);

    EXPECT_TRUE(CoordinateSystem(7405).isOsgb36NationalGridOdnHeight());
    EXPECT_TRUE(CoordinateSystem(7415).isAmersfoortRdNewNapHeight());
    EXPECT_TRUE(utm.isKnown());
    EXPECT_FALSE(fittedOver(32633).isKnown());
    EXPECT_TRUE(CoordinateSystem(4978).definition.isHorizontal());
    EXPECT_FALSE(CoordinateSystem(5773).definition.isHorizontal());
}

TEST(Queries, Datums)
{
    const CoordinateSystem wgs(4326), utm(32633), etrs(25832), mars(104905), marsSphere(104971);
    EXPECT_TRUE(wgs.sameDatumAs(utm));
    EXPECT_TRUE(wgs.sameDatumAs(etrs));
    EXPECT_TRUE(utm.geodeticDatum().isWgs84());
    CoordinateSystemDatum parsed = wgs.geodeticDatum();
    parsed.tableIndex = -1;
    EXPECT_FALSE(parsed.isWgs84());
    EXPECT_TRUE(mars.geodeticDatum().sameAs(marsSphere.geodeticDatum()));

    // A datum without any catalogue transformation.
    CoordinateSystemDefinition lonely = wgs.definition;
    lonely.setAuthority("");
    lonely.tableIndex = -1;
    lonely.datum.name = "Datum of nowhere";
    lonely.datum.setAuthority("");
    lonely.datum.tableIndex = -1;
    CoordinateSystem s;
    s.setDefinition(lonely);
    EXPECT_FALSE(s.hasTransformation);
    EXPECT_FALSE(wgs.sameDatumAs(s));
    EXPECT_FALSE(s.hasUsableTransformation());
}
