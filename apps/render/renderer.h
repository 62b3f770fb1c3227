#pragma once
// Renderer: the drawing interface of the 3D view. The base keeps a stack of
// render-state records whose top is the current state; every state setter
// stores its value there, and an implementation's override stores first and
// then drives its device. Around that sit the device queries, the 2D overlay
// mode, clears and pixel reads, the draw calls and the GPU resources, which
// the renderer owns and hands out as plain pointers with a use count.
//
// Matrices are row-major (element (r, c) at 4r + c) and act on column
// vectors. Window coordinates are logical pixels with the origin at the
// bottom-left corner and depth 0 (near) to 1 (far). Colours crossing the
// interface are four bytes red, green, blue, alpha.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/geom/bbox.h"
#include "base/geom/matrix.h"
#include "base/geom/vector.h"
#include "image/any_image.h"
#include "image/typed_image.h"

namespace omb {

struct OrientedBox;

using Color4 = std::array<uint8_t, 4>;

// How a text label is placed and framed.
struct TextOptions {
    // 1 left edge at the anchor, 2 right edge, 4 centred horizontally,
    // 8 top edge, 16 bottom edge, 32 centred vertically.
    int alignment = 17;
    // Bit 0: antialiased.
    int renderFlags = 0;
    Color4 boxFill{0, 0, 0, 0};
    Color4 boxFrame{0, 0, 0, 255};
    bool box = false;
    int extraValue = -1;
};

// A small picture drawn at a window point: RGBA image, the rectangle of its
// content (y from the bottom), the anchor and the device pixel ratio.
struct GLIcon {
    typed_image<uint8_t> image;
    bbox2<int> rect{{0, 0}, {0, 0}};
    vector2<int> anchor{0, 0};
    double scale = 1.0;
};

// The font of drawText; empty family means the widget's default font, a size
// or weight below 0 keeps the default's.
struct FontDescription {
    std::string family;
    double pointSize = -1.0;
    int weight = -1;
    bool italic = false;
    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// Drawable indexed triangle mesh of position-and-normal vertices.
struct RendererMesh {
    std::vector<uint16_t> indices;
    std::vector<float> vertices; // 6 floats per vertex: position, normal
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
};

// Text and icons are not drawn by the device: the renderer hands them to the
// widget that shows its frame, which paints them after the OpenGL frame.
class RendererFunctions {
public:
    virtual ~RendererFunctions() = default;
    virtual void drawText(const vector2<double>& point, const std::string& text, const Color4& color,
                          const TextOptions& options) = 0;
    virtual void drawIcon(const vector2<double>& point, const GLIcon& icon) = 0;
};

class Renderer {
public:
    enum PrimitiveType : int { Points = 1, LineStrip = 2, Lines = 3, TriangleStrip = 4, TriangleFan = 5, Triangles = 6 };
    enum VertexFormat : int {
        V3F = 1,
        Format2 = 2,
        V3F_N3F = 3,
        C4UB_V3F = 4,
        V3F_C4UB = 5,
        C4F_N3F_V3F = 6,
        V3F_N3F_C4UB = 7,
        T2F_V3F = 8,
        T2F_N3F_V3F = 9,
        Format10 = 10,
    };
    enum IndexFormat : int { UInt16 = 1, UInt32 = 2 };
    enum CompareFunction : int { Equal = 0, Less = 1, NotEqual = 2, Always = 3 };
    enum StencilOp : int { Keep = 0, IncrementWrap = 1, DecrementWrap = 2, Zero = 3 };
    enum TextureWrap : int { ClampToEdge = 1, MirroredRepeat = 2, Repeat = 3 };
    enum TextureFilter : int { Nearest = 1, Linear = 2 };
    enum DrawBuffer : int { Back = 0, BackLeft = 1, BackRight = 2 };

    // The view: size in logical pixels, pose (camera to world), frustum.
    struct Camera {
        int32_t width = 0;
        int32_t height = 0;
        matrix4x4<double> transform{};
        double left = 0, right = 0, bottom = 0, top = 0;
        double near = 0, far = 0;
        bool perspective = false;

