#pragma once
// RendererQGL: the Renderer on OpenGL (a compatibility context 2.0 or later,
// or OpenGL ES 2/3), through Qt's OpenGL function table, with five shader
// programs. Every OpenGL call is annotated on the thread's crash-report
// context and checked once with glGetError; errors are printed on standard
// error as "renderer_qgl line <n>: <call> failed: <error>" and the
// operation goes on.
//
// All operations run on the thread whose OpenGL context was current at
// initialize(). collectGarbage() deletes OpenGL objects only while that
// context is current; called without it (a cache emptied from a timer or a
// destructor), it leaves them for the next call made while painting.

#include <memory>
#include <string>
#include <vector>

#include "apps/render/renderer.h"

class QOpenGLContext;
class QOpenGLExtraFunctions;
class QFont;

namespace omb {

class RendererQGL : public Renderer {
public:
    class ShaderProgram;
    class ShaderProgramShaded;
    class ShaderProgramRuntimeNormals;
    class ShaderProgramTextured;
    class ShaderProgramMatcap;
    class ShaderProgramMatcapRuntimeNormals;

    // No OpenGL call: lighting on, buffer objects on, a 1024 MiB budget.
    RendererQGL();
    // With the context current: empties the GPU resource cache, collects
    // garbage and deletes the programs.
    ~RendererQGL() override;

    // Binds the function table to the current context, logs the driver's
    // identity and limits (standard output and crash report), sets the
    // fixed state and builds the shader programs.
    void initialize() override;
    void setWidgetFunctions(RendererFunctions* functions) { widgetFunctions_ = functions; }
    void maxViewportSize(int& width, int& height) const
    {
        width = maxViewport_[0];
        height = maxViewport_[1];
    }

    bool isOpenGLES() const override { return openGLES_; }
    bool instancingSupported() const override { return instancing_; }
    bool isVertexFormatSupported(VertexFormat format) const override;
    uint64_t availableVideoMemory() override;

    void setLineWidth(double width) override;
    void setPolygonOffset(float factor, float units) override;
    void setViewport(const bbox2<int>& box) override;
    void setScissorBox(const bbox2<int>& box) override;
    void setMaterial(const Material& material) override;
    void setDrawBuffer(DrawBuffer mode) override;
    void setColorMask(const ColorMask& mask) override;
    void setBlending(bool on) override;
    void setCullFace(bool on) override;
    void setScissorTest(bool on) override;
    void setDepthTest(bool on) override;
    void setStencilTest(bool on) override;
    void setMipmaps(bool on) override;
    void setDepthFunction(CompareFunction f) override;
    void setStencilFunction(CompareFunction comp, int ref) override;
    void setStencilOps(bool backFace, const StencilOps& ops) override;
    using Renderer::setStencilOps;
    using Renderer::setViewport;
    using Renderer::setScissorBox;
    void setBufferObjectsEnabled(bool on) override;

    void clear(const Color4& color, int stencil) override;
    void clearDepth() override;
    void readDepth(int x, int y, int w, int h, float* dst) override;
    void checkFramebuffers() override;
    void clearStencil(int stencil) override;
    void readStencil(int x, int y, int w, int h, uint8_t* dst) override;
    int getError() override;

    void drawPrimitives(PrimitiveType type, size_t count, const void* vertices, VertexFormat format,
                        size_t first) override;
    void drawVertexBuffer(PrimitiveType type, size_t count, VertexBuffer* vbuffer, size_t first) override;
    void drawIndexedPrimitives(PrimitiveType type, size_t count, const void* vertices, VertexFormat format,
                               const void* indices, IndexFormat iformat, size_t first) override;
    void drawBuffers(PrimitiveType type, size_t count, VertexBuffer* vbuffer, IndexBuffer* ibuffer,
                     size_t first) override;
    void drawIndexedPrimitivesInstances(PrimitiveType type, size_t count, const void* vertices, VertexFormat format,
                                        const void* indices, IndexFormat iformat, size_t first, size_t instances,
                                        const float* instance_mvps, const float* instance_model_views) override;
    void drawText(const vector2<double>& point, const std::string& text, const Color4& color,
                  const TextOptions& options) override;
    void drawText(const vector3<double>& point, const std::string& text, const Color4& color,
                  const TextOptions& options) override;
    void drawIcon(const vector2<double>& point, const GLIcon& icon) override;

