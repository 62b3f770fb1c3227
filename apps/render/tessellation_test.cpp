// Polygon tessellation against shapely's areas.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "apps/render/tessellation.h"
#include "apps/render/testing/oracle.h"

namespace omb {
namespace {

double triangleArea(const std::vector<vector2<double>>& t, size_t i)
{
    const auto &a = t[i], &b = t[i + 1], &c = t[i + 2];
    return std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
}

TEST(render, TessellationCoversThePolygon)
{
    const struct {
        const char* name;
        std::vector<vector2<double>> polygon;
        size_t minimumTriangles;
    } cases[] = {
        {"convex quadrilateral", {{0, 0}, {4, 0}, {5, 3}, {0, 2}}, 2},
        {"concave", {{0, 0}, {6, 0}, {6, 5}, {3, 2}, {0, 5}}, 3},
        {"figure eight", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}, 2},
        // Twice around: the inner square is covered twice, so it stays empty.
        {"spiral", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}}, 4},
    };
    for (const auto& c : cases) {
        std::vector<vector2<double>> triangles;
        tessellatePolygon(c.polygon, triangles);
        ASSERT_EQ(triangles.size() % 3, 0u) << c.name;
        EXPECT_GE(triangles.size() / 3, c.minimumTriangles) << c.name;
        double sum = 0;
        for (size_t i = 0; i < triangles.size(); i += 3) sum += triangleArea(triangles, i);
        std::ostringstream in;
        in << "{\"polygon\": [";
        for (size_t i = 0; i < c.polygon.size(); ++i) in << (i ? ", " : "") << "[" << c.polygon[i].x << ", " << c.polygon[i].y << "]";
        in << "]}";
        std::vector<double> area;
        OMB_RUN_RENDER_ORACLE("area", in.str(), area);
        ASSERT_EQ(area.size(), 1u);
        EXPECT_NEAR(sum, area[0], 1e-9) << c.name;
    }
    // The figure eight: both lobes, with the crossing made by the tessellator.
    TessellationContext context;
    tessellateInPlace(context, {{0, 0}, {4, 4}, {4, 0}, {0, 4}});
    EXPECT_EQ(context.vertices.size(), 5u);
    EXPECT_EQ(context.vertices[4].x, 2);
    EXPECT_EQ(context.vertices[4].y, 2);
    bool left = false, right = false;
    for (size_t i = 0; i < context.triangles.size(); ++i) {
        left = left || context.vertices[context.triangles[i]].x < 2;
        right = right || context.vertices[context.triangles[i]].x > 2;
    }
    EXPECT_TRUE(left && right);
}

TEST(render, TessellationOfDegeneratePolygons)
{
    std::vector<vector2<double>> triangles;
    for (const auto& polygon : std::vector<std::vector<vector2<double>>>{{}, {{1, 1}}, {{0, 0}, {1, 1}}}) {
        tessellatePolygon(polygon, triangles);
        EXPECT_TRUE(triangles.empty());
    }
}

} // namespace
} // namespace omb