        matrix4x4<double> viewMatrix() const;
        matrix4x4<double> projectionMatrix() const;
        // Viewport scaling x projection x view; depth stays NDC depth.
        matrix4x4<double> windowMatrix() const;
        // World point to window (x, y, depth 0..1).
        vector3<double> project(const vector3<double>& p) const;
        vector3<double> unproject(const vector3<double>& w) const;
        // False only when every point lies outside one clipping plane.
        bool intersectsFrustum(const vector3<double>* points, size_t count) const;
        bool contains(const vector3<double>& p, bool isWindowPoint) const;
        // World length of one logical pixel at the point.
        double pixelSize(const vector3<double>& p) const;
        // Window area covered by the box; 1e10 when a corner is behind a
        // perspective eye.
        double projectedBoxArea(const OrientedBox& box) const;
        friend bool operator==(const Camera&, const Camera&) = default;
    };

    struct Texture {
        uintptr_t handle = 0;
        int32_t useCount = 1;
    };
    // A vertex or index buffer: the device buffer, or client memory when
    // handle is 0 (buffer is also the staging copy between lock and unlock).
    struct BufferRecord {
        uintptr_t handle = 0;
        unsigned char* buffer = nullptr;
        int32_t format = 0;
        uint64_t count = 0;
        uint64_t size = 0;
        int32_t useCount = 1;
        BufferRecord() = default;
        BufferRecord(const BufferRecord&) = delete;
        BufferRecord& operator=(const BufferRecord&) = delete;
        ~BufferRecord() { delete[] buffer; }
    };
    struct VertexBuffer : BufferRecord {};
    struct IndexBuffer : BufferRecord {};

    struct Material {
        // 0: every vertex takes colour B; otherwise vertex colours where the
        // format has them.
        int32_t source = 5;
        Color4 colorA{0, 0, 0, 0};
        Color4 colorB{0, 0, 0, 0};
        Color4 colorC{0, 0, 0, 0};
        Color4 colorD{0, 0, 0, 0};
        Texture* texture = nullptr;
        friend bool operator==(const Material&, const Material&) = default;
    };
    struct ColorMask {
        bool r = true, g = true, b = true, a = true;
        friend bool operator==(const ColorMask&, const ColorMask&) = default;
    };
    struct StencilOps {
        int32_t fail = Keep, z_fail = Keep, z_pass = Keep;
        friend bool operator==(const StencilOps&, const StencilOps&) = default;
    };
    struct AuxRecord {
        int32_t values[10] = {};
        friend bool operator==(const AuxRecord&, const AuxRecord&) = default;
    };

    struct State {
        double lineWidth = 1.0;
        double point_size = 1.0;
        float polygonOffsetFactor = 0;
        float polygonOffsetUnits = 0;
        matrix4x4<float> modelView = matrix4x4<float>::identity();
        matrix4x4<float> projection = matrix4x4<float>::identity();
        Camera camera;
        bbox2<int> viewport;
        bbox2<int> scissorBox;
        int32_t auxValue = 0;
        std::unordered_map<int, AuxRecord> auxRecords;
        Material material;
        int32_t drawBuffer = Back;
        ColorMask colorMask;
        FontDescription font;
        int32_t depthFunction = Less;
        int32_t stencilFunction = Always;
        int32_t stencilReference = 0;
        StencilOps backStencilOps;
        StencilOps frontStencilOps;
        bool lighting = false;
        bool blending = false;
        bool enable_culling = false;
        bool scissorTest = false;
        bool depthTest = false;
        bool stencilTest = false;
        bool mipmaps = false;
        bool auxFlag = false;
        bool runtimeNormals = false;
        friend bool operator==(const State&, const State&) = default;
    };

    Renderer();
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    virtual void initialize() = 0;

