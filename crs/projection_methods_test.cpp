#include "crs/projection_methods.h"

#include <gtest/gtest.h>

#include "crs/coordinate_system.h"

using namespace omb;

TEST(ProjectionMethods, MethodTable)
{
    EXPECT_EQ(projectionMethodOfCode(9807), 13);
    EXPECT_EQ(projectionMethodOfCode(1130), 27);
    EXPECT_EQ(projectionMethodOfCode(9836), 0);
    EXPECT_EQ(epsgMethodCodeOf(2), 9837);
    EXPECT_EQ(epsgMethodCodeOf(28), 0);
    EXPECT_EQ(epsgMethodCodeOf(0), 0);
    for (int m = 1; m <= 27; ++m) {
        const int32_t code = epsgMethodCodeOf(m);
        EXPECT_EQ(projectionMethodOfCode(code), m);
        EXPECT_FALSE(epsgMethodName(code).empty()) << code;
        EXPECT_EQ(epsgMethodCodeOfName(epsgMethodName(code)), code);
    }
    EXPECT_EQ(epsgMethodName(9807), "Transverse Mercator");
    EXPECT_EQ(epsgMethodCodeOfName("transverse mercator"), 9807);
    EXPECT_EQ(epsgMethodCodeOfName("Transverse"), 0);
    EXPECT_EQ(epsgParameterName(8805), "Scale factor at natural origin");
    EXPECT_EQ(epsgParameterCodeOfName("FALSE EASTING"), 8806);
    EXPECT_EQ(epsgParameterName(1), "");
}

TEST(ProjectionMethods, ParameterListsAndSlots)
{
    const std::pair<int32_t, std::vector<int>> cases[] = {
        {9822, {8823, 8824, 8821, 8822, 8826, 8827}},
        {9837, {8834, 8835, 8836}},
        {9807, {8801, 8802, 8805, 8806, 8807}},
        {9603, {}},
    };
    for (const auto& [method, expected] : cases) {
        std::vector<int> codes{42};
        epsgMethodParameters(method, codes);
        std::vector<int> want{42};
        want.insert(want.end(), expected.begin(), expected.end());
        EXPECT_EQ(codes, want) << method;
    }

    CoordinateSystemProjection p;
    p.method = 8;
    projectionParameterSlot(p, 8823) = 45;
    EXPECT_EQ(projectionParameterValue(p, 8818), 45);
    projectionParameterSlot(p, 8813) = 30;
    EXPECT_EQ(projectionParameterValue(p, 1036), 30);
    EXPECT_EQ(p.parameters[8], 30);
    const CoordinateSystemProjection before = p;
    projectionParameterSlot(p, 8605) = 99; // no slot: discarded
    EXPECT_EQ(projectionParameterValue(p, 8605), 0);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(p.parameters[k], before.parameters[k]);
    projectionParameterSlot(p, 8641) = 7;
    EXPECT_EQ(p.parameters[15], 7);
}

TEST(ProjectionMethods, NearlyEqual)
{
    EXPECT_TRUE(nearlyEqual(1.0, 1.00000005, 1e-7));
    EXPECT_FALSE(nearlyEqual(1.0, 1.0000002, 1e-7));
    EXPECT_TRUE(nearlyEqual(0.5, 0.5, 0));
    EXPECT_FALSE(nearlyEqual(0.5, 0.5000001, 0));

    CoordinateSystemProjection a, b;
    a.method = b.method = 13;
    a.parameters[3] = 0.9996;
    b.parameters[3] = 0.99960001;
    b.parameters[9] = 5; // not a parameter of the method
    EXPECT_TRUE(a.parametersEqual(b, 1e-7));
    EXPECT_FALSE(a.parametersEqual(b, 0));
}
