// The renderer's state stack, camera mathematics, spheres and helpers,
// exercised on an OpenGL renderer that was never initialised (its setters
// then only store) and on a recording renderer for the helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "apps/render/renderer_qgl.h"
#include "apps/render/testing/oracle.h"
#include "base/geom/oriented_box.h"

namespace omb {
namespace {

// Records the draws the helpers make, accepting the formats of the OpenGL
// renderer.
class RecordingRenderer : public RendererQGL {
public:
    struct Draw {
        PrimitiveType type;
        size_t count;
        VertexFormat format;
        std::vector<float> floats; // the first vertex's position, as drawn
    };
    void drawPrimitives(PrimitiveType type, size_t count, const void* vertices, VertexFormat format, size_t) override
    {
        Draw d{type, count, format, {}};
        const auto* bytes = static_cast<const unsigned char*>(vertices);
        const size_t offset = format == C4UB_V3F ? 4 : format == C4F_N3F_V3F ? 28 : 0;
        const size_t n = countElements(type, count);
        for (size_t i = 0; i < n; ++i) {
            const auto* p = reinterpret_cast<const float*>(bytes + i * vertexSize(format) + offset);
            d.floats.insert(d.floats.end(), p, p + 3);
        }
        draws.push_back(d);
    }
    void drawIndexedPrimitives(PrimitiveType type, size_t count, const void*, VertexFormat format, const void*,
                               IndexFormat, size_t) override
    {
        draws.push_back({type, count, format, {}});
    }
    std::vector<Draw> draws;
};

Renderer::Camera testCamera(bool perspective, double l = -1, double r = 1)
{
    Renderer::Camera c;
    c.width = 200;
    c.height = 100;
    c.transform = matrix4x4<double>::identity();
    c.left = l, c.right = r, c.bottom = -1, c.top = 1, c.near = 1, c.far = 100;
    c.perspective = perspective;
    return c;
}

TEST(render, RendererStateDefaultsAndStack)
{
    RendererQGL r; // never initialised: no OpenGL call is made
    Renderer::State defaults;
    defaults.lighting = true; // the OpenGL renderer's constructor turns lighting on
    EXPECT_TRUE(r.state() == defaults);
    EXPECT_FALSE(r.is2D());
    EXPECT_EQ(r.auxRecord(7).values[0], 0);

    testing::internal::CaptureStderr();
    r.restore();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Renderer::restore(): Missing save(), nothing to restore\n");

    r.save();
    r.setBlending(true);
    r.setLineWidth(3);
    EXPECT_TRUE(r.blending());
    r.restore();
    EXPECT_FALSE(r.blending());
    EXPECT_EQ(r.lineWidth(), 1.0);

    const Renderer::StencilOps ops{Renderer::IncrementWrap, Renderer::Zero, Renderer::DecrementWrap};
    r.setStencilOps(ops);
    EXPECT_TRUE(r.stencilOps(true) == ops);
    EXPECT_TRUE(r.stencilOps(false) == ops);
}

// A hand-edited budget of 0 MiB would give buffers of no face and a division
// by zero where the model is cut into pages: the budget is raised to 1 MiB.
TEST(render, RendererBufferBudget)
{
    RendererQGL r;
    const struct {
        uint64_t mib, expectedBudget, expectedFaces;
    } cases[] = {{1024, 1024, 8947848}, {1, 1, 8738}, {0, 1, 8738}};
    for (const auto& c : cases) {
        r.setBufferBudget(c.mib);
        EXPECT_EQ(r.bufferBudget(), c.expectedBudget) << c.mib;
        EXPECT_EQ(r.maxFacesPerBuffer(), c.expectedFaces) << c.mib;
    }
    r.setBufferBudget(1);
    EXPECT_TRUE(r.fitsBufferBudget(0));
    EXPECT_TRUE(r.fitsBufferBudget(1048576));
    EXPECT_FALSE(r.fitsBufferBudget(1048577));
    r.Renderer::setBufferObjectsEnabled(false);
    EXPECT_FALSE(r.fitsBufferBudget(0));
}

TEST(render, RendererModes)
{
    RendererQGL r;
    Renderer::Camera c = testCamera(true);
    c.width = 800;
    c.height = 600;
    r.setCamera(c);
    r.begin2D();
    EXPECT_TRUE(r.is2D());
    EXPECT_FLOAT_EQ(r.projectionMatrix().m[0], 0.0025f);
    EXPECT_FLOAT_EQ(r.projectionMatrix().m[5], 2.0f / 600);
    for (int k : {3, 7, 11}) EXPECT_EQ(r.projectionMatrix().m[k], -1.0f);
    r.end2D();
    EXPECT_FALSE(r.is2D());
    EXPECT_TRUE(r.depthTest());
}

TEST(render, CameraProjection)
{
    const Renderer::Camera c = testCamera(true);
    const struct {
        vector3<double> world, window;
    } cases[] = {{{0, 0, -1}, {100, 50, 0}}, {{0, 0, -100}, {100, 50, 1}}, {{1, 1, -1}, {200, 100, 0}}};
    for (const auto& k : cases) {
        const vector3<double> w = c.project(k.world);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[i], k.window[i], 1e-9);
        const vector3<double> back = c.unproject(w);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], k.world[i], 1e-6);
    }
    // Off-centre frustum: the projection carries -(r + l) / (r - l).
    EXPECT_EQ(testCamera(true, 0, 2).projectionMatrix().m[2], -1.0);
    EXPECT_TRUE(c.contains({200, 50, 0.5}, true));
    EXPECT_FALSE(c.contains({100, 50, 1.0000001}, true));
    EXPECT_FALSE(c.intersectsFrustum(nullptr, 0));
    const vector3<double> eye{0, 0, 0};
    EXPECT_FALSE(c.intersectsFrustum(&eye, 1));
    OrientedBox box;
    box.centre = {0, 0, -0.5};
    box.size = {1, 1, 2};
    EXPECT_EQ(c.projectedBoxArea(box), 1e10);
    EXPECT_LT(testCamera(false).projectedBoxArea(box), 1e10);
}

