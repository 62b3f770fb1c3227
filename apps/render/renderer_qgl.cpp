// RendererQGL: set-up, call checking, render state, clears and reads,
// registries and resources. Draws are in renderer_qgl_draw.cpp.

#include "apps/render/renderer_qgl.h"

#include <QFont>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QSurfaceFormat>

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "apps/render/gpu_resource_cache.h"
#include "apps/render/renderer_qgl_internal.h"
#include "apps/render/renderer_qgl_programs.h"
#include "apps/shell/crash_reporter.h"
#include "base/errors.h"
#include "image/channel_ops.h"
#include "image/convert.h"
#include "image/kernels/coverage.h"
#include "image/resample.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_PROGRAM_POINT_SIZE
#define GL_PROGRAM_POINT_SIZE 0x8642
#endif

namespace omb {

namespace {

struct Enumerant {
    const char* name;
    const char* value;
};

// The enumerants that the renderer's call texts spell, as the Khronos
// headers write their values.
const Enumerant kEnumerants[] = {
    {"GL_BLEND", "0x0BE2"},
    {"GL_CULL_FACE", "0x0B44"},
    {"GL_SCISSOR_TEST", "0x0C11"},
    {"GL_DEPTH_TEST", "0x0B71"},
    {"GL_STENCIL_TEST", "0x0B90"},
    {"GL_POLYGON_OFFSET_FILL", "0x8037"},
    {"GL_PROGRAM_POINT_SIZE", "0x8642"},
    {"GL_TEXTURE_2D", "0x0DE1"},
    {"GL_SRC_ALPHA", "0x0302"},
    {"GL_ONE_MINUS_SRC_ALPHA", "0x0303"},
    {"GL_FRONT", "0x0404"},
    {"GL_BACK", "0x0405"},
    {"GL_TRUE", "1"},
    {"GL_FALSE", "0"},
    {"GL_COLOR_BUFFER_BIT", "0x00004000"},
    {"GL_DEPTH_BUFFER_BIT", "0x00000100"},
    {"GL_STENCIL_BUFFER_BIT", "0x00000400"},
    {"GL_DEPTH_COMPONENT", "0x1902"},
    {"GL_STENCIL_INDEX", "0x1901"},
    {"GL_FLOAT", "0x1406"},
    {"GL_UNSIGNED_BYTE", "0x1401"},
    {"GL_UNSIGNED_SHORT", "0x1403"},
    {"GL_UNSIGNED_INT", "0x1405"},
    {"GL_ARRAY_BUFFER", "0x8892"},
    {"GL_ELEMENT_ARRAY_BUFFER", "0x8893"},
    {"GL_STATIC_DRAW", "0x88E4"},
    {"GL_TEXTURE_WRAP_S", "0x2802"},
    {"GL_TEXTURE_WRAP_T", "0x2803"},
    {"GL_TEXTURE_MAG_FILTER", "0x2800"},
    {"GL_TEXTURE_MIN_FILTER", "0x2801"},
    {"GL_NEAREST", "0x2600"},
    {"GL_LINEAR", "0x2601"},
    {"GL_LINEAR_MIPMAP_LINEAR", "0x2703"},
    {"GL_RGBA", "0x1908"},
    {"GL_MAX_TEXTURE_SIZE", "0x0D33"},
    {"GL_MAX_VIEWPORT_DIMS", "0x0D3A"},
    {"GL_STEREO", "0x0C33"},
    {"GL_PACK_ALIGNMENT", "0x0D05"},
};

const char* const kErrorNames[] = {"Invalid enum",    "Invalid value", "Invalid operation",
                                   "Stack overflow",  "Stack underflow", "Out of memory"};

GLenum encodeCompareFunction(int f)
{
    switch (f) {
    case Renderer::Equal: return GL_EQUAL;
    case Renderer::Less: return GL_LESS;
    case Renderer::NotEqual: return GL_NOTEQUAL;
    case Renderer::Always: return GL_ALWAYS;
    }
    throw std::runtime_error("unsupported compare function");
}

GLenum encodeStencilOp(int op)
{
    switch (op) {
    case Renderer::Keep: return GL_KEEP;
    case Renderer::IncrementWrap: return GL_INCR_WRAP;
    case Renderer::DecrementWrap: return GL_DECR_WRAP;
    case Renderer::Zero: return GL_ZERO;
    }
    throw std::runtime_error("unsupported stencil op");
}

GLint encodeTextureWrap(int wrap)
{
    switch (wrap) {
    case Renderer::ClampToEdge: return GL_CLAMP_TO_EDGE;
    case Renderer::MirroredRepeat: return GL_MIRRORED_REPEAT;
    case Renderer::Repeat: return GL_REPEAT;
    }
    return 0;
}

GLenum encodeDrawBuffer(int mode)
{
    switch (mode) {
    case Renderer::BackLeft: return GL_BACK_LEFT;
    case Renderer::BackRight: return GL_BACK_RIGHT;
    }
    return GL_BACK;
}

GLsizei clampToInt(int64_t v) { return GLsizei(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

std::string reportCheck(int line, unsigned code)
{
    std::ostringstream out;
    out << "renderer_qgl line " << line;
    if (code >= 1280 && code <= 1285) out << ": " << kErrorNames[code - 1280];
    else out << ": error " << code;
    return out.str();
}

} // namespace

double scaleSize(const Renderer& renderer, double size)
{
    const double v = std::round(renderer.pixelScale() * size - 0.25);
    if (!std::isfinite(v)) return 1.0;
    return std::max(v, 1.0);
}

// ---------------------------------------------------------------- checking

std::string RendererQGL::failureText(const char* callText)
{
    std::string out;
    const size_t n = std::strlen(callText);
    size_t i = 0;
    while (i < n) {
        const bool wordStart = (i == 0 || !(std::isalnum(static_cast<unsigned char>(callText[i - 1])) ||
                                            callText[i - 1] == '_'));
        if (wordStart && std::strncmp(callText + i, "GL_", 3) == 0) {
            size_t j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(callText[j])) || callText[j] == '_')) ++j;
            const std::string word(callText + i, j - i);
            auto it = std::find_if(std::begin(kEnumerants), std::end(kEnumerants),
                                   [&](const Enumerant& e) { return word == e.name; });
            out += it != std::end(kEnumerants) ? it->value : word;
            i = j;
        } else {
            out += callText[i++];
        }
    }
    return out;
}