    Texture* createTextureFromImage(const any_image& image, TextureWrap wrap, TextureFilter filter) override;
    Texture* createTexture(const any_image& image, TextureWrap wrap, TextureFilter filter) override;
    void updateTexture(Texture* texture, const any_image& data, int shift_x, int shift_y) override;
    void releaseIndexBuffer(IndexBuffer* buffer) override;
    void releaseVertexBuffer(VertexBuffer* buffer) override;
    void releaseTexture(Texture* texture) override;
    VertexBuffer* createVertexBuffer(VertexFormat format, size_t count, const void* data) override;
    void* lockVertexBuffer(VertexBuffer* buffer) override;
    void unlockVertexBuffer(VertexBuffer* buffer) override;
    IndexBuffer* createIndexBuffer(IndexFormat format, size_t count, const void* data) override;
    void* lockIndexBuffer(IndexBuffer* buffer) override;
    void unlockIndexBuffer(IndexBuffer* buffer) override;
    void collectGarbage() override;

    // Live records of the three registries (released ones included until
    // the next collection).
    size_t textureCount() const { return textures_.size(); }
    size_t vertexBufferCount() const { return vertexBuffers_.size(); }
    size_t indexBufferCount() const { return indexBuffers_.size(); }

    // The checking frame's report for an error code of a call ("renderer_qgl
    // line 736: glEnable(0x0BE2) failed: Invalid enum"); empty for code 0.
    static std::string errorLine(int line, const char* callText, unsigned code);
    // The call text with every OpenGL enumerant written as its value.
    static std::string failureText(const char* callText);
    // The version text names an OpenGL ES context (ANGLE included).
    static bool isOpenGLESVersion(const std::string& version);
    // Instancing from the context version and the extension text; sets
    // needsAngle when only the ANGLE entry points offer it.
    static bool instancingFrom(bool es, int major, int minor, const std::string& extensions, bool& needsAngle);

private:
    void checkCall(int line, const std::string& text);
    // Vertex set-up and clean-up around one draw; false for a format that
    // is not drawn.
    bool setupVertices(VertexFormat format, const void* vertices, const float* instance_mvps,
                       const float* instance_model_views);
    void cleanupVertices(VertexFormat format);
    void vertexAttribDivisor(int location, unsigned divisor);
    void arrayDraw(PrimitiveType type, size_t count, size_t first);
    void elementDraw(PrimitiveType type, size_t count, size_t offset, const void* indices, IndexFormat iformat,
                     bool instanced, size_t instances);
    template <class Buffer>
    Buffer* createBuffer(std::vector<std::shared_ptr<Buffer>>& registry, int format, size_t count, const void* data,
                         bool vertex);
    template <class Buffer>
    void unlockBuffer(Buffer* buffer, bool vertex);
    void deletePrograms();

    QOpenGLExtraFunctions* gl_ = nullptr;
    QOpenGLContext* context_ = nullptr;
    using DrawArraysInstancedANGLE = void (*)(unsigned, int, int, int);
    using DrawElementsInstancedANGLE = void (*)(unsigned, int, unsigned, const void*, int);
    using VertexAttribDivisorANGLE = void (*)(unsigned, unsigned);
    DrawArraysInstancedANGLE glDrawArraysInstancedANGLE = nullptr;
    DrawElementsInstancedANGLE glDrawElementsInstancedANGLE = nullptr;
    VertexAttribDivisorANGLE glVertexAttribDivisorANGLE = nullptr;
    std::unique_ptr<ShaderProgramShaded> program_shaded_;
    std::unique_ptr<ShaderProgramRuntimeNormals> program_runtime_normals_;
    std::unique_ptr<ShaderProgramTextured> program_textured_;
    std::unique_ptr<ShaderProgramMatcap> program_matcap_;
    std::unique_ptr<ShaderProgramMatcapRuntimeNormals> program_matcap_runtime_normals_;
    std::vector<std::shared_ptr<Texture>> textures_;
    std::vector<std::shared_ptr<VertexBuffer>> vertexBuffers_;
    std::vector<std::shared_ptr<IndexBuffer>> indexBuffers_;
    RendererFunctions* widgetFunctions_ = nullptr;
    int maxViewport_[2] = {0, 0};
    bool openGLES_ = false;
    bool instancing_ = false;
};

// A platform font from a description; an empty family takes the fallback
// font and replaces its size and weight where the description gives them.
QFont fontFromDescription(const FontDescription& description, const QFont& fallback);

} // namespace omb