    // ---- render state (getters read, setters store into the current state)
    virtual double lineWidth() const { return state().lineWidth; }
    virtual void setLineWidth(double width) { state().lineWidth = width; }
    virtual double pointSize() const { return state().point_size; }
    virtual void setPointSize(double size) { state().point_size = size; }
    virtual float polygonOffsetFactor() const { return state().polygonOffsetFactor; }
    virtual float polygonOffsetUnits() const { return state().polygonOffsetUnits; }
    virtual void setPolygonOffset(float factor, float units);
    virtual const matrix4x4<float>& modelViewMatrix() const { return state().modelView; }
    virtual void setModelViewMatrix(const matrix4x4<float>& m) { state().modelView = m; }
    virtual const matrix4x4<float>& projectionMatrix() const { return state().projection; }
    virtual void setProjectionMatrix(const matrix4x4<float>& m) { state().projection = m; }
    virtual const Camera& camera() const { return state().camera; }
    virtual void setCamera(const Camera& c) { state().camera = c; }
    virtual bbox2<int> viewport() const { return state().viewport; }
    virtual void setViewport(const bbox2<int>& box) { state().viewport = box; }
    virtual bbox2<int> scissorBox() const { return state().scissorBox; }
    virtual void setScissorBox(const bbox2<int>& box) { state().scissorBox = box; }
    virtual int auxValue() const { return state().auxValue; }
    virtual void setAuxValue(const int& v) { state().auxValue = v; }
    virtual AuxRecord auxRecord(int key) const;
    virtual void setAuxRecord(int key, const AuxRecord& record) { state().auxRecords[key] = record; }
    virtual const Material& material() const { return state().material; }
    virtual void setMaterial(const Material& m) { state().material = m; }
    virtual DrawBuffer drawBuffer() const { return static_cast<DrawBuffer>(state().drawBuffer); }
    virtual void setDrawBuffer(DrawBuffer mode) { state().drawBuffer = mode; }
    virtual ColorMask colorMask() const { return state().colorMask; }
    virtual void setColorMask(const ColorMask& mask) { state().colorMask = mask; }
    virtual const FontDescription& font() const { return state().font; }
    virtual void setFont(const FontDescription& f) { state().font = f; }
    virtual bool lighting() const { return state().lighting; }
    virtual void setLighting(bool on) { state().lighting = on; }
    virtual bool blending() const { return state().blending; }
    virtual void setBlending(bool on) { state().blending = on; }
    virtual bool cullFace() const { return state().enable_culling; }
    virtual void setCullFace(bool on) { state().enable_culling = on; }
    virtual bool scissorTest() const { return state().scissorTest; }
    virtual void setScissorTest(bool on) { state().scissorTest = on; }
    virtual bool depthTest() const { return state().depthTest; }
    virtual void setDepthTest(bool on) { state().depthTest = on; }
    virtual bool bufferObjectsEnabled() const { return bufferObjects_; }
    virtual void setBufferObjectsEnabled(bool on) { bufferObjects_ = on; }
    virtual uint64_t bufferBudget() const { return bufferBudget_; }
    // Stores the budget in MiB and the faces one buffer may hold (budget x
    // 1 MiB / 120 bytes). A budget below kMinimumBufferBudget MiB is raised
    // to it: a hand-edited 0 would give buffers without faces.
    virtual void setBufferBudget(uint64_t mib);
    virtual bool mipmaps() const { return state().mipmaps; }
    virtual void setMipmaps(bool on) { state().mipmaps = on; }
    virtual bool stencilTest() const { return state().stencilTest; }
    virtual void setStencilTest(bool on) { state().stencilTest = on; }
    virtual bool auxFlag() const { return state().auxFlag; }
    virtual void setAuxFlag(bool on) { state().auxFlag = on; }
    virtual bool runtimeNormals() const { return state().runtimeNormals; }
    virtual void setRuntimeNormals(bool on) { state().runtimeNormals = on; }
    virtual bool matcap() const { return matcap_; }
    virtual void setMatcap(bool on) { matcap_ = on; }
    virtual bool isDepthColor() const { return depthColor_; }
    virtual void setDepthColor(bool on) { depthColor_ = on; }
    virtual CompareFunction depthFunction() const { return static_cast<CompareFunction>(state().depthFunction); }
    virtual void setDepthFunction(CompareFunction f) { state().depthFunction = f; }
    virtual StencilOps stencilOps(bool backFace) const;
    virtual void setStencilOps(bool backFace, const StencilOps& ops);
    // Front face first, then back face.
    virtual void setStencilOps(const StencilOps& ops);
    virtual CompareFunction stencilFunction() const { return static_cast<CompareFunction>(state().stencilFunction); }
    virtual int stencilReference() const { return state().stencilReference; }
    virtual void setStencilFunction(CompareFunction comp, int ref);