std::string RendererQGL::errorLine(int line, const char* callText, unsigned code)
{
    if (code == 0) return {};
    std::ostringstream out;
    out << "renderer_qgl line " << line << ": " << failureText(callText) << " failed: ";
    if (code >= 1280 && code <= 1285) out << kErrorNames[code - 1280];
    else out << "error " << code;
    return out.str();
}

void RendererQGL::checkCall(int line, const std::string& text)
{
    const GLenum code = gl_->glGetError();
    if (code != GL_NO_ERROR) std::cerr << errorLine(line, text.c_str(), code) << std::endl;
}

bool RendererQGL::isOpenGLESVersion(const std::string& version)
{
    return version.size() >= 9 && version.compare(0, 9, "OpenGL ES") == 0;
}

bool RendererQGL::instancingFrom(bool es, int major, int minor, const std::string& extensions, bool& needsAngle)
{
    needsAngle = false;
    bool on = es ? major >= 3 : (major > 3 || (major == 3 && minor >= 3));
    if (extensions.find("GL_ARB_draw_instanced") != std::string::npos &&
        extensions.find("GL_ARB_instanced_arrays") != std::string::npos)
        on = true;
    else if (extensions.find("GL_ANGLE_instanced_arrays") != std::string::npos)
        needsAngle = true;
    return on;
}

// ---------------------------------------------------------------- life cycle

RendererQGL::RendererQGL()
{
    state().lineWidth = 1.0;
    state().point_size = 1.0;
    state().drawBuffer = Back;
    state().lighting = true;
    Renderer::setBufferObjectsEnabled(true);
    Renderer::setBufferBudget(1024);
}

RendererQGL::~RendererQGL()
{
    gl::ResourceCache::instance()->clear();
    try {
        collectGarbage();
    } catch (...) {
    }
    textures_.clear();
    vertexBuffers_.clear();
    indexBuffers_.clear();
    deletePrograms();
    delete gl_;
}

void RendererQGL::deletePrograms()
{
    program_matcap_runtime_normals_.reset();
    program_matcap_.reset();
    program_textured_.reset();
    program_runtime_normals_.reset();
    program_shaded_.reset();
}

