// The OpenGL renderer on Mesa under a virtual display: pixels read back and
// compared with numpy's computations and glxinfo's report.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "apps/render/renderer_qgl.h"
#include "apps/render/testing/gl_test_support.h"
#include "apps/render/testing/oracle.h"
#include "apps/render/vertex_records.h"

namespace omb {
namespace {

using rendertest::GLFrame;

std::string glxinfoValue(const std::string& text, const std::string& key)
{
    const auto at = text.find(key);
    if (at == std::string::npos) return {};
    const auto end = text.find('\n', at);
    std::string value = text.substr(at + key.size(), end - at - key.size());
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    return value;
}

TEST(render, RendererIdentityMatchesGlxinfo)
{
    GLFrame frame(8, 8);
    OMB_REQUIRE_GL(frame);
    OMB_REQUIRE_TOOL("glxinfo");
    std::string glx;
    ASSERT_EQ(test::run("glxinfo -B -l", &glx), 0);
    RendererQGL renderer;
    testing::internal::CaptureStdout();
    renderer.initialize();
    const std::string out = testing::internal::GetCapturedStdout();
    std::string maxTexture;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(glx, m, std::regex(R"(GL_MAX_TEXTURE_SIZE = (\d+))")));
    maxTexture = m[1];
    const std::string expected = "OpenGL Vendor: " + glxinfoValue(glx, "OpenGL vendor string:") + "\n" +
                                 "OpenGL Renderer: " + glxinfoValue(glx, "OpenGL renderer string:") + "\n" +
                                 "OpenGL Version: " + glxinfoValue(glx, "OpenGL version string:") + "\n" +
                                 "Maximum Texture Size: " + maxTexture + "\n" + "Quad Buffered Stereo: not enabled\n";
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(renderer.isOpenGLES());
    EXPECT_TRUE(renderer.instancingSupported());
}

TEST(render, RendererReportsAnOpenGLErrorOnce)
{
    GLFrame frame(8, 8);
    OMB_REQUIRE_GL(frame);
    testing::internal::CaptureStderr();
    frame.renderer().setViewport(bbox2<int>{{0, 0}, {-4, 4}}); // a negative width is an invalid value
    frame.renderer().setDepthTest(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "renderer_qgl line 875: glViewport(new_viewport.x(), new_viewport.y(), width, height) failed: Invalid "
              "value\n");
    EXPECT_EQ(frame.renderer().getError(), 0);
}

TEST(render, RendererTextsAndVersions)
{
    EXPECT_EQ(RendererQGL::errorLine(736, "glEnable(GL_BLEND)", 1280), "renderer_qgl line 736: glEnable(0x0BE2) failed: Invalid enum");
    EXPECT_EQ(RendererQGL::errorLine(683, "glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)", 1286),
              "renderer_qgl line 683: glClear(0x00004000 | 0x00000100 | 0x00000400) failed: error 1286");
    EXPECT_EQ(RendererQGL::failureText("glStencilFunc(encodeCompareFunction(comp), ref, GEOM_STENCIL_MASK)"),
              "glStencilFunc(encodeCompareFunction(comp), ref, GEOM_STENCIL_MASK)");
    EXPECT_EQ(RendererQGL::errorLine(1, "x", 0), "");

    const struct {
        const char* version;
        bool es;
    } versions[] = {{"OpenGL ES 3.0 (ANGLE 2.1.0)", true}, {"OpenGL ES", true}, {"OpenGL E", false},
                    {"4.5 (Compatibility Profile) Mesa 22.3.6", false}, {"", false}};
    for (const auto& v : versions) EXPECT_EQ(RendererQGL::isOpenGLESVersion(v.version), v.es) << v.version;

    const struct {
        bool es;
        int major, minor;
        const char* extensions;
        bool instancing, angle;
    } contexts[] = {
        {false, 3, 2, "GL_ARB_vertex_buffer_object", false, false},
        {false, 3, 3, "", true, false},
        {false, 2, 1, "GL_ARB_draw_instanced GL_ARB_instanced_arrays", true, false},
        {false, 2, 1, "GL_ARB_draw_instanced", false, false},
        {true, 2, 0, "GL_ANGLE_instanced_arrays", false, true},
        {true, 3, 0, "", true, false},
    };
    for (const auto& c : contexts) {
        bool angle = false;
        EXPECT_EQ(RendererQGL::instancingFrom(c.es, c.major, c.minor, c.extensions, angle), c.instancing) << c.extensions;
        EXPECT_EQ(angle, c.angle) << c.extensions;
    }
}

// A point drawn at a world position lands where the camera projects it, and
// the depth read there is the projected depth.
TEST(render, RendererPointAndDepthMatchProjection)
{
    GLFrame frame(64, 48);
    OMB_REQUIRE_GL(frame);
    RendererQGL& r = frame.renderer();
    Renderer::Camera c = r.camera();
    c.transform = matrix4x4<double>{{1, 0, 0, 0.25, 0, 1, 0, -0.1, 0, 0, 1, 2, 0, 0, 0, 1}};
    c.left = -0.6, c.right = 0.6, c.bottom = -0.45, c.top = 0.45, c.near = 1, c.far = 20;
    r.setCamera(c);
    r.end2D();
    r.clear({0, 0, 0, 255}, 0);
    const vector3<double> p{0.4, 0.2, -4};
    r.setModelViewMatrix([&] {
        matrix4x4<float> m;
        for (int i = 0; i < 16; ++i) m.m[i] = float(r.cameraView().m[i]);
        return m;
    }());
    Renderer::Material white;
    white.source = 0;
    white.colorA = white.colorB = {255, 255, 255, 255};
    r.setMaterial(white);
    const float vertex[3] = {float(p.x), float(p.y), float(p.z)};
    r.drawPrimitives(Renderer::Points, 1, vertex, Renderer::V3F, 0);
    std::ostringstream in;
    in << "{\"camera\": {\"width\": 64, \"height\": 48, \"left\": -0.6, \"right\": 0.6, \"bottom\": -0.45, \"top\": "
          "0.45, \"near\": 1, \"far\": 20, \"perspective\": true, \"transform\": [1, 0, 0, 0.25, 0, 1, 0, -0.1, 0, 0, "
          "1, 2, 0, 0, 0, 1]}, \"points\": [[0.4, 0.2, -4]]}";
    std::vector<double> expected;
    OMB_RUN_RENDER_ORACLE("project", in.str(), expected);
    const vector3<double> w = c.project(p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[i], expected[size_t(i)], 1e-9);
    const typed_image<uint8_t> image = frame.readColor();
    int found = 0, fx = -1, fy = -1;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (image.at(uint64_t(x), uint64_t(y), 0) > 128) ++found, fx = x, fy = y;
    ASSERT_EQ(found, 1);
    EXPECT_LE(std::abs(fx + 0.5 - expected[0]), 0.5);
    EXPECT_LE(std::abs(fy + 0.5 - expected[1]), 0.5);
    float depth = -1;
    r.readDepth(fx, fy, 1, 1, &depth);
    EXPECT_NEAR(depth, expected[2], 1e-5);
}

// A full-frame quad with a texture whose texels hold their own coordinates,
// drawn unlit, gives back the texture coordinates at every pixel.
TEST(render, RendererTexturedQuadGivesBackItsCoordinates)
{
    const int n = 64;
    GLFrame frame(n, n);
    OMB_REQUIRE_GL(frame);
    RendererQGL& r = frame.renderer();
    // Rows top first, as images are stored: row 0 holds the largest v.
    typed_image<uint8_t> image(n, n, ChannelLayout::fromPreset(ChannelLayout::PresetRGBA));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            image.at(x, y, 0) = uint8_t(4 * x);
            image.at(x, y, 1) = uint8_t(4 * (n - 1 - y));
            image.at(x, y, 2) = 0;
            image.at(x, y, 3) = 255;
        }
    Renderer::Texture* texture = r.createTextureFromImage(image, Renderer::ClampToEdge, Renderer::Nearest);
    ASSERT_NE(texture, nullptr);
    r.clear({0, 0, 0, 255}, 0);
    r.begin2D();
    Renderer::Material m;
    m.texture = texture;
    r.setMaterial(m);
    const render::VertexT2F_V3F quad[6] = {{0, 0, 0, 0, 0}, {1, 0, float(n), 0, 0}, {1, 1, float(n), float(n), 0},
                                           {0, 0, 0, 0, 0}, {1, 1, float(n), float(n), 0}, {0, 1, 0, float(n), 0}};
    r.drawPrimitives(Renderer::Triangles, 2, quad, Renderer::T2F_V3F, 0);
    const typed_image<uint8_t> out = frame.readColor();
    int wrong = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The texel under the pixel centre: floor((x + 0.5) / n * n).
            const int u = int(std::floor((x + 0.5) / n * n)), v = int(std::floor((y + 0.5) / n * n));
            if (out.at(x, y, 0) != 4 * u || out.at(x, y, 1) != 4 * v) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    r.releaseTexture(texture);
    r.collectGarbage();
    EXPECT_EQ(r.textureCount(), 0u);
}

