// The model renderer: rendering pages, geometry, draw ranges, the texture
// pass, and drawing a model in a document on Mesa under a virtual display.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "apps/render/assets/model_renderer.h"
#include "apps/render/assets/model_texture_patcher.h"
#include "apps/render/testing/gl_test_support.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh.h"
#include "document/mesh/mesh_model.h"
#include "document/workspace/workspace.h"
#include "image/io/image_format.h"

namespace omb {
namespace {

using rendertest::GLFrame;

// n x n quads over [-1, 1]^2 in the plane z = 0, texture coordinates over
// [0, 1]^2; the left half of the quads on page 0, the right half on page 1.
std::shared_ptr<Mesh> makeGrid(int n, bool twoPages)
{
    auto m = std::make_shared<Mesh>();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            m->vertices.push_back({2.0f * i / n - 1, 2.0f * j / n - 1, 0, 1});
            m->texCoords.push_back({float(i) / n, float(j) / n});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const uint32_t a = uint32_t(j * (n + 1) + i), b = a + 1, c = a + uint32_t(n) + 2, d = a + uint32_t(n) + 1;
            const int32_t page = twoPages && i >= n / 2 ? 1 : 0;
            m->faces.push_back({{a, b, c}});
            m->texFaces.push_back({{a, b, c}, page});
            m->faces.push_back({{a, c, d}});
            m->texFaces.push_back({{a, c, d}, page});
        }
    return m;
}

ImageBlob solidPage(const Color4& c)
{
    typed_image<uint8_t> image(8, 8, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    for (uint64_t y = 0; y < 8; ++y)
        for (uint64_t x = 0; x < 8; ++x)
            for (int k = 0; k < 3; ++k) image.at(x, y, uint64_t(k)) = c[size_t(k)];
    return blobFromImage(image, ImageFormatPNG);
}

// A workspace with one chunk whose frame holds the model.
struct Document {
    explicit Document(const std::shared_ptr<Mesh>& mesh, int pages = 1)
    {
        workspace = Workspace::create();
        auto chunk = workspace->addChunk();
        model = makeSharedMeshModel();
        model->setModel(mesh);
        for (int p = 0; p < pages; ++p)
            model->setPageImage(uint64_t(p), solidPage(p == 0 ? Color4{200, 40, 90, 255} : Color4{20, 180, 60, 255}),
                                Model::DiffuseMap);
        chunk->frames().front()->addAsset(MeshModel::kTypeIndex, model);
    }
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<MeshModel> model;
};

// An orthographic view down the z axis that the grid fills.
void lookAtGrid(RendererQGL& r)
{
    Renderer::Camera c = r.camera();
    c.transform = matrix4x4<double>{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1}};
    c.left = -1, c.right = 1, c.bottom = -1, c.top = 1, c.near = 1, c.far = 10, c.perspective = false;
    r.setCamera(c);
    r.end2D();
}

TEST(render, RenderingPagesCoverEveryFaceOnce)
{
    RendererQGL renderer; // not initialised: no GPU work here
    ModelRenderer::TextureCache cache(60000, true);
    auto mesh = makeGrid(20, false); // 800 faces
    ModelRenderer m(&renderer, nullptr, &cache);
    m.setFacesPerRenderingPage(96);
    m.buildRenderingPages(mesh, nullptr);
    const auto& pages = m.renderingPages();
    ASSERT_EQ(pages.faceOrder.size(), 800u);
    EXPECT_EQ(std::set<uint32_t>(pages.faceOrder.begin(), pages.faceOrder.end()).size(), 800u);
    ASSERT_EQ(pages.pageVertexCounts.size(), 9u); // (800 - 1) / 96 + 1
    for (size_t j = 0; j < pages.faceOrder.size(); ++j) {
        const uint32_t k = uint32_t(j / 96);
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = mesh->faces[pages.faceOrder[j]][c];
            std::vector<ModelRenderer::RenderingPageVertex> copies;
            pages.pagesOfVertex(v, copies);
            const bool inPage = std::any_of(copies.begin(), copies.end(), [&](const auto& e) { return e.page == int(k); });
            EXPECT_TRUE(inPage);
            EXPECT_LT(pages.localIndex(v, k), pages.pageVertexCounts[k]);
        }
    }
    // Clustering keeps a page compact: far fewer vertices than three per face.
    EXPECT_LT(pages.pageVertexCounts[0], 96u * 2);

    // A filter shows a part of the faces only.
    auto filter = std::make_shared<ModelRenderer::FaceSet>();
    filter->insert({10, 20});
    filter->insert({900, 950}); // beyond the face count: reading stops
    EXPECT_EQ(ModelRenderer::filteredFaceCount(mesh, filter), 10u);
    m.buildRenderingPages(mesh, filter);
    EXPECT_EQ(m.renderingPages().faceOrder.size(), 10u);
}

