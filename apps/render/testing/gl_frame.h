#pragma once
// Drawing support of the tests and benchmarks: one virtual display per
// process (Mesa's software rasteriser under Xvfb), an OpenGL context of Qt's
// default format on an offscreen surface, a framebuffer object to draw into,
// and an initialised RendererQGL whose camera and viewport cover it.

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "apps/render/renderer_qgl.h"
#include "apps/render/testing/virtual_display.h"
#include "image/typed_image.h"

// The leak checker's switch, present only in sanitizer builds.
extern "C" {
void __lsan_disable() __attribute__((weak));
void __lsan_enable() __attribute__((weak));
}

namespace omb::rendertest {

// Qt's offscreen platform opens its X connection with the first context and
// keeps what it allocates there until the process ends; the leak checker
// cannot see those allocations through Mesa's frames, so they are made with
// it paused.
class LeakCheckPause {
public:
    LeakCheckPause()
    {
        if (__lsan_disable) __lsan_disable();
    }
    ~LeakCheckPause()
    {
        if (__lsan_enable) __lsan_enable();
    }
};

// Starts Xvfb once and points DISPLAY at it (before the first context is
// made); the server lives until the process ends. Empty when it cannot run.
inline const std::string& virtualDisplay()
{
    static const std::string name = [] {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return std::string();
        static test::VirtualDisplay display;
        if (!display.name().empty()) {
            setenv("DISPLAY", display.name().c_str(), 1);
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        }
        return display.name();
    }();
    return name;
}

// An offscreen frame of width x height with depth and stencil, and a
// renderer drawing into it with a camera of the same size.
class GLFrame {
public:
    GLFrame(int width, int height) : width_(width), height_(height)
    {
        if (virtualDisplay().empty()) return;
        LeakCheckPause pause;
        context_ = std::make_unique<QOpenGLContext>();
        if (!context_->create()) return;
        surface_ = std::make_unique<QOffscreenSurface>();
        surface_->setFormat(context_->format());
        surface_->create();
        if (!context_->makeCurrent(surface_.get())) return;
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        fbo_ = std::make_unique<QOpenGLFramebufferObject>(width, height, format);
        if (!fbo_->isValid() || !fbo_->bind()) return;
        renderer_ = std::make_unique<RendererQGL>();
        std::ostringstream silence;
        auto* previous = std::cout.rdbuf(silence.rdbuf());
        renderer_->initialize();
        std::cout.rdbuf(previous);
        Renderer::Camera camera;
        camera.width = width;
        camera.height = height;
        camera.transform = matrix4x4<double>::identity();
        camera.left = -1, camera.right = 1, camera.bottom = -1, camera.top = 1;
        camera.near = 1, camera.far = 100;
        camera.perspective = true;
        renderer_->setCamera(camera);
        renderer_->setViewport(0, 0, width, height);
        renderer_->end2D();
        // One draw of each program while the leak checker is paused: the
        // first draws make the driver's one-time allocations.
        const float vertex[10] = {};
        for (auto format : {Renderer::V3F, Renderer::C4UB_V3F, Renderer::T2F_V3F, Renderer::C4F_N3F_V3F})
            renderer_->drawPrimitives(Renderer::Points, 1, vertex, format, 0);
        renderer_->clear({0, 0, 0, 0}, 0);
        ok_ = true;
    }
    ~GLFrame()
    {
        if (context_ && surface_) context_->makeCurrent(surface_.get());
        renderer_.reset();
        fbo_.reset();
        if (context_) context_->doneCurrent();
    }
    GLFrame(const GLFrame&) = delete;
    GLFrame& operator=(const GLFrame&) = delete;

    bool ok() const { return ok_; }
    RendererQGL& renderer() { return *renderer_; }
    QOpenGLContext* context() const { return context_.get(); }
    void makeCurrent() { context_->makeCurrent(surface_.get()), fbo_->bind(); }
    void doneCurrent() { context_->doneCurrent(); }
    int width() const { return width_; }
    int height() const { return height_; }

    // The colour buffer as RGBA, row 0 the bottom row.
    typed_image<uint8_t> readColor()
    {
        typed_image<uint8_t> image(uint64_t(width_), uint64_t(height_), 4);
        QOpenGLFunctions* f = context_->functions();
        f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        f->glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, image.row(0));
        return image;
    }

private:
    int width_, height_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    std::unique_ptr<RendererQGL> renderer_;
    bool ok_ = false;
};

} // namespace omb::rendertest