void RendererQGL::initialize()
{
    if (!gl_) gl_ = new QOpenGLExtraFunctions;
    OMB_GLCALL(586, "initializeOpenGLFunctions()", gl_->initializeOpenGLFunctions());
    context_ = QOpenGLContext::currentContext();
    auto text = [&](GLenum name, int line) {
        const GLubyte* s = gl_->glGetString(name);
        checkCall(line, "glGetString");
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    const std::string vendor = text(GL_VENDOR, 595);
    const std::string rendererName = text(GL_RENDERER, 596);
    const std::string version = text(GL_VERSION, 597);
    std::string extensions = text(GL_EXTENSIONS, 598);
    if (extensions.empty() && context_) {
        // A core-style context lists its extensions one by one.
        for (const QByteArray& e : context_->extensions()) extensions += e.toStdString() + " ";
    }
    setCrashAnnotation("OpenGLVendor", vendor);
    std::cout << "OpenGL Vendor: " << vendor << std::endl;
    setCrashAnnotation("OpenGLRenderer", rendererName);
    std::cout << "OpenGL Renderer: " << rendererName << std::endl;
    setCrashAnnotation("OpenGLVersion", version);
    std::cout << "OpenGL Version: " << version << std::endl;
    openGLES_ = isOpenGLESVersion(version);

    GLint maxTextureSize = 0;
    OMB_GLCALL(622, "glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size)",
               gl_->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize));
    setCrashAnnotation("OpenGLMaxTextureSize", std::to_string(maxTextureSize));
    std::cout << "Maximum Texture Size: " << maxTextureSize << std::endl;
    GLint dims[2] = {0, 0};
    OMB_GLCALL(629, "glGetIntegerv(GL_MAX_VIEWPORT_DIMS, max_viewport_size)",
               gl_->glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims));
    maxViewport_[0] = dims[0];
    maxViewport_[1] = dims[1];
    GLboolean stereo = GL_FALSE;
    if (!openGLES_) OMB_GLCALL(636, "glGetBooleanv(GL_STEREO, &stereo_enabled)", gl_->glGetBooleanv(GL_STEREO, &stereo));
    setCrashAnnotation("OpenGLStereo", stereo ? "Yes" : "No");
    std::cout << "Quad Buffered Stereo: " << (stereo ? "enabled" : "not enabled") << std::endl;
    OMB_GLCALL(641, "glEnable(GL_DEPTH_TEST)", gl_->glEnable(GL_DEPTH_TEST));
    OMB_GLCALL(642, "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
               gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    if (!openGLES_) OMB_GLCALL(646, "glEnable(GL_PROGRAM_POINT_SIZE)", gl_->glEnable(GL_PROGRAM_POINT_SIZE));
    setPixelLayout(ChannelLayout::fromPreset(openGLES_ ? ChannelLayout::PresetRGBA : ChannelLayout::PresetBGRA));

    if (QOpenGLContext* current = QOpenGLContext::currentContext()) {
        const QSurfaceFormat format = current->format();
        bool needsAngle = false;
        instancing_ = instancingFrom(openGLES_, format.majorVersion(), format.minorVersion(), extensions, needsAngle);
        if (needsAngle) {
            glDrawArraysInstancedANGLE =
                reinterpret_cast<DrawArraysInstancedANGLE>(current->getProcAddress("glDrawArraysInstancedANGLE"));
            glDrawElementsInstancedANGLE =
                reinterpret_cast<DrawElementsInstancedANGLE>(current->getProcAddress("glDrawElementsInstancedANGLE"));
            glVertexAttribDivisorANGLE =
                reinterpret_cast<VertexAttribDivisorANGLE>(current->getProcAddress("glVertexAttribDivisorANGLE"));
            if (glDrawArraysInstancedANGLE && glDrawElementsInstancedANGLE && glVertexAttribDivisorANGLE)
                instancing_ = true;
        }
    }
    program_shaded_ = std::make_unique<ShaderProgramShaded>();
    program_runtime_normals_ = std::make_unique<ShaderProgramRuntimeNormals>();
    program_textured_ = std::make_unique<ShaderProgramTextured>();
    program_matcap_ = std::make_unique<ShaderProgramMatcap>();
    program_matcap_runtime_normals_ = std::make_unique<ShaderProgramMatcapRuntimeNormals>();
}

bool RendererQGL::isVertexFormatSupported(VertexFormat format) const
{
    switch (format) {
    case V3F:
    case Format2:
    case C4UB_V3F:
    case C4F_N3F_V3F:
    case T2F_V3F:
    case T2F_N3F_V3F: return true;
    default: return false;
    }
}

uint64_t RendererQGL::availableVideoMemory()
{
    if (!gl_) return 0;
    GLint info[4] = {131072, 0, 0, 0};
    gl_->glGetIntegerv(0x9049 /* GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX */, info);
    gl_->glGetIntegerv(0x87FC /* GL_TEXTURE_FREE_MEMORY_ATI */, info);
    while (gl_->glGetError() != GL_NO_ERROR) {
    }
    return uint64_t(int64_t(info[0])) * 1024;
}

// ---------------------------------------------------------------- render state

void RendererQGL::setLineWidth(double width)
{
    Renderer::setLineWidth(width);
    OMB_GLCALL(834, "glLineWidth((float) (width ? scale_size(this, width) : 1.0))",
               gl_->glLineWidth(float(width ? scaleSize(*this, width) : 1.0)));
}