    // ---- device queries
    virtual bool isOpenGLES() const = 0;
    virtual bool instancingSupported() const = 0;
    virtual bool isVertexFormatSupported(VertexFormat format) const = 0;
    virtual uint64_t availableVideoMemory() = 0;

    // ---- state stack and modes
    virtual void save();
    // Pops the current state and re-applies the one below through the setters;
    // with one record left it warns on standard error and keeps it.
    virtual void restore();
    // Drawing in logical window pixels, origin bottom-left.
    virtual void begin2D();
    // Drawing in world coordinates through the camera.
    virtual void end2D();
    virtual bool is2D() const { return is2D_; }

    // ---- frame buffer
    virtual void clear(const Color4& color, int stencil) = 0;
    virtual void clearDepth() = 0;
    // Depth values 0..1 of the rectangle, rows bottom-up, w x h floats.
    virtual void readDepth(int x, int y, int w, int h, float* dst) = 0;
    virtual void checkFramebuffers() = 0;
    virtual void clearStencil(int stencil) = 0;
    // w x h bytes, rows bottom-up and tightly packed.
    virtual void readStencil(int x, int y, int w, int h, uint8_t* dst) = 0;
    virtual int getError() = 0;

    // ---- draws (count is a number of primitives)
    virtual void drawMesh(const RendererMesh& mesh);
    virtual void drawPrimitives(PrimitiveType type, size_t count, const void* vertices, VertexFormat format,
                                size_t first) = 0;
    virtual void drawVertexBuffer(PrimitiveType type, size_t count, VertexBuffer* vbuffer, size_t first) = 0;
    virtual void drawIndexedPrimitives(PrimitiveType type, size_t count, const void* vertices, VertexFormat format,
                                       const void* indices, IndexFormat iformat, size_t first) = 0;
    virtual void drawBuffers(PrimitiveType type, size_t count, VertexBuffer* vbuffer, IndexBuffer* ibuffer,
                             size_t first) = 0;
    virtual void drawIndexedPrimitivesInstances(PrimitiveType type, size_t count, const void* vertices,
                                                VertexFormat format, const void* indices, IndexFormat iformat,
                                                size_t first, size_t instances, const float* instance_mvps,
                                                const float* instance_model_views) = 0;
    virtual void drawText(const vector2<double>& point, const std::string& text, const Color4& color,
                          const TextOptions& options) = 0;
    virtual void drawText(const vector3<double>& point, const std::string& text, const Color4& color,
                          const TextOptions& options) = 0;
    virtual void drawIcon(const vector2<double>& point, const GLIcon& icon) = 0;

    // ---- resources (owned by the renderer; release lowers the use count,
    // collectGarbage deletes what nobody uses)
    virtual Texture* createTextureFromImage(const any_image& image, TextureWrap wrap, TextureFilter filter) = 0;
    virtual Texture* createTexture(const any_image& image, TextureWrap wrap, TextureFilter filter) = 0;
    virtual void updateTexture(Texture* texture, const any_image& data, int shift_x, int shift_y) = 0;
    virtual void releaseIndexBuffer(IndexBuffer* buffer) = 0;
    virtual void releaseVertexBuffer(VertexBuffer* buffer) = 0;
    virtual void releaseTexture(Texture* texture) = 0;
    virtual VertexBuffer* createVertexBuffer(VertexFormat format, size_t count, const void* data) = 0;
    virtual void* lockVertexBuffer(VertexBuffer* buffer) = 0;
    virtual void unlockVertexBuffer(VertexBuffer* buffer) = 0;
    virtual IndexBuffer* createIndexBuffer(IndexFormat format, size_t count, const void* data) = 0;
    virtual void* lockIndexBuffer(IndexBuffer* buffer) = 0;
    virtual void unlockIndexBuffer(IndexBuffer* buffer) = 0;
    virtual void collectGarbage() = 0;