// Random cameras and points against numpy's own projection.
TEST(render, CameraProjectionMatchesNumpy)
{
    std::ostringstream in;
    Renderer::Camera c;
    c.width = 640, c.height = 480;
    c.transform = matrix4x4<double>{{0.8, -0.6, 0, 1.5, 0.6, 0.8, 0, -2, 0, 0, 1, 7, 0, 0, 0, 1}};
    c.left = -0.7, c.right = 0.5, c.bottom = -0.4, c.top = 0.45, c.near = 0.5, c.far = 40, c.perspective = true;
    const std::vector<vector3<double>> points = {{1, -1, 2}, {2, -3, 0}, {0.5, 0, -3}};
    in << "{\"camera\": {\"width\": 640, \"height\": 480, \"left\": -0.7, \"right\": 0.5, \"bottom\": -0.4, "
          "\"top\": 0.45, \"near\": 0.5, \"far\": 40, \"perspective\": true, \"transform\": [";
    for (int i = 0; i < 16; ++i) in << (i ? ", " : "") << c.transform.m[i];
    in << "]}, \"points\": [[1, -1, 2], [2, -3, 0], [0.5, 0, -3]]}";
    std::vector<double> expected;
    OMB_RUN_RENDER_ORACLE("project", in.str(), expected);
    ASSERT_EQ(expected.size(), 9u);
    for (size_t k = 0; k < points.size(); ++k) {
        const vector3<double> w = c.project(points[k]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[i], expected[3 * k + i], 1e-9 * std::max(1.0, std::abs(w[i])));
    }
}

