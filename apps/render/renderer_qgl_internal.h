#pragma once
// The checking frame of RendererQGL's OpenGL calls (internal to the
// renderer): the call text is pushed on the crash-report context, the call
// made, one glGetError read and reported, and the text popped. Before
// initialize() nothing is called.

#include <string>

#include "apps/shell/crash_reporter.h"

#define OMB_GLCALL(line, text, ...)                                                                                    \
    do {                                                                                                               \
        if (!gl_) break;                                                                                               \
        ::omb::CrashContextGuard omb_gl_guard_(std::string(text) + " at line " + std::to_string(line));               \
        __VA_ARGS__;                                                                                                   \
        checkCall((line), (text));                                                                                     \
    } while (0)

namespace omb {

class Renderer;

// The size in device pixels of a size in logical pixels: pixel scale x size
// - 0.25, rounded, at least 1.
double scaleSize(const Renderer& renderer, double size);

} // namespace omb
