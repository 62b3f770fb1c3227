#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/geom/oriented_box.h"
#include "document/mesh/mesh.h"
#include "document/mesh/mesh_crop_shapes.h"
#include "document/mesh/testing/mesh_fixtures.h"

using namespace omb;
using omb::testing::makeQuadStrip;

namespace {

const OrientedBox kUnitBox{matrix3x3<double>::identity(), {0.5, 0.5, 0.5}, {1, 1, 1}};

std::shared_ptr<Mesh> triangle(const vector3<float>& a, const vector3<float>& b, const vector3<float>& c)
{
    auto m = std::make_shared<Mesh>();
    m->vertices = {{a.x, a.y, a.z, 1}, {b.x, b.y, b.z, 1}, {c.x, c.y, c.z, 1}};
    m->faces = {{{0, 1, 2}}};
    return m;
}

// A flat grid of n x n quads over [0, n]^2 at z = 0.5, with UV and colours.
std::shared_ptr<Mesh> grid(int n)
{
    auto m = std::make_shared<Mesh>();
    std::vector<vector3<uint8_t>> rgb;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            m->vertices.push_back({float(x), float(y), 0.5f, 1});
            m->texCoords.push_back({float(x) / n, float(y) / n});
            rgb.push_back({uint8_t(x * 10), uint8_t(y * 10), 0});
        }
    m->setColorsRGB8(rgb);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const uint32_t i = uint32_t(y * (n + 1) + x), r = uint32_t(n + 1);
            m->faces.push_back({{i, i + 1, i + r}});
            m->faces.push_back({{i + 1, i + r + 1, i + r}});
            m->texFaces.push_back({{i, i + 1, i + r}, 0});
            m->texFaces.push_back({{i + 1, i + r + 1, i + r}, 0});
        }
    return m;
}

double area(const Mesh& m)
{
    double a = 0;
    for (const MeshFace& f : m.faces) {
        const vector3<double> p0{m.vertices[f[0]].x, m.vertices[f[0]].y, m.vertices[f[0]].z};
        const vector3<double> p1{m.vertices[f[1]].x, m.vertices[f[1]].y, m.vertices[f[1]].z};
        const vector3<double> p2{m.vertices[f[2]].x, m.vertices[f[2]].y, m.vertices[f[2]].z};
        a += (p1 - p0).cross(p2 - p0).norm() / 2;
    }
    return a;
}

// Maps model x, y to the map plane by a scale of 2 (the projection of the
// region's coordinate system); setMatrix installs a target matrix applied
// after it, as the crop's scaling of the projected units.
struct ScaleTransformer {
    double scale = 2;
    matrix4x4<double> matrix = matrix4x4<double>::identity();
    vector3<double> transform(const vector3<double>& p) const
    {
        return {matrix(0, 0) * p.x * scale, matrix(1, 1) * p.y * scale, p.z};
    }
    bbox3<double> transformBox(const bbox3<double>& b) const
    {
        bbox3<double> r;
        if (b.isEmpty()) return r;
        r.extend(transform(b.min));
        r.extend(transform(b.max));
        return r;
    }
    matrix4x4<double> linearization(const vector3<double>&) const
    {
        matrix4x4<double> j = matrix4x4<double>::identity();
        j(0, 0) = j(1, 1) = scale;
        return j;
    }
    void setMatrix(const matrix4x4<double>& m) { matrix = m; }
};

struct SquareRegion {
    std::vector<std::vector<vector2<double>>> outerPolygons;
    std::vector<std::vector<vector2<double>>> holes;
    int verdict = 2;
    int classifyBox(const bbox3<double>&) const { return verdict; }
};

std::vector<vector2<double>> square(double x0, double y0, double x1, double y1, bool ccw = true)
{
    if (ccw) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

} // namespace

TEST(MeshCrop, MeshInsideTheBoxIsUnchanged)
{
    auto m = triangle({0.1f, 0.1f, 0.5f}, {0.9f, 0.1f, 0.5f}, {0.1f, 0.9f, 0.5f});
    const auto before = m->clone();
    m->cropToRegion(kUnitBox, 0, false);
    EXPECT_EQ(m->vertices, before->vertices);
    EXPECT_EQ(m->faces, before->faces);
}

TEST(MeshCrop, TriangleCutIntoQuadrilateral)
{
    auto m = triangle({0.5f, 0.2f, 0.5f}, {1.5f, 0.5f, 0.5f}, {0.5f, 0.8f, 0.5f});
    m->cropToRegion(kUnitBox, 0, false);
    ASSERT_EQ(m->faces.size(), 2u);
    ASSERT_EQ(m->vertices.size(), 4u);
    int onFace = 0;
    for (const MeshVertex& v : m->vertices)
        if (std::fabs(v.x - 1.0f) < 1e-6f) {
            ++onFace;
            EXPECT_EQ(v.confidence, 0.0f);
        }
    EXPECT_EQ(onFace, 2);
    EXPECT_NEAR(area(*m), 0.3 - 0.5 * 0.5 * 0.3, 1e-6);
}

TEST(MeshCrop, TriangleWithinTheBandIsRemoved)
{
    auto m = triangle({0.98f, 0.2f, 0.5f}, {1.01f, 0.5f, 0.5f}, {0.99f, 0.8f, 0.5f});
    m->cropToRegion(kUnitBox, 0.05, false);
    EXPECT_TRUE(m->faces.empty());
    EXPECT_TRUE(m->vertices.empty());
}