TEST(render, Spheres)
{
    const auto mesh = Renderer::generateSphere(1, 4, 2);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertexCount, 6);
    EXPECT_EQ(mesh->triangleCount, 8);
    EXPECT_NEAR(mesh->vertices[6], 0, 1e-6);
    EXPECT_NEAR(mesh->vertices[7], 1, 1e-6);
    EXPECT_NEAR(mesh->vertices[8], 0, 1e-6);
    for (uint16_t i : mesh->indices) EXPECT_LT(i, 6);
    EXPECT_FALSE(Renderer::generateSphere(1, 1, 5));
    EXPECT_FALSE(Renderer::generateSphere(1, 8, 1));

    RecordingRenderer r;
    r.setCamera(testCamera(true));
    r.setModelViewMatrix(matrix4x4<float>{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}});
    r.drawSphere({0, 0, -5}, 2, 16, 8);
    r.drawSphere({1, 0, -5}, 1, 16, 8);
    EXPECT_EQ(r.sphereMesh(16, 8), r.sphereMesh(16, 8));
    EXPECT_EQ(r.draws.size(), 2u);
    EXPECT_TRUE(r.modelViewMatrix() == matrix4x4<float>::identity());
    r.drawSphere({0, 0, 0}, 1, 1, 5);
    EXPECT_EQ(r.draws.size(), 2u);
}

TEST(render, ImmediateHelpers)
{
    RecordingRenderer r;
    r.setCamera(testCamera(true));
    r.end2D();
    const Color4 red{255, 0, 0, 255};
    const struct {
        std::function<void()> call;
        Renderer::PrimitiveType type;
        size_t count, vertices;
        Renderer::VertexFormat format;
    } cases[] = {
        {[&] { r.drawCircle2D({10, 20}, 5, red); }, Renderer::LineStrip, 72, 73, Renderer::C4UB_V3F},
        {[&] { r.fillCircle2D({10, 20}, 5, red); }, Renderer::TriangleFan, 72, 74, Renderer::C4UB_V3F},
        {[&] { r.drawPolygon2D({{1, 1}}, red); }, Renderer::LineStrip, 1, 2, Renderer::C4UB_V3F},
        {[&] { r.drawLine({0, 0, -1}, {1, 0, -1}, red); }, Renderer::Lines, 1, 2, Renderer::C4F_N3F_V3F},
        {[&] { r.fillQuad3D({0, 0, -1}, {1, 0, -1}, {2, 0, -1}, {0, 1, -1}, red); }, Renderer::Triangles, 2, 6,
         Renderer::C4F_N3F_V3F},
        {[&] { r.drawCircle3D({0, 0, -3}, {0, 0, 1}, 2, red); }, Renderer::Lines, 72, 144, Renderer::C4UB_V3F},
    };
    for (const auto& c : cases) {
        r.draws.clear();
        c.call();
        ASSERT_EQ(r.draws.size(), 1u);
        EXPECT_EQ(r.draws[0].type, c.type);
        EXPECT_EQ(r.draws[0].count, c.count);
        EXPECT_EQ(r.draws[0].format, c.format);
        EXPECT_EQ(r.draws[0].floats.size(), 3 * c.vertices);
    }
    r.draws.clear();
    r.drawCircle2D({10, 20}, 5, red);
    const auto& f = r.draws[0].floats;
    EXPECT_NEAR(f[0], 10, 1e-5);
    EXPECT_NEAR(f[1], 25, 1e-5);
    EXPECT_NEAR(f[3 * 18], 15, 1e-5);
    EXPECT_NEAR(f[3 * 18 + 1], 20, 1e-5);
    r.draws.clear();
    r.drawCircle3D({0, 0, -3}, {0, 0, 1}, 2, red);
    EXPECT_NEAR(r.draws[0].floats[0], 0, 1e-6);
    EXPECT_NEAR(r.draws[0].floats[1], 2, 1e-6);
    EXPECT_NEAR(r.draws[0].floats[2], -3, 1e-6);
    r.draws.clear();
    r.drawPolygon2D({}, red);
    EXPECT_TRUE(r.draws.empty());
}

} // namespace
} // namespace omb