void RendererQGL::setPolygonOffset(float factor, float units)
{
    Renderer::setPolygonOffset(factor, units);
    if (factor == 0 && units == 0) {
        OMB_GLCALL(850, "glDisable(GL_POLYGON_OFFSET_FILL)", gl_->glDisable(GL_POLYGON_OFFSET_FILL));
    } else {
        OMB_GLCALL(847, "glPolygonOffset(factor, units)", gl_->glPolygonOffset(factor, units));
        OMB_GLCALL(848, "glEnable(GL_POLYGON_OFFSET_FILL)", gl_->glEnable(GL_POLYGON_OFFSET_FILL));
    }
}

void RendererQGL::setViewport(const bbox2<int>& box)
{
    // An empty box (the default) spans more than an int.
    const int64_t width = int64_t(box.max.x) - box.min.x, height = int64_t(box.max.y) - box.min.y;
    if (width > maxViewport_[0] || height > maxViewport_[1])
        std::cerr << "Maximum GL viewport size: " << maxViewport_[0] << "x" << maxViewport_[1] << ", but " << width
                  << "x" << height << " was queried!" << std::endl;
    Renderer::setViewport(box);
    OMB_GLCALL(875, "glViewport(new_viewport.x(), new_viewport.y(), width, height)",
               gl_->glViewport(box.min.x, box.min.y, clampToInt(width), clampToInt(height)));
}

void RendererQGL::setScissorBox(const bbox2<int>& box)
{
    Renderer::setScissorBox(box);
    OMB_GLCALL(882, "glScissor(scissor.x(), scissor.y(), scissor.width(), scissor.height())",
               gl_->glScissor(box.min.x, box.min.y, clampToInt(int64_t(box.max.x) - box.min.x),
                             clampToInt(int64_t(box.max.y) - box.min.y)));
}

void RendererQGL::setMaterial(const Material& material)
{
    const Material copy = material;
    Renderer::setMaterial(copy);
    if (!gl_) return;
    if (copy.texture)
        OMB_GLCALL(897, "glBindTexture(GL_TEXTURE_2D, (GLuint) (size_t) material.texture->handle)",
                   gl_->glBindTexture(GL_TEXTURE_2D, GLuint(copy.texture->handle)));
    else
        OMB_GLCALL(899, "glBindTexture(GL_TEXTURE_2D, 0)", gl_->glBindTexture(GL_TEXTURE_2D, 0));
}

void RendererQGL::setDrawBuffer(DrawBuffer mode)
{
    if (state().drawBuffer == mode) return;
    Renderer::setDrawBuffer(mode);
    OMB_GLCALL(918, "glDrawBuffer(mode)", ::glDrawBuffer(encodeDrawBuffer(mode)));
}

void RendererQGL::setColorMask(const ColorMask& mask)
{
    Renderer::setColorMask(mask);
    OMB_GLCALL(889,
               "glColorMask(mask.r ? GL_TRUE : GL_FALSE, mask.g ? GL_TRUE : GL_FALSE, mask.b ? GL_TRUE : GL_FALSE, "
               "mask.a ? GL_TRUE : GL_FALSE)",
               gl_->glColorMask(mask.r, mask.g, mask.b, mask.a));
}

#define OMB_SWITCH(on, lineOn, lineOff, cap, name)                                                                     \
    do {                                                                                                               \
        if (on) OMB_GLCALL(lineOn, "glEnable(" name ")", gl_->glEnable(cap));                                          \
        else OMB_GLCALL(lineOff, "glDisable(" name ")", gl_->glDisable(cap));                                          \
    } while (0)

