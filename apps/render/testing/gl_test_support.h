#pragma once
// Test support for drawing tests (gl_frame.h) and the check that skips them
// where Xvfb is missing.

#include <gtest/gtest.h>

#include "apps/render/testing/gl_frame.h"
#include "base/testing/outside_tools.h"

namespace omb::rendertest {

// The software rasteriser draws on the calling thread alone in tests: its
// worker threads keep allocations the leak checker cannot attribute.
inline const bool kSingleThreadedRasteriser = (setenv("LP_NUM_THREADS", "0", 0), true);

} // namespace omb::rendertest

#define OMB_REQUIRE_GL(frame)                                                                                          \
    do {                                                                                                               \
        if (::omb::rendertest::virtualDisplay().empty()) OMB_SKIP_OR_FAIL("Xvfb is not installed (package xvfb)");   \
        ASSERT_TRUE((frame).ok()) << "no OpenGL context on the virtual display";                                       \
    } while (0)
