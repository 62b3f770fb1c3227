#pragma once
// Texture-space rasterising. Raster space of a page of W x H texels: x along
// u, y along v, both upwards; the texel in column x and raster row y has its
// centre at (x, y) and lies in image row H - 1 - y. A texture coordinate
// (u, v) maps to the raster point (W u - 0.5, H v - 0.5).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/failure.h"
#include "base/geom/vector.h"

namespace omb {

// The raster point of texture coordinate (u, v) on a page of width x height:
// the products in float, the half texel taken off in double.
inline vector2<double> rasterPoint(float u, float v, uint64_t width, uint64_t height)
{
    return {static_cast<double>(static_cast<float>(width) * u) - 0.5,
            static_cast<double>(static_cast<float>(height) * v) - 0.5};
}

// A raster point rounded down to integer texel units (kept within +-2^29,
// so that products of differences fit 64 bits). Rounding down, not toward
// zero: a face's copy one tile over gets the same corners moved by the page
// size, so both interpolate alike.
inline vector2<int32_t> cornerTexel(const vector2<double>& p)
{
    static constexpr double limit = 536870912.0;
    auto cut = [](double v) {
        if (!(v == v)) return int32_t(0);
        return static_cast<int32_t>(std::floor(std::clamp(v, -limit, limit)));
    };
    return {cut(p.x), cut(p.y)};
}

// What a texel operation knows of the face being drawn: its corners
// rounded down to integer texel positions and one value per corner (the vertex
// normals, or the corner colours of the mesh blur).
struct TexelFace {
    vector2<int32_t> corners[3];
    vector3<float> corner_normals[3];
};

// Barycentric weights of texel p in the triangle a, b, c: doubled areas in
// integers, the division in float; the weight of c is 1 minus the other two.
// A degenerate triangle gives 1/3 each. Weights of texels near an edge may
// lie slightly outside 0..1 because the corners are rounded down.
inline vector3<float> barycentricWeights(const vector2<int32_t>& a, const vector2<int32_t>& b,
                                         const vector2<int32_t>& c, const vector2<int32_t>& p)
{
    const int64_t e = int64_t(b.x - a.x) * int64_t(c.y - a.y) - int64_t(b.y - a.y) * int64_t(c.x - a.x);
    if (e == 0) return {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
    const float area = static_cast<float>(e);
    const int64_t na = int64_t(b.x - p.x) * int64_t(c.y - p.y) - int64_t(c.x - p.x) * int64_t(b.y - p.y);
    const int64_t nb = int64_t(c.x - p.x) * int64_t(a.y - p.y) - int64_t(a.x - p.x) * int64_t(c.y - p.y);
    const float wa = static_cast<float>(na) / area;
    const float wb = static_cast<float>(nb) / area;
    return {wa, wb, 1.0f - wa - wb};
}

inline vector3<float> barycentricWeights(const TexelFace& face, int32_t x, int32_t y)
{
    return barycentricWeights(face.corners[0], face.corners[1], face.corners[2], {x, y});
}

namespace detail {

// Position on row r of the edge from p to q (p the lower corner in y): every
// face sharing the edge computes it from the same operands, so texel centres
// on a shared edge fall to exactly one of the faces.
inline double edgeX(const vector2<double>& p, const vector2<double>& q, double r)
{
    return p.x + (r - p.y) * ((q.x - p.x) / (q.y - p.y));
}

// trunc(v + 1) confined to [lo, hi]; NaN gives lo.
inline int32_t clippedTruncPlusOne(double v, int32_t lo, int32_t hi)
{
    const double t = std::trunc(v + 1.0);
    if (!(t > lo)) return lo;
    if (t > hi) return hi;
    return static_cast<int32_t>(t);
}

} // namespace detail

// Calls action(x, y) for every texel centre (x, y) of the triangle a, b, c
// with x in [xmin, xmax) and y in [ymin, ymax): the centres with
// yA < y <= yC (corners ordered by y) that lie strictly right of the edge on
// their left and at or left of the edge on their right, so that faces sharing
// an edge split the centres on it between them. Rows ascend, columns ascend
// within a row. Degenerate triangles and those with a non-finite corner
// visit nothing; rows and columns are clipped to the bounds before any loop,
// so far-away corners cost nothing. The bounds must satisfy
// 0 <= min <= max <= INT32_MAX (assertion_error otherwise).
template <class Action>
void rasterizeTriangle(vector2<double> a, vector2<double> b, vector2<double> c, int64_t xmin, int64_t ymin,
                       int64_t xmax, int64_t ymax, Action&& action)
{
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    OMB_CHECK(xmin >= 0 && ymin >= 0 && xmin <= xmax && ymin <= ymax && xmax <= kMax && ymax <= kMax,
              "rasterizeTriangle: invalid bounds");
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) ||
        !std::isfinite(c.x) || !std::isfinite(c.y))
        return;
    if (a.y > b.y) std::swap(a, b);
    if (b.y > c.y) std::swap(b, c);
    if (a.y > b.y) std::swap(a, b);

    const auto x0 = static_cast<int32_t>(xmin), x1 = static_cast<int32_t>(xmax);
    const auto y0 = static_cast<int32_t>(ymin), y1 = static_cast<int32_t>(ymax);
    const int32_t first = detail::clippedTruncPlusOne(a.y, y0, y1);
    const int32_t middle = detail::clippedTruncPlusOne(b.y, y0, y1);
    const int32_t end = detail::clippedTruncPlusOne(c.y, y0, y1);
    if (first == end) return;
    const double area2 = (c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x);
    if (area2 == 0.0 || area2 != area2) return;

    auto span = [&](int32_t r, double p, double q) {
        if (p != p || q != q) return;
        const int32_t from = detail::clippedTruncPlusOne(std::min(p, q), x0, x1);
        const int32_t to = detail::clippedTruncPlusOne(std::max(p, q), x0, x1);
        for (int32_t x = from; x < to; ++x) action(x, r);
    };
    for (int32_t r = first; r < middle; ++r) {
        const double rr = r;
        span(r, detail::edgeX(a, c, rr), detail::edgeX(a, b, rr));
    }
    for (int32_t r = middle; r < end; ++r) {
        const double rr = r;
        span(r, detail::edgeX(a, c, rr), detail::edgeX(b, c, rr));
    }
}

} // namespace omb