void RendererQGL::setBlending(bool on)
{
    Renderer::setBlending(on);
    if (on && gl_)
        OMB_GLCALL(735, "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
                   gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    OMB_SWITCH(on, 736, 738, GL_BLEND, "GL_BLEND");
}

void RendererQGL::setCullFace(bool on)
{
    Renderer::setCullFace(on);
    OMB_SWITCH(on, 747, 749, GL_CULL_FACE, "GL_CULL_FACE");
}

void RendererQGL::setScissorTest(bool on)
{
    Renderer::setScissorTest(on);
    OMB_SWITCH(on, 758, 760, GL_SCISSOR_TEST, "GL_SCISSOR_TEST");
}

void RendererQGL::setDepthTest(bool on)
{
    Renderer::setDepthTest(on);
    OMB_SWITCH(on, 769, 771, GL_DEPTH_TEST, "GL_DEPTH_TEST");
}

void RendererQGL::setStencilTest(bool on)
{
    Renderer::setStencilTest(on);
    OMB_SWITCH(on, 824, 826, GL_STENCIL_TEST, "GL_STENCIL_TEST");
}

void RendererQGL::setMipmaps(bool on)
{
    if (on && !state().mipmaps && isOpenGLES()) std::cerr << "Warning: Mipmaps are not supported in ANGLE mode" << std::endl;
    Renderer::setMipmaps(on);
}

void RendererQGL::setDepthFunction(CompareFunction f)
{
    Renderer::setDepthFunction(f);
    OMB_GLCALL(930, "glDepthFunc(encodeCompareFunction(depth_function))", gl_->glDepthFunc(encodeCompareFunction(f)));
}

void RendererQGL::setStencilFunction(CompareFunction comp, int ref)
{
    Renderer::setStencilFunction(comp, ref);
    OMB_GLCALL(946, "glStencilFunc(encodeCompareFunction(comp), ref, GEOM_STENCIL_MASK)",
               gl_->glStencilFunc(encodeCompareFunction(comp), ref, 255));
}

void RendererQGL::setStencilOps(bool backFace, const StencilOps& ops)
{
    const StencilOps copy = ops;
    Renderer::setStencilOps(backFace, copy);
    const GLenum fail = encodeStencilOp(copy.fail), zFail = encodeStencilOp(copy.z_fail),
                 zPass = encodeStencilOp(copy.z_pass);
    OMB_GLCALL(940,
               "glStencilOpSeparate( back_face ? GL_BACK : GL_FRONT, encodeStencilOp(ops.fail), "
               "encodeStencilOp(ops.z_fail), encodeStencilOp(ops.z_pass) )",
               gl_->glStencilOpSeparate(backFace ? GL_BACK : GL_FRONT, fail, zFail, zPass));
}

// ---------------------------------------------------------------- frame buffer

void RendererQGL::clear(const Color4& color, int stencil)
{
    OMB_GLCALL(681, "glClearColor(color[0] / 255.f, color[1] / 255.f, color[2] / 255.f, color[3] / 255.f)",
               gl_->glClearColor(color[0] / 255.f, color[1] / 255.f, color[2] / 255.f, color[3] / 255.f));
    OMB_GLCALL(682, "glClearStencil((GLint) stencil)", gl_->glClearStencil(GLint(stencil)));
    OMB_GLCALL(683, "glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)",
               gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

void RendererQGL::clearDepth() { OMB_GLCALL(688, "glClear(GL_DEPTH_BUFFER_BIT)", gl_->glClear(GL_DEPTH_BUFFER_BIT)); }

void RendererQGL::clearStencil(int stencil)
{
    OMB_GLCALL(704, "glClearStencil(stencil)", gl_->glClearStencil(stencil));
    OMB_GLCALL(705, "glClear(GL_STENCIL_BUFFER_BIT)", gl_->glClear(GL_STENCIL_BUFFER_BIT));
}

// Read-backs write rows tightly packed, as the callers size them.
void RendererQGL::readDepth(int x, int y, int w, int h, float* dst)
{
    OMB_GLCALL(712, "glPixelStorei(GL_PACK_ALIGNMENT, 1)", gl_->glPixelStorei(GL_PACK_ALIGNMENT, 1));
    OMB_GLCALL(713, "glReadPixels(x, y, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, dst)",
               gl_->glReadPixels(x, y, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, dst));
}

void RendererQGL::readStencil(int x, int y, int w, int h, uint8_t* dst)
{
    OMB_GLCALL(720, "glPixelStorei(GL_PACK_ALIGNMENT, 1)", gl_->glPixelStorei(GL_PACK_ALIGNMENT, 1));
    OMB_GLCALL(721, "glReadPixels(x, y, w, h, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, dst)",
               gl_->glReadPixels(x, y, w, h, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, dst));
}

void RendererQGL::checkFramebuffers()
{
    const struct {
        GLenum target;
        const char* message;
        int line;
    } checks[] = {{GL_READ_FRAMEBUFFER, "incomplete geometry read framebuffer error", 695},
                  {GL_DRAW_FRAMEBUFFER, "incomplete geometry draw framebuffer error", 698}};
    for (const auto& c : checks) {
        const GLenum status = gl_->glCheckFramebufferStatus(c.target);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            const std::string message = std::string(c.message) + " " + std::to_string(unsigned(status));
            throw assertion_error("Assertion \"" + message + "\" failed at line " + std::to_string(c.line), message);
        }
    }
}

int RendererQGL::getError() { return gl_ ? int(gl_->glGetError()) : 0; }

// ---------------------------------------------------------------- registries

void RendererQGL::releaseTexture(Texture* texture)
{
    if (texture && texture->useCount > 0) --texture->useCount;
}

void RendererQGL::releaseVertexBuffer(VertexBuffer* buffer)
{
    if (buffer && buffer->useCount > 0) --buffer->useCount;
}

void RendererQGL::releaseIndexBuffer(IndexBuffer* buffer)
{
    if (buffer && buffer->useCount > 0) --buffer->useCount;
}

namespace {

template <class Buffer>
void* lockBuffer(Buffer* buffer)
{
    if (!buffer) return nullptr;
    if (buffer->handle == 0 || buffer->buffer) return buffer->buffer;
    buffer->buffer = new (std::nothrow) unsigned char[buffer->size ? buffer->size : 1];
    return buffer->buffer;
}

} // namespace

void* RendererQGL::lockVertexBuffer(VertexBuffer* buffer) { return lockBuffer(buffer); }
void* RendererQGL::lockIndexBuffer(IndexBuffer* buffer) { return lockBuffer(buffer); }

void RendererQGL::collectGarbage()
{
    // GL objects can only be deleted with this renderer's context current;
    // without it the released records wait for a call made while painting.
    const bool canDelete = gl_ && context_ && QOpenGLContext::currentContext() == context_;
    auto keep = [&](auto& registry, auto deleteObject) {
        size_t out = 0;
        for (size_t i = 0; i < registry.size(); ++i) {
            auto& record = registry[i];
            if (record->useCount != 0 || (record->handle != 0 && !canDelete)) {
                registry[out++] = std::move(record);
                continue;
            }
            if (record->handle != 0) deleteObject(*record);
        }
        registry.resize(out);
    };
    keep(textures_, [&](Texture& t) {
        GLuint h = GLuint(t.handle);
        OMB_GLCALL(2035, "glDeleteTextures(1, &h)", gl_->glDeleteTextures(1, &h));
        t.handle = 0;
    });
    keep(vertexBuffers_, [&](VertexBuffer& b) {
        GLuint h = GLuint(b.handle);
        OMB_GLCALL(2056, "glDeleteBuffers(1, &h)", gl_->glDeleteBuffers(1, &h));
        b.handle = 0;
        delete[] b.buffer;
        b.buffer = nullptr;
    });
    keep(indexBuffers_, [&](IndexBuffer& b) {
        GLuint h = GLuint(b.handle);
        OMB_GLCALL(2081, "glDeleteBuffers(1, &h)", gl_->glDeleteBuffers(1, &h));
        b.handle = 0;
        delete[] b.buffer;
        b.buffer = nullptr;
    });
}

void RendererQGL::setBufferObjectsEnabled(bool on)
{
    if (on == bufferObjectsEnabled()) return;
    Renderer::setBufferObjectsEnabled(on);
    for (auto& b : vertexBuffers_) {
        if (b->handle != 0 && gl_) {
            GLuint handle = GLuint(b->handle);
            OMB_GLCALL(787, "glDeleteBuffers(1, &handle)", gl_->glDeleteBuffers(1, &handle));
        }
        b->handle = 0;
        delete[] b->buffer;
        b->buffer = nullptr;
    }
    for (auto& b : indexBuffers_) {
        if (b->handle != 0 && gl_) {
            GLuint handle = GLuint(b->handle);
            OMB_GLCALL(801, "glDeleteBuffers(1, &handle)", gl_->glDeleteBuffers(1, &handle));
        }
        b->handle = 0;
        delete[] b->buffer;
        b->buffer = nullptr;
    }
}

// ---------------------------------------------------------------- buffers

template <class Buffer>
Buffer* RendererQGL::createBuffer(std::vector<std::shared_ptr<Buffer>>& registry, int format, size_t count,
                                  const void* data, bool vertex)
{
    const size_t size = count * (vertex ? vertexSize(format) : indexSize(format));
    GLuint handle = 0;
    if (fitsBufferBudget(size) && gl_) {
        const GLenum target = vertex ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
        if (vertex) {
            OMB_GLCALL(1882, "glGenBuffers(1, &handle)", gl_->glGenBuffers(1, &handle));
            OMB_GLCALL(1883, "glBindBuffer(GL_ARRAY_BUFFER, handle)", gl_->glBindBuffer(target, handle));
            OMB_GLCALL(1884, "glBufferData(GL_ARRAY_BUFFER, size, data, GL_STATIC_DRAW)",
                       gl_->glBufferData(target, GLsizeiptr(size), data, GL_STATIC_DRAW));
        } else {
            OMB_GLCALL(1955, "glGenBuffers(1, &handle)", gl_->glGenBuffers(1, &handle));
            OMB_GLCALL(1956, "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, handle)", gl_->glBindBuffer(target, handle));
            OMB_GLCALL(1957, "glBufferData(GL_ELEMENT_ARRAY_BUFFER, size, data, GL_STATIC_DRAW)",
                       gl_->glBufferData(target, GLsizeiptr(size), data, GL_STATIC_DRAW));
        }
        const GLenum error = gl_->glGetError();
        if (error != GL_NO_ERROR) std::cerr << reportCheck(vertex ? 1887 : 1960, error) << std::endl;
        if (vertex) OMB_GLCALL(1889, "glBindBuffer(GL_ARRAY_BUFFER, 0)", gl_->glBindBuffer(target, 0));
        else OMB_GLCALL(1962, "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)", gl_->glBindBuffer(target, 0));
        if (error != GL_NO_ERROR && handle != 0) {
            OMB_GLCALL(vertex ? 1891 : 1964, "glDeleteBuffers(1, &handle)", gl_->glDeleteBuffers(1, &handle));
            handle = 0;
        }
    }
    unsigned char* block = nullptr;
    if (handle == 0) {
        block = new (std::nothrow) unsigned char[size ? size : 1];
        if (!block) return nullptr;
        if (data) std::memcpy(block, data, size);
    }
    auto record = std::make_shared<Buffer>();
    record->handle = handle;
    record->buffer = block;
    record->format = format;
    record->count = count;
    record->size = size;
    registry.push_back(record);
    return record.get();
}

Renderer::VertexBuffer* RendererQGL::createVertexBuffer(VertexFormat format, size_t count, const void* data)
{
    return createBuffer(vertexBuffers_, format, count, data, true);
}

Renderer::IndexBuffer* RendererQGL::createIndexBuffer(IndexFormat format, size_t count, const void* data)
{
    return createBuffer(indexBuffers_, format, count, data, false);
}

template <class Buffer>
void RendererQGL::unlockBuffer(Buffer* b, bool vertex)
{
    if (!b || b->handle == 0 || !b->buffer) return;
    const GLuint handle = GLuint(b->handle);
    if (vertex) {
        OMB_GLCALL(1934, "glBindBuffer(GL_ARRAY_BUFFER, handle)", gl_->glBindBuffer(GL_ARRAY_BUFFER, handle));
        OMB_GLCALL(1935, "glBufferData(GL_ARRAY_BUFFER, resource->size, resource->buffer, GL_STATIC_DRAW)",
                   gl_->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b->size), b->buffer, GL_STATIC_DRAW));
        OMB_GLCALL(1936, "glBindBuffer(GL_ARRAY_BUFFER, 0)", gl_->glBindBuffer(GL_ARRAY_BUFFER, 0));
    } else {
        OMB_GLCALL(2007, "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, handle)",
                   gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, handle));
        OMB_GLCALL(2008, "glBufferData(GL_ELEMENT_ARRAY_BUFFER, resource->size, resource->buffer, GL_STATIC_DRAW)",
                   gl_->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b->size), b->buffer, GL_STATIC_DRAW));
        OMB_GLCALL(2009, "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)", gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    }
    delete[] b->buffer;
    b->buffer = nullptr;
}

