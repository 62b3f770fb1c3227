#include "delighting/toolkit/sphere_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace omb {
namespace {

// The distance to the plane x = wall (negative beyond it), or a given function.
struct Functor : missionplanner::DistanceFunctor {
    std::function<double(const vector3<int>&)> f;
    mutable std::vector<vector3<int>> queried;
    double distance(const vector3<int>& p) const override
    {
        queried.push_back(p);
        return f(p);
    }
};

TEST(SphereTrace, BlockedSegments)
{
    Functor wall;
    wall.f = [](const vector3<int>& p) { return 10.0 - p.x; };
    Functor open;
    open.f = [](const vector3<int>&) { return 3.0; };
    Functor inside;
    inside.f = [](const vector3<int>&) { return -1.0; };
    struct Case {
        const char* name;
        vector3<int> a, b;
        const Functor* f;
        bool blocked;
    };
    const Case cases[] = {
        {"same point, whatever the value", {1, 1, 1}, {1, 1, 1}, &inside, false},
        {"starting inside, a unit away", {0, 0, 0}, {1, 0, 0}, &inside, true},
        {"free all along", {0, 0, 0}, {20, 5, 0}, &open, false},
        {"wall before the end", {0, 0, 0}, {20, 0, 0}, &wall, true},
        {"surface reached at the end point", {0, 0, 0}, {10, 0, 0}, &wall, false},
        {"wall short of the segment", {0, 0, 0}, {9, 0, 0}, &wall, false},
    };
    for (const auto& c : cases) EXPECT_EQ(sphereTraceBlocked(c.a, c.b, *c.f), c.blocked) << c.name;
    EXPECT_DOUBLE_EQ(pointDistance({0, 0, 0}, {3, 4, 12}), 13.0);
}

TEST(SphereTrace, MarchDistances)
{
    Functor wall;
    wall.f = [](const vector3<int>& p) { return 10.0 - p.x; };
    EXPECT_NEAR(sphereTraceDistance({0, 0, 0}, {1, 0, 0}, 100.0, 0.5, wall), 10.0, 1e-9);
    EXPECT_EQ(sphereTraceDistance({0, 0, 0}, {1, 0, 0}, 4.0, 0.5, wall), 4.0) << "the maximum first";
    EXPECT_EQ(sphereTraceDistance({11, 0, 0}, {12, 0, 0}, 4.0, 0.5, wall), 0.0) << "at the threshold already";
    // Coordinates truncate toward zero.
    wall.queried.clear();
    sphereTraceDistance({-0.5, 2.9, 3.0}, {5, 2.9, 3.0}, 100.0, 1e9, wall);
    ASSERT_FALSE(wall.queried.empty());
    EXPECT_EQ(wall.queried.front(), (vector3<int>{0, 2, 3}));
    // Origin on the target: no direction to march in, no endless loop.
    Functor open;
    open.f = [](const vector3<int>&) { return 3.0; };
    EXPECT_EQ(sphereTraceDistance({1, 1, 1}, {1, 1, 1}, 10.0, 0.5, open), 0.0);
}

} // namespace
} // namespace omb