TEST(render, ModelMemoryEstimate)
{
    RendererQGL renderer; // not initialised: buffers live in client memory
    ModelRenderer::TextureCache cache(60000, true);
    auto mesh = std::make_shared<Mesh>();
    for (int i = 0; i < 600; ++i) mesh->vertices.push_back({float(i % 30), float(i / 30), 0, 1});
    for (uint32_t f = 0; f < 1000; ++f) mesh->faces.push_back({{f % 570, f % 570 + 1, f % 570 + 30}});
    Document doc(mesh, 0);
    ModelRenderer m(&renderer, doc.model, &cache);
    m.viewMode = ModelRenderer::Solid;
    EXPECT_EQ(m.estimateMemory(), 141014504u); // the mesh is not held yet
    m.render();
    EXPECT_EQ(m.estimateMemory(), 140973974u);
    m.viewMode = ModelRenderer::CustomImage;
    m.setCustomImageLit(true);
    const uint64_t lit = m.estimateMemory();
    m.viewMode = ModelRenderer::Shaded;
    EXPECT_EQ(m.estimateMemory(), lit);
    m.viewMode = 7;
    EXPECT_THROW(
        {
            try {
                m.estimateMemory();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "RAM estimation for view mode 7 is not implemented.");
                throw;
            }
        },
        std::runtime_error);
}

// The texture patcher follows its model: page changes drop page data, any
// other change of the model (also from a worker) makes it invalid, and the
// renderer then makes a new one; nothing happens while it applies itself.
TEST(render, TexturePatcherFollowsItsModel)
{
    RendererQGL renderer;
    ModelRenderer::TextureCache cache(60000, true);
    auto mesh = makeGrid(2, false);
    mesh->faceCameras().assign(mesh->faces.size(), 4);
    Document doc(mesh);
    Document other(makeGrid(1, false));
    ModelRenderer m(&renderer, doc.model, &cache);
    const auto patcher = m.texturePatcher();
    ASSERT_TRUE(patcher);
    EXPECT_EQ(patcher->faceCameras, std::vector<int32_t>(8, 4));
    EXPECT_EQ(m.texturePatcher(), patcher);
    for (size_t page : {0, 1, 2}) patcher->pageImages[page] = typed_image<uint8_t>(1, 1, 1);

    // Page notifications alone (storing a page also marks the model changed).
    const auto texture = doc.model->texture(Model::DiffuseMap);
    Texture::pagesChanged()(texture.get(), {1});
    EXPECT_EQ(patcher->pageImages.size(), 2u);
    EXPECT_FALSE(patcher->pageImages.count(1));
    Texture::pagesChanged()(other.model->texture(Model::DiffuseMap).get(), {0});
    EXPECT_EQ(patcher->pageImages.size(), 2u);
    EXPECT_TRUE(patcher->isValid());
    const int key = texture->key();

    patcher->applying = true;
    doc.model->setModified(true, MeshModel::ChangedAny);
    doc.model->setPageImageByKey(key, 0, solidPage({1, 2, 3, 255}));
    EXPECT_TRUE(patcher->isValid());
    EXPECT_EQ(patcher->pageImages.size(), 2u);
    patcher->applying = false;

    std::thread worker([&] { doc.model->setModified(true, MeshModel::ChangedAny); });
    worker.join();
    EXPECT_FALSE(patcher->isValid());
    const auto fresh = m.texturePatcher();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, patcher);
    EXPECT_TRUE(fresh->isValid());
}

// Vertex indices of faces beyond the vertex count never mark outside the
// vertex mask (the pass repairs the mesh only after the bounds).
TEST(render, VertexMaskIgnoresIndicesOutOfRange)
{
    Mesh mesh;
    mesh.vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    mesh.faces = {{{0, 1, 2}}, {{0, 3, 1000000}}};
    ModelRenderer::FaceSet filter;
    filter.insert({0, 2});
    const std::vector<uint8_t> mask = ModelRenderer::filteredVertexMask(mesh, &filter);
    EXPECT_EQ(mask, (std::vector<uint8_t>{1, 1, 1}));
    const bbox3<double> box = ModelRenderer::transformedVertexBox(mesh, mask, matrix4x4<double>::identity());
    EXPECT_EQ(box.max.x, 1);
    EXPECT_EQ(box.max.y, 1);
}

// The notification runs on the emitting thread and never throws into it,
// even for a texture no shared pointer holds (its weak self is empty).
TEST(render, PageNotificationNeverThrows)
{
    struct LooseTexture : Texture {
        LooseTexture() : Texture({}, 1) {}
    };
    RendererQGL renderer;
    ModelRenderer::TextureCache cache(60000, true);
    Document doc(makeGrid(2, false));
    ModelRenderer m(&renderer, doc.model, &cache);
    LooseTexture loose;
    EXPECT_NO_THROW(Texture::pagesChanged()(&loose, {0, 1}));
    EXPECT_NO_THROW(m.processPendingChanges());
}