// A face toward the camera: solid colour exactly, lit colour as the shader
// formula gives it (numpy), depth as colour as the 24-bit split of the depth.
TEST(render, RendererShadingMatchesFormulas)
{
    GLFrame frame(16, 16);
    OMB_REQUIRE_GL(frame);
    RendererQGL& r = frame.renderer();
    Renderer::Camera c = r.camera();
    c.perspective = false;
    c.near = 0, c.far = 2;
    r.setCamera(c);
    r.end2D();
    const Color4 colour{200, 120, 60, 255};
    Renderer::Material m;
    m.source = 0;
    m.colorA = m.colorB = colour;
    r.setMaterial(m);
    const vector3<float> normal{0.3f, -0.5f, 0.8f};
    const float nl = std::sqrt(normal.dot(normal));
    struct Vertex {
        float x, y, z, nx, ny, nz;
    };
    std::vector<Vertex> quad;
    for (auto [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}})
        quad.push_back({x, y, -1, normal.x / nl, normal.y / nl, normal.z / nl});

    auto centre = [&] {
        const auto image = frame.readColor();
        return std::array<int, 3>{image.at(8, 8, 0), image.at(8, 8, 1), image.at(8, 8, 2)};
    };
    // Lighting off: the normals are not used and the colour comes out as given.
    r.setLighting(false);
    r.clear({0, 0, 0, 255}, 0);
    r.drawPrimitives(Renderer::Triangles, 2, quad.data(), Renderer::V3F_N3F, 0);
    EXPECT_EQ(centre(), (std::array<int, 3>{200, 120, 60}));

    r.setLighting(true);
    r.clear({0, 0, 0, 255}, 0);
    r.drawPrimitives(Renderer::Triangles, 2, quad.data(), Renderer::V3F_N3F, 0);
    std::vector<double> lit;
    OMB_RUN_RENDER_ORACLE("shade", "{\"normal\": [0.3, -0.5, 0.8], \"color\": [200, 120, 60, 255]}", lit);
    const auto got = centre();
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[size_t(k)], lit[size_t(1 + k)], 1.0) << k;

    // Depth as colour: the quad lies at depth 0.5.
    r.setDepthColor(true);
    r.clear({0, 0, 0, 255}, 0);
    r.drawPrimitives(Renderer::Triangles, 2, quad.data(), Renderer::V3F_N3F, 0);
    r.setDepthColor(false);
    float depth = 0;
    r.readDepth(8, 8, 1, 1, &depth);
    EXPECT_NEAR(depth, 0.5, 1e-6);
    std::vector<double> bytes;
    OMB_RUN_RENDER_ORACLE("depth", "{\"depth\": [0.5]}", bytes);
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(bytes[2], 127);
    const auto encoded = centre();
    const int value = encoded[0] + 256 * encoded[1] + 65536 * encoded[2];
    EXPECT_NEAR(value, bytes[3], 2);
}