TEST(MeshCrop, InvertedRemovesTheInsideAndSplitsTheBoundary)
{
    auto m = grid(4);
    const double before = area(*m);
    const OrientedBox box{matrix3x3<double>::identity(), {1.25, 2, 0.5}, {2.5, 10, 1}};
    m->cropToRegion(box, 0, true);
    EXPECT_NEAR(area(*m), before - 2.5 * 4, 1e-5);
    for (const MeshVertex& v : m->vertices) EXPECT_GE(v.x, 2.5f - 1e-6f);
    EXPECT_TRUE(m->hasUV());
    EXPECT_TRUE(m->hasVertexColors());
    // The new vertices on x = 2.5 carry interpolated texture coordinates and colours.
    for (size_t i = 0; i < m->vertices.size(); ++i)
        if (m->vertices[i].x == 2.5f) {
            EXPECT_EQ(m->colors().bytes[3 * i], 25);
        }
    for (const MeshTexFace& t : m->texFaces)
        for (int k = 0; k < 3; ++k) EXPECT_GE(m->texCoords[t[k]].x, 0.625f - 1e-6f);
}

TEST(MeshCrop, SharedEdgeSharesTheNewVertexUnlessOnASeam)
{
    auto m = makeQuadStrip(); // a seam along x = 1
    // Cut along y = 0.5: every face crosses; the faces of one quad share the
    // new vertex on their diagonal and on x = 1 each quad has its own.
    m->cutByPlane({0, 1, 0}, 0.5, 0);
    std::set<float> positions;
    size_t cutVertices = 0;
    for (const MeshVertex& v : m->vertices)
        if (v.y == 0.5f) {
            ++cutVertices;
            positions.insert(v.x);
        }
    EXPECT_EQ(positions, (std::set<float>{0, 0.5f, 1, 1.5f, 2}));
    EXPECT_EQ(cutVertices, 6u);
    EXPECT_EQ(m->faceCameras().size(), m->faces.size());
    EXPECT_NEAR(area(*m), 1.0, 1e-6);
}

TEST(MeshCrop, RegionOfOnePolygonWithAHole)
{
    auto m = grid(6);
    SquareRegion region;
    // Map units are model units x 2. Corners off the grid lines and off the
    // diagonals through the reference point, which would only touch.
    region.outerPolygons = {square(2.5, 2.3, 9.5, 9.7)};
    region.holes = {square(4.5, 4.7, 7.5, 7.3)};
    m->cropToShapes(region, ScaleTransformer{}, 0);
    // Model [1.25, 4.75] x [1.15, 4.85] less [2.25, 3.75] x [2.35, 3.65]; each
    // triangle edge is cut once, so a ring corner inside a triangle is cut
    // off by a chord and a little area goes.
    const double exact = 3.5 * 3.7 - 1.5 * 1.3;
    EXPECT_LT(area(*m), exact + 1e-5);
    EXPECT_GT(area(*m), exact - 0.25);
    for (const MeshVertex& v : m->vertices) {
        EXPECT_GE(v.x, 1.25 - 1e-5);
        EXPECT_LE(v.x, 4.75 + 1e-5);
        EXPECT_FALSE(v.x > 2.25 + 1e-5 && v.x < 3.75 - 1e-5 && v.y > 2.35 + 1e-5 && v.y < 3.65 - 1e-5);
    }
}

TEST(MeshCrop, RegionVerdictsInsideAndOutside)
{
    SquareRegion inside;
    inside.verdict = 0;
    auto m = grid(2);
    const size_t faces = m->faces.size();
    m->cropToShapes(inside, ScaleTransformer{}, 0);
    EXPECT_EQ(m->faces.size(), faces);

    SquareRegion outside;
    outside.verdict = 1;
    m->faceCameras().assign(faces, 5);
    m->cropToShapes(outside, ScaleTransformer{}, 0);
    EXPECT_TRUE(m->vertices.empty());
    EXPECT_TRUE(m->faces.empty());
    EXPECT_EQ(m->faceCameras().size(), faces); // kept, counts as absent
    EXPECT_FALSE(m->hasFaceCameras());
}

TEST(MeshCrop, OppositeOverlappingPolygonsCancel)
{
    auto m = grid(6);
    SquareRegion region;
    region.outerPolygons = {square(-2, -2, 8, 14, true), square(4, -2, 14, 14, false)};
    m->cropToShapes(region, ScaleTransformer{}, 0);
    // Model x in [0, 2] and [4, 6] stay, the overlap [2, 4] goes.
    EXPECT_NEAR(area(*m), 6 * 2 + 6 * 2, 1e-5);
}

TEST(MeshCrop, PolygonBandByThreshold)
{
    SquareRegion region;
    region.outerPolygons = {square(2, 2, 10, 10)};
    // Scaled units are 4 model units here (map x 2, scaled by the Jacobian's
    // 2 again): model x = 0.875 lies 0.5 scaled units left of the edge at x = 1.
    auto near = [] { return triangle({0.875f, 2, 0.5f}, {3, 2, 0.5f}, {3, 3, 0.5f}); };
    auto a = near();
    a->cropToShapes(region, ScaleTransformer{}, 1.0); // band: the face stays whole
    EXPECT_EQ(a->vertices.size(), 3u);
    EXPECT_EQ(a->vertices[0].x, 0.875f);
    auto b = near();
    b->cropToShapes(region, ScaleTransformer{}, 0.5); // removed side: the face is cut at x = 1
    for (const MeshVertex& v : b->vertices) EXPECT_GE(v.x, 1.0f - 1e-6f);
}