    virtual const State& state() const;
    virtual State& state();
    // Buffer objects on and ceil(bytes / 1 MiB) within the budget.
    virtual bool fitsBufferBudget(size_t bytes) const;

    // ---- non-virtual helpers
    // Applies a whole record through the virtual setters.
    void setState(const State& record);
    void setViewport(int x, int y, int w, int h) { setViewport(bbox2<int>{{x, y}, {x + w, y + h}}); }
    void setScissorBox(int x, int y, int w, int h) { setScissorBox(bbox2<int>{{x, y}, {x + w, y + h}}); }
    // Device pixels per logical pixel (mean of both axes) and per axis.
    double pixelScale() const;
    vector2<double> pixelScaleXY() const;
    const ChannelLayout& pixelLayout() const { return pixelLayout_; }
    void setPixelLayout(const ChannelLayout& layout) { pixelLayout_ = layout; }
    const matrix4x4<double>& cameraView() const { return cameraView_; }
    const matrix4x4<double>& cameraProjection() const { return cameraProjection_; }
    uint64_t maxFacesPerBuffer() const { return maxFacesPerBuffer_; }
    // The point through cameraView, divided by w.
    vector3<float> toEye(const vector3<double>& p) const;

    // Sphere meshes (unit radius, cached per tessellation).
    void drawSphere(const vector3<double>& centre, double radius, int slices, int stacks);
    const RendererMesh* sphereMesh(int slices, int stacks);
    static std::unique_ptr<RendererMesh> generateSphere(float radius, unsigned slices, unsigned stacks);

    // Immediate helpers: 2D ones in window pixels, 3D ones in world points
    // moved to eye coordinates on the processor. Each builds its vertices in
    // the formats of its pair that the implementation accepts.
    void drawLine2D(const vector2<double>& a, const vector2<double>& b, const Color4& color);
    void drawRect2D(const vector2<double>& a, const vector2<double>& b, const Color4& color);
    void fillRect2D(const vector2<double>& a, const vector2<double>& b, const Color4& color);
    void fillQuad2D(const vector2<double>& p0, const vector2<double>& p1, const vector2<double>& p2,
                    const vector2<double>& p3, const Color4& color);
    void drawCircle2D(const vector2<double>& centre, double radius, const Color4& color);
    void fillCircle2D(const vector2<double>& centre, double radius, const Color4& color);
    void drawPolygon2D(const std::vector<vector2<double>>& points, const Color4& color);
    void fillPolygon2D(const std::vector<vector2<double>>& points, const Color4& color);
    void drawLine(const vector3<double>& a, const vector3<double>& b, const Color4& color);
    void drawPolygon3D(const std::vector<vector3<double>>& points, const Color4& color);
    void drawCircle3D(const vector3<double>& centre, const vector3<double>& normal, double radius,
                      const Color4& color);
    void fillQuad3D(const vector3<double>& c0, const vector3<double>& c1, const vector3<double>& c2,
                    const vector3<double>& c3, const Color4& color);
    void drawBoxEdges(const OrientedBox& box, const Color4& color);

    // Vertices (or indices) that n primitives of a type use; bytes of one
    // vertex or index of a format (0 for unknown values).
    static size_t countElements(PrimitiveType type, size_t n);
    static size_t vertexSize(int format);
    static size_t indexSize(int format);

    // The smallest buffer budget setBufferBudget accepts, in MiB.
    static constexpr uint64_t kMinimumBufferBudget = 1;

private:
    void drawPair2D(PrimitiveType type, size_t count, const std::vector<vector2<double>>& points,
                    const Color4& color);

    matrix4x4<double> cameraView_{};
    matrix4x4<double> cameraProjection_{};
    ChannelLayout pixelLayout_;
    bool matcap_ = false;
    bool depthColor_ = false;
    std::map<std::pair<int, int>, std::shared_ptr<RendererMesh>> sphereMeshes_;
    std::vector<State> states_;
    bool bufferObjects_ = false;
    uint64_t bufferBudget_ = ~uint64_t(0);
    uint64_t maxFacesPerBuffer_ = ~uint64_t(0);
    bool is2D_ = false;
};

} // namespace omb