// Read-backs write tightly packed rows into buffers of exactly w x h bytes
// (under the address sanitizer a padded row would overrun the buffer).
TEST(render, RendererReadsBackTightRows)
{
    GLFrame frame(8, 8);
    OMB_REQUIRE_GL(frame);
    RendererQGL& r = frame.renderer();
    r.clearStencil(7);
    std::vector<uint8_t> stencil(3 * 2, 0);
    r.readStencil(1, 1, 3, 2, stencil.data());
    EXPECT_EQ(stencil, std::vector<uint8_t>(6, 7));
    r.clearDepth();
    std::vector<float> depth(3 * 3, 0);
    r.readDepth(0, 0, 3, 3, depth.data());
    EXPECT_EQ(depth, std::vector<float>(9, 1.0f));
}

TEST(render, RendererRegistriesAndCollection)
{
    GLFrame frame(8, 8);
    OMB_REQUIRE_GL(frame);
    RendererQGL& r = frame.renderer();
    std::vector<Renderer::VertexBuffer*> buffers;
    const float data[9] = {};
    for (int i = 0; i < 4; ++i) buffers.push_back(r.createVertexBuffer(Renderer::V3F, 3, data));
    ASSERT_NE(buffers[0]->handle, 0u);
    // Counts 1, 0, 2, 0: the first and third survive, in that order.
    r.releaseVertexBuffer(buffers[1]);
    r.releaseVertexBuffer(buffers[1]);
    buffers[2]->useCount = 2;
    r.releaseVertexBuffer(buffers[3]);
    r.collectGarbage();
    EXPECT_EQ(r.vertexBufferCount(), 2u);

    // Buffers beyond the budget live in client memory.
    r.setBufferBudget(1);
    Renderer::IndexBuffer* big = r.createIndexBuffer(Renderer::UInt32, 300000, nullptr);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->handle, 0u);
    EXPECT_NE(big->buffer, nullptr);
    EXPECT_EQ(r.lockIndexBuffer(big), big->buffer);

    // Released while no context is current (a cache emptied from a timer):
    // nothing is deleted until the next collection with the context current.
    Renderer::Texture* texture = r.createTexture(typed_image<uint8_t>(2, 2, 4), Renderer::Repeat, Renderer::Linear);
    ASSERT_NE(texture, nullptr);
    const size_t before = r.textureCount();
    frame.doneCurrent();
    r.releaseTexture(texture);
    r.collectGarbage();
    EXPECT_EQ(r.textureCount(), before);
    frame.makeCurrent();
    r.collectGarbage();
    EXPECT_EQ(r.textureCount(), before - 1);

    r.setBufferObjectsEnabled(false);
    EXPECT_EQ(buffers[0]->handle, 0u);
    EXPECT_EQ(buffers[0]->buffer, nullptr);
}

} // namespace
} // namespace omb