TEST(render, ModelDrawsItsTexturePages)
{
    GLFrame frame(32, 32);
    OMB_REQUIRE_GL(frame);
    RendererQGL& r = frame.renderer();
    lookAtGrid(r);
    Document doc(makeGrid(8, true), 2);
    ModelRenderer::TextureCache cache(60000, true);
    {
        ModelRenderer m(&r, doc.model, &cache);
        r.clear({0, 0, 0, 255}, 0);
        m.render();
        ASSERT_EQ(m.vertexFormat(), Renderer::T2F_V3F);
        // One range per texture page in each rendering page.
        EXPECT_EQ(m.drawRanges().size(), 2u);
        const auto image = frame.readColor();
        EXPECT_EQ(image.at(4, 16, 0), 200);
        EXPECT_EQ(image.at(4, 16, 1), 40);
        EXPECT_EQ(image.at(27, 16, 1), 180);
        EXPECT_EQ(cache.count(), 1u);
        ASSERT_TRUE(m.textureEntry());
        EXPECT_EQ(m.textureEntry()->value.size(), 2u);

        // Solid mode with the model's colour, drawn unlit by facet normals
        // that face the camera: a lit uniform colour.
        m.viewMode = ModelRenderer::Solid;
        m.setColorMode(0);
        r.clear({0, 0, 0, 255}, 0);
        m.render();
        EXPECT_EQ(m.vertexFormat(), Renderer::C4UB_V3F);
        EXPECT_EQ(m.drawRanges().size(), 1u);
        const auto solid = frame.readColor();
        EXPECT_GT(solid.at(16, 16, 2), solid.at(16, 16, 0)); // 128, 128, 176 lit
    }
    // The renderer released its buffers; the cache still holds the pages.
    r.collectGarbage();
    EXPECT_EQ(r.vertexBufferCount(), 0u);
    EXPECT_EQ(r.textureCount(), 2u);
    cache.clear();
    EXPECT_EQ(r.textureCount(), 0u);
}

// A budget of 0 MiB (hand-edited setting) is raised to 1 MiB: a large model
// is cut into several rendering pages and still drawn.
TEST(render, ModelDrawsWithTheSmallestBudget)
{
    GLFrame frame(32, 32);
    OMB_REQUIRE_GL(frame);
    RendererQGL& r = frame.renderer();
    lookAtGrid(r);
    r.setBufferBudget(0);
    Document doc(makeGrid(80, false)); // 12800 faces > 8738 per page
    ModelRenderer::TextureCache cache(60000, true);
    ModelRenderer m(&r, doc.model, &cache);
    r.clear({0, 0, 0, 255}, 0);
    m.render();
    EXPECT_EQ(m.facesPerRenderingPage(), 8738u);
    EXPECT_EQ(m.vertexBuffers().size(), 2u);
    const auto image = frame.readColor();
    int covered = 0;
    for (uint64_t y = 0; y < 32; ++y)
        for (uint64_t x = 0; x < 32; ++x) covered += image.at(x, y, 0) == 200;
    EXPECT_EQ(covered, 32 * 32);
}

// Pages stored by a task on a worker while the view draws: the worker only
// records the change; the GUI thread releases and reloads the textures.
TEST(render, ModelFollowsPagesChangedOnAWorker)
{
    GLFrame frame(16, 16);
    OMB_REQUIRE_GL(frame);
    RendererQGL& r = frame.renderer();
    lookAtGrid(r);
    Document doc(makeGrid(4, false));
    ModelRenderer::TextureCache cache(60000, true);
    ModelRenderer m(&r, doc.model, &cache);
    m.render();
    const int key = doc.model->texture(Model::DiffuseMap)->key();
    std::vector<ImageBlob> blobs;
    for (int i = 0; i < 20; ++i) blobs.push_back(solidPage({uint8_t(10 * i), 100, 50, 255}));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (const auto& blob : blobs) doc.model->setPageImageByKey(key, 0, blob);
        done = true;
    });
    // The view redraws (and, as on a model change, invalidates) meanwhile.
    for (int frames = 0; frames < 200 && !done; ++frames) {
        m.invalidate(false);
        r.clear({0, 0, 0, 255}, 0);
        m.render();
    }
    worker.join();
    m.invalidate(false);
    r.clear({0, 0, 0, 255}, 0);
    m.render();
    const auto image = frame.readColor();
    EXPECT_EQ(image.at(8, 8, 0), 190);
    EXPECT_EQ(image.at(8, 8, 1), 100);
    EXPECT_EQ(m.textureEntry()->value.size(), 1u);
}

} // namespace
} // namespace omb
