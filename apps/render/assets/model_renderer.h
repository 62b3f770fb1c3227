#pragma once
// ModelRenderer: draws one mesh model in the 3D view through a Renderer. The
// geometry lives on the GPU in rendering pages (runs of faces clustered in
// space, one vertex and one index buffer each) built for the current view
// mode; the texture pages are shown through the view's texture cache. The
// renderer is rebuilt lazily: setters and document signals only mark state
// stale and the next render pass rebuilds what is stale.
//
// Threads: everything but the page-change notification runs on the GUI
// thread that owns the OpenGL context. Texture pages may be stored by a task
// on a worker while the view draws; the notification only records the
// change under a lock, and the next render pass (or
// processPendingChanges) applies it on the GUI thread. It never throws into
// the emitter.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "apps/render/cache_lru_timeout.h"
#include "apps/render/renderer.h"
#include "base/geom/bbox.h"
#include "crs/coordinate_transformer.h"
#include "document/tie_points/range_set.h"

namespace omb {

class Mesh;
class MeshModel;
class ModelTexturePatcher;
class Object;
class Texture;
namespace gl {
class TextureImage;
}

class ModelRenderer {
public:
    // The texture pages of one model texture (or a renderer's custom image).
    struct TexturesCacheKey {
        std::weak_ptr<Texture> texture;
        bool customImage = false;
        // Same owner of the texture pointers (expired and empty ones
        // included) and the same flag.
        bool operator==(const TexturesCacheKey& other) const;
    };
    using TexturePages = std::map<std::size_t, Renderer::Texture*>;
    // Releases the page textures through the renderer, then collects
    // garbage (which deletes OpenGL objects only with the renderer's context
    // current, else at its next collection while painting).
    struct TexturesCacheDeleter {
        Renderer* renderer = nullptr;
        void operator()(TexturePages& pages) const;
    };
    using TextureCache = cache_lru_timeout::CacheLRUTimeout<TexturesCacheKey, TexturePages, TexturesCacheDeleter>;
    using TextureEntry = TextureCache::ItemPtr;

    struct RenderingPageVertex {
        int16_t page = -1; // -1 unused, -2 shared by several pages
        int32_t localIndex = -1;
    };
    struct RenderingPages {
        std::vector<uint32_t> faceOrder;
        std::vector<uint64_t> pageVertexCounts;
        std::vector<RenderingPageVertex> vertexSlots;
        std::unordered_map<uint32_t, std::vector<RenderingPageVertex>> sharedVertexSlots;

        // The vertex's index in the page's vertex buffer; 0 when not there.
        uint32_t localIndex(uint32_t vertex, uint32_t page) const;
        void pagesOfVertex(uint32_t vertex, std::vector<RenderingPageVertex>& out) const;
    };
    struct DrawRange {
        uint64_t begin = 0;
        uint64_t end = 0;
        int32_t flags = 0; // bit 0: selected faces
        uint32_t texturePage = 0;
        friend bool operator==(const DrawRange&, const DrawRange&) = default;
    };
    using FaceSet = RangeSet<uint64_t>;

    enum ViewMode : int { Textured = 0, Shaded = 1, Solid = 2, Wireframe = 3, CustomImage = 4 };

    // No GPU work; connects the page-change notification.
    ModelRenderer(Renderer* renderer, const std::shared_ptr<MeshModel>& model, TextureCache* textureCache);
    // Disconnects, releases the buffers and collects garbage.
    ~ModelRenderer();
    ModelRenderer(const ModelRenderer&) = delete;
    ModelRenderer& operator=(const ModelRenderer&) = delete;

    // ---- the render pass and invalidation
    void render();
    bool isGeometryCurrent();
    // Marks geometry, ranges and bounds stale; drops the texture entry when
    // asked or when it no longer matches the shown texture.
    void invalidate(bool dropTexture);
    void invalidateSelection();
    // Applies the page changes recorded by the notification (GUI thread).
    void processPendingChanges();

    // The model's texture patcher, made when missing or invalid.
    std::shared_ptr<ModelTexturePatcher> texturePatcher();

    // ---- settings (a change clears the geometry)
    void setColorMode(int mode);
    void setBackFaceCulling(bool on);
    void setColorScale(double minimum, double maximum);
    void setCustomImage(const any_image& image);
    void setCustomImageLit(bool on);
    void setTextureFilter(int filter);
    void setTextureType(int type);
    bool setModel(const std::shared_ptr<MeshModel>& model);
    bool hasCustomImage() const;

    int viewMode = Textured; // written by the model view
    int colorMode() const { return colorMode_; }
    int textureFilter() const { return textureFilter_; }
    int textureType() const { return textureType_; }
    const TextureEntry& textureEntry() const { return textureEntry_; }
    TextureCache* textureCache() const { return textureCache_; }
    const bbox3<double>& bounds() const { return bounds_; }
    const std::array<double, 2>& heightRange() const { return heightRange_; }
    const std::vector<DrawRange>& drawRanges() const { return drawRanges_; }
    const RenderingPages& renderingPages() const { return renderingPages_; }
    const std::vector<uint32_t>& renderingPageFaceOrder() const { return renderingPageFaceOrder_; }
    const std::vector<Renderer::VertexBuffer*>& vertexBuffers() const { return vertexBuffers_; }
    const std::vector<Renderer::IndexBuffer*>& indexBuffers() const { return indexBuffers_; }
    int vertexFormat() const { return vertexFormat_; }
    uint64_t selectedFaceCount() const { return selectedFaceCount_; }
    uint64_t facesPerRenderingPage() const { return facesPerRenderingPage_; }
    void setFacesPerRenderingPage(uint64_t faces) { facesPerRenderingPage_ = faces; }

