#pragma once
// Test support for the atlas maps and the atlas-aware filters: small
// position maps made in the test, the two-chart strip whose charts share an
// edge in 3D, and running the Python reference of delighting/toolkit/tools.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>
#include <memory>
#include <string>

#include "delighting/atlas/position_map_raster.h"
#include "dense/testing/position_maps.h"
#include "document/mesh/mesh.h"
#include "image/detail/dispatch.h"
#include "image/testing/oracle.h"
#include "image/typed_image.h"

namespace omb::atlastest {

// A double stored in T: integers saturate at the top, floats round.
template <class T>
T sampleFromDouble(double d)
{
    if constexpr (isIntegerPixel<T>) {
        if (d >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        return static_cast<T>(d);
    } else {
        return T(static_cast<float>(d));
    }
}

// A one-channel image of the type with the values row by row.
inline any_image imageOf(DataType type, uint64_t w, uint64_t h, const std::vector<double>& values)
{
    any_image image(w, h, 1, type);
    dispatchPixelType(type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        typed_image<T> v(image);
        for (uint64_t i = 0; i < w * h; ++i) v.at(i % w, i / w) = sampleFromDouble<T>(values.at(i));
    });
    return image;
}

inline double sampleAt(const any_image& image, uint64_t x, uint64_t y, uint64_t c = 0)
{
    return dispatchPixelType(image.dataType(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        return toDouble(typed_image<T>(image).at(x, y, c));
    });
}

using densetest::positionsOf;

// Every texel on one chart, at (x, y, 0): no border and no teleport link.
inline typed_image<float> seamlessPositions(uint64_t w, uint64_t h)
{
    return positionsOf(w, h, [](int, int) { return true; }, [](int x, int y) { return vector3<float>{float(x), float(y), 0.0f}; });
}

// A strip over [0, 2] x [0, 1], its corners lifted off z = 0 by different
// heights (so that texel distances seldom tie), cut at x = 1 into two charts of n x n
// texels each, laid out in one page of 5n x (n + 2) texels with chart B
// (x in [1, 2]) left of chart A (x in [0, 1]): B at page columns n/2 ...,
// A at columns 3n ..., both one texel above the bottom of the page.
struct SeamStrip {
    int n = 8;
    std::shared_ptr<Mesh> mesh;
    PageSizes pages;
    uint64_t width() const { return uint64_t(5 * n); }
    uint64_t height() const { return uint64_t(n + 2); }
};

inline SeamStrip makeSeamStrip(int n = 8)
{
    SeamStrip s;
    s.n = n;
    s.mesh = std::make_shared<Mesh>();
    Mesh& m = *s.mesh;
    m.vertices = {{0, 0, 0, 0}, {1, 0, 0.02f, 0}, {2, 0, 0.07f, 0}, {0, 1, 0.05f, 0}, {1, 1, 0.11f, 0}, {2, 1, 0.013f, 0}};
    const float W = float(5 * n), H = float(n + 2);
    const float a0 = float(3 * n) / W, a1 = float(4 * n) / W, b0 = float(n / 2) / W, b1 = float(n / 2 + n) / W;
    const float v0 = 1.0f / H, v1 = float(n + 1) / H;
    m.texCoords = {{a0, v0}, {a1, v0}, {a0, v1}, {a1, v1}, {b0, v0}, {b1, v0}, {b0, v1}, {b1, v1}};
    // Chart A: vertices 0, 1, 3, 4; chart B: vertices 1, 2, 4, 5.
    m.faces = {{{0, 1, 3}}, {{1, 4, 3}}, {{1, 2, 4}}, {{2, 5, 4}}};
    m.texFaces = {{{0, 1, 2}, 0}, {{1, 3, 2}, 0}, {{4, 5, 6}, 0}, {{5, 7, 6}, 0}};
    s.pages[0] = {s.width(), s.height()};
    return s;
}

// Runs delighting/toolkit/tools/atlas_oracle.py; 77 when it cannot run here.
inline int runAtlasOracle(const std::string& args)
{
    return imagetest::runPythonScript("delighting/toolkit/tools", "atlas_oracle.py", args);
}

} // namespace omb::atlastest

#define OMB_RUN_ATLAS_ORACLE(args)                                                                                     \
    do {                                                                                                               \
        const int rc_ = ::omb::atlastest::runAtlasOracle(args);                                                          \
        if (rc_ == 77) GTEST_SKIP() << "python3 with numpy and scipy is not installed";                                \
        ASSERT_EQ(rc_, 0) << "atlas oracle failed: " << (args);                                                        \
    } while (0)