void RendererQGL::unlockVertexBuffer(VertexBuffer* buffer) { unlockBuffer(buffer, true); }
void RendererQGL::unlockIndexBuffer(IndexBuffer* buffer) { unlockBuffer(buffer, false); }

// ---------------------------------------------------------------- textures

Renderer::Texture* RendererQGL::createTexture(const any_image& image, TextureWrap wrap, TextureFilter filter)
{
    if (image.empty() || image.channels() != 4 || !gl_) return nullptr;
    const bool enableMipmaps = state().mipmaps && !isOpenGLES() && filter == Linear;
    GLuint handle = 0;
    OMB_GLCALL(1753, "glGenTextures(1, &handle)", gl_->glGenTextures(1, &handle));
    OMB_GLCALL(1754, "glBindTexture(GL_TEXTURE_2D, handle)", gl_->glBindTexture(GL_TEXTURE_2D, handle));
    OMB_GLCALL(1756, "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, encodeTextureWrap(texture_wrap))",
               gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, encodeTextureWrap(wrap)));
    OMB_GLCALL(1757, "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, encodeTextureWrap(texture_wrap))",
               gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, encodeTextureWrap(wrap)));
    if (filter == Nearest) {
        OMB_GLCALL(1759, "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST)",
                   gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
        OMB_GLCALL(1760, "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST)",
                   gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    } else if (filter == Linear) {
        OMB_GLCALL(1762, "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR)",
                   gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        OMB_GLCALL(1763,
                   "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, enable_mipmaps ? GL_LINEAR_MIPMAP_LINEAR : "
                   "GL_LINEAR)",
                   gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                        enableMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    } else {
        std::cerr << "Undefined texture filter" << std::endl;
    }
    if (const GLenum e = gl_->glGetError()) std::cerr << reportCheck(1770, e) << std::endl;
    const int width = int(image.width()), height = int(image.height());
    GLint maxSize = 0;
    OMB_GLCALL(1777, "glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size)",
               gl_->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize));
    const int tw = std::min(width, int(maxSize)), th = std::min(height, int(maxSize));
    typed_image<uint8_t> pixels(image); // throws std::bad_cast for another sample type
    if (tw != width || th != height) {
        typed_image<uint8_t> resized;
        try {
            resized = image_resize_area(pixels, uint64_t(std::max(tw, 0)), uint64_t(std::max(th, 0)));
        } catch (const std::bad_alloc&) {
        }
        if (resized.empty()) {
            OMB_GLCALL(1820, "glBindTexture(GL_TEXTURE_2D, 0)", gl_->glBindTexture(GL_TEXTURE_2D, 0));
            OMB_GLCALL(1823, "glDeleteTextures(1, &handle)", gl_->glDeleteTextures(1, &handle));
            return nullptr;
        }
        resized.setChannelLayout(pixels.channelLayout());
        pixels = resized;
    }
    if (!pixels.isContiguous()) pixels = typed_image<uint8_t>(pixels.clone());
    const bool rgba = pixels.role(ChannelRed) == 0 && pixels.role(ChannelGreen) == 1 && pixels.role(ChannelBlue) == 2 &&
                      pixels.role(ChannelAlpha) == 3;
    const GLenum format = rgba ? GL_RGBA : GL_BGRA;
    OMB_GLCALL(1810,
               "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture_width, texture_height, 0, format, GL_UNSIGNED_BYTE, "
               "texture_buf)",
               gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
               gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, format, GL_UNSIGNED_BYTE, pixels.bytes()));
    const GLenum error = gl_->glGetError();
    if (enableMipmaps) OMB_GLCALL(1814, "glGenerateMipmap(GL_TEXTURE_2D)", gl_->glGenerateMipmap(GL_TEXTURE_2D));
    if (error) std::cerr << reportCheck(1816, error) << std::endl;
    OMB_GLCALL(1820, "glBindTexture(GL_TEXTURE_2D, 0)", gl_->glBindTexture(GL_TEXTURE_2D, 0));
    if (error) {
        OMB_GLCALL(1823, "glDeleteTextures(1, &handle)", gl_->glDeleteTextures(1, &handle));
        return nullptr;
    }
    auto record = std::make_shared<Texture>();
    record->handle = handle;
    textures_.push_back(record);
    return record.get();
}

Renderer::Texture* RendererQGL::createTextureFromImage(const any_image& image, TextureWrap wrap, TextureFilter filter)
{
    any_image pixels = typed_image<uint8_t>(image);
    if (pixels.empty()) return nullptr;
    if (pixels.channels() != 4) {
        pixels = image_convert(pixels, ChannelLayout::fromPreset(ChannelLayout::PresetRGBA), DataType8u);
        if (pixels.empty()) return nullptr;
    }
    pixels = image_flip(pixels, false, true);
    image_dilate_alpha(pixels);
    return createTexture(pixels, wrap, filter);
}

void RendererQGL::updateTexture(Texture* texture, const any_image& data, int shift_x, int shift_y)
{
    typed_image<uint8_t> pixels(data);
    if (!pixels.empty() && !pixels.isContiguous()) pixels = typed_image<uint8_t>(pixels.clone());
    OMB_GLCALL(1865, "glBindTexture(GL_TEXTURE_2D, (GLuint) (size_t) texture->handle)",
               gl_->glBindTexture(GL_TEXTURE_2D, GLuint(texture->handle)));
    OMB_GLCALL(1866,
               "glTexSubImage2D(GL_TEXTURE_2D, 0, (GLint) shift_x, (GLint) shift_y, (GLsizei) data.width(), (GLsizei) "
               "data.height(), GL_RGBA, GL_UNSIGNED_BYTE, data.ptr())",
               gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
               gl_->glTexSubImage2D(GL_TEXTURE_2D, 0, shift_x, shift_y, GLsizei(pixels.width()),
                                    GLsizei(pixels.height()), GL_RGBA, GL_UNSIGNED_BYTE, pixels.bytes()));
}

QFont fontFromDescription(const FontDescription& d, const QFont& fallback)
{
    if (!d.family.empty()) return QFont(QString::fromStdString(d.family), int(d.pointSize), d.weight, d.italic);
    QFont font = fallback;
    if (d.pointSize >= 0) font.setPointSize(int(d.pointSize));
    if (d.weight >= 0) font.setWeight(d.weight);
    font.setStyle(d.italic ? QFont::StyleItalic : QFont::StyleNormal);
    return font;
}

} // namespace omb
