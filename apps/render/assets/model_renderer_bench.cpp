// Timing program of the model renderer: a generated textured model drawn
// offscreen (a framebuffer object on Mesa under a virtual display).
//
//   model_renderer_bench [FACES...]   default: 1000000 5000000
//
// Each case draws a height field of about FACES faces with 4 texture pages of
// 4096 x 4096 into a 1024 x 768 frame and prints the first frame's time
// (rendering pages, buffers, page decoding and texture upload), the mean
// time of the following frames, the renderer's memory estimate for the view
// mode (taken before the first frame), and the GPU memory the model then
// holds (its vertex and index buffers plus the texels of its texture pages
// with their mipmaps).

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/render/assets/model_renderer.h"
#include "apps/render/testing/gl_frame.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/texture.h"
#include "document/workspace/workspace.h"
#include "image/io/image_format.h"

using namespace omb;
using Clock = std::chrono::steady_clock;

namespace {

std::shared_ptr<Mesh> makeHeightField(uint64_t faces)
{
    const int n = int(std::sqrt(double(faces) / 2));
    auto m = std::make_shared<Mesh>();
    m->vertices.reserve(size_t(n + 1) * size_t(n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = 2.0f * i / n - 1, y = 2.0f * j / n - 1;
            m->vertices.push_back({x, y, 0.2f * std::sin(5 * x) * std::cos(4 * y), 1});
            m->texCoords.push_back({float(i) / n, float(j) / n});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const uint32_t a = uint32_t(j * (n + 1) + i), b = a + 1, c = a + uint32_t(n) + 2, d = a + uint32_t(n) + 1;
            const int32_t page = (i * 2 / n) + 2 * (j * 2 / n);
            m->faces.push_back({{a, b, c}});
            m->texFaces.push_back({{a, b, c}, page});
            m->faces.push_back({{a, c, d}});
            m->texFaces.push_back({{a, c, d}, page});
        }
    return m;
}

ImageBlob pageImage(int page, uint64_t size)
{
    typed_image<uint8_t> image(size, size, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    for (uint64_t y = 0; y < size; ++y) {
        uint8_t* row = image.row(y);
        for (uint64_t x = 0; x < size; ++x) {
            row[3 * x] = uint8_t(x * 255 / size);
            row[3 * x + 1] = uint8_t(y * 255 / size);
            row[3 * x + 2] = uint8_t(60 * page);
        }
    }
    return blobFromImage(image, ImageFormatJPEG);
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    std::vector<uint64_t> cases;
    for (int i = 1; i < argc; ++i) cases.push_back(std::strtoull(argv[i], nullptr, 10));
    if (cases.empty()) cases = {1000000, 5000000};
    std::vector<ImageBlob> pages;
    for (int p = 0; p < 4; ++p) pages.push_back(pageImage(p, 4096));
    rendertest::GLFrame frame(1024, 768);
    if (!frame.ok()) {
        std::fprintf(stderr, "no OpenGL context (is Xvfb installed?)\n");
        return 1;
    }
    RendererQGL& r = frame.renderer();
    Renderer::Camera c = r.camera();
    c.transform = matrix4x4<double>{{1, 0, 0, 0, 0, 0.8, -0.6, -1.5, 0, 0.6, 0.8, 2.5, 0, 0, 0, 1}};
    c.left = -0.5, c.right = 0.5, c.bottom = -0.375, c.top = 0.375, c.near = 1, c.far = 20, c.perspective = true;
    r.setCamera(c);
    r.end2D();
    QOpenGLFunctions* gl = frame.context()->functions();
    std::printf("%10s %12s %12s %14s %14s %14s %14s\n", "faces", "first [s]", "frame [s]", "estimate [MiB]",
                "buffers [MiB]", "textures [MiB]", "total [MiB]");
    for (uint64_t faces : cases) {
        auto workspace = Workspace::create();
        auto chunk = workspace->addChunk();
        auto model = makeSharedMeshModel();
        model->setModel(makeHeightField(faces));
        for (int p = 0; p < 4; ++p) model->setPageImage(uint64_t(p), pages[size_t(p)], Model::DiffuseMap);
        chunk->frames().front()->addAsset(MeshModel::kTypeIndex, model);
        model->texture(Model::DiffuseMap)->setMeta("BuildTexture/texture_size", "4096");
        ModelRenderer::TextureCache cache(60000, true);
        {
            ModelRenderer m(&r, model, &cache);
            r.setMipmaps(true);
            const uint64_t estimate = m.estimateMemory();
            const auto t0 = Clock::now();
            r.clear({0, 0, 0, 255}, 0);
            m.render();
            gl->glFinish();
            const double first = seconds(Clock::now() - t0);
            const int frames = 10;
            const auto t1 = Clock::now();
            for (int i = 0; i < frames; ++i) {
                r.clear({0, 0, 0, 255}, 0);
                m.render();
            }
            gl->glFinish();
            const double each = seconds(Clock::now() - t1) / frames;
            uint64_t buffers = 0;
            for (const auto* b : m.vertexBuffers()) buffers += b ? b->size : 0;
            for (const auto* b : m.indexBuffers()) buffers += b ? b->size : 0;
            // Texture pages on the GPU: RGBA texels with their mipmap chain.
            const uint64_t textures = m.textureEntry() ? m.textureEntry()->value.size() * 4096ull * 4096 * 4 * 4 / 3 : 0;
            const double mib = 1048576.0;
            std::printf("%10zu %12.3f %12.4f %14.1f %14.1f %14.1f %14.1f\n", size_t(model->model()->faces.size()),
                        first, each, estimate / mib, buffers / mib, textures / mib, (buffers + textures) / mib);
        }
        cache.clear();
        r.collectGarbage();
    }
    return 0;
}