    // ---- geometry
    void releaseGeometry();
    void resetGeometry();
    void rebuildGeometry(const std::shared_ptr<MeshModel>& model, const std::shared_ptr<Mesh>& mesh,
                         const std::shared_ptr<const FaceSet>& selection);
    bool buildColoredGeometry(const std::shared_ptr<MeshModel>& model, const std::shared_ptr<Mesh>& mesh,
                              const std::vector<bool>& selectionMask, int vertexFormat, bool lines);
    bool buildTexturedGeometry(const std::shared_ptr<MeshModel>& model, const std::shared_ptr<Mesh>& mesh,
                               const std::vector<bool>& selectionMask);
    // Clusters the shown faces into rendering pages and assigns vertices.
    void buildRenderingPages(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<const FaceSet>& filter);
    static void clusterFaces(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<const FaceSet>& filter,
                             std::vector<uint32_t>& faceOrder, uint64_t largestGroup);
    void groupRenderingPageFaces(size_t faceCount, const std::vector<bool>& selectionMask,
                                 const std::vector<int32_t>& texturePages);
    static uint64_t filteredFaceCount(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<const FaceSet>& filter);

    // ---- textures
    void updateTextures(const std::shared_ptr<MeshModel>& model);
    // Decodes the missing pages in parallel and uploads them; the bytes of
    // the 8-bit page images prepared.
    uint64_t loadTexturePages(const std::shared_ptr<Texture>& texture, TexturePages& pages);
    static any_image displacementToDisplay(const any_image& page);
    static void dropTexturePages(const Texture* texture, const std::set<size_t>& pages, TextureCache* cache,
                                 Renderer* renderer);

    // ---- placement
    void updateBounds();
    void updateTransformer();
    // The box of the vertices (mask: one byte per vertex, empty = all)
    // mapped projectively by m.
    static bbox3<double> transformedVertexBox(const Mesh& mesh, const std::vector<uint8_t>& mask,
                                              const matrix4x4<double>& m);
    // One byte per vertex marking the vertices of the filter's faces; faces
    // whose indices are out of range mark nothing outside the mask.
    static std::vector<uint8_t> filteredVertexMask(const Mesh& mesh, const FaceSet* filter);
    bool queryHeightRange(double& minimum, double& maximum);

    // ---- memory
    // Bytes needed to show the model in the current view mode (mesh data
    // while not held, GPU geometry, texture pages, a 128 MiB reserve, 5%
    // margin); 0 for a model drawn through its tiled view. Throws for a view
    // mode without terms.
    uint64_t estimateMemory();
    // The texture pages of the shown texture; 0 when cached or of unknown size.
    uint64_t estimateTextureMemory(const std::shared_ptr<MeshModel>& model);

private:
    struct PendingPages; // page changes recorded off the GUI thread
    void applyPageChange(const std::weak_ptr<const Object>& texture, const std::set<size_t>& pages);
    bool buildShadedGeometry(const std::shared_ptr<MeshModel>& model, const std::shared_ptr<Mesh>& mesh,
                             const std::vector<bool>& mask, bool lines);
    void computeNormals(const Mesh& mesh, const std::vector<unsigned char*>& pages, size_t stride, size_t normalOffset);
    void buildDrawRanges(const Mesh& mesh, const std::vector<bool>& mask);
    void drawModel(const std::shared_ptr<MeshModel>& model);

    std::vector<Renderer::VertexBuffer*> vertexBuffers_;
    std::vector<Renderer::IndexBuffer*> indexBuffers_;
    TextureEntry textureEntry_;
    int vertexFormat_ = 0;
    std::vector<uint32_t> renderingPageFaceOrder_;
    TextureCache* textureCache_;
    bool geometryValid_ = false;
    bool rangesValid_ = false;
    int builtViewMode_ = 0;
    bbox3<double> bounds_;
    vector3<double> centre_{};
    std::array<double, 2> heightRange_{0, 0};
    bool boundsValid_ = false;
    matrix4x4<double> modelMatrix_ = matrix4x4<double>::identity();
    CoordinateTransformer transformer_;
    double colorScaleMin_ = 0.0;
    double colorScaleMax_ = 1000.0;
    uint64_t faceCount_ = 0;
    uint64_t selectedFaceCount_ = 0;
    uint64_t vertexCount_ = 0;
    int colorMode_ = 1;
    int textureFilter_ = Renderer::Linear;
    bool backFaceCulling_ = false;
    Color4 regionBoxColor_{255, 128, 128, 176};
    int regionBoxLineWidth_ = 1;
    int textureType_ = 0;
    Renderer* renderer_;
    std::vector<DrawRange> drawRanges_;
    any_image customImage_;
    bool customImageLit_ = false;
    bool customImageUploaded_ = false;
    std::weak_ptr<MeshModel> model_;
    std::shared_ptr<Mesh> mesh_;
    RenderingPages renderingPages_;
    uint64_t facesPerRenderingPage_ = ~uint64_t(0);
    std::shared_ptr<ModelTexturePatcher> patcher_;
    std::shared_ptr<PendingPages> pending_;
    size_t pagesConnection_ = 0;
    size_t patcherConnection_ = 0;
};

} // namespace omb
