// The immediate drawing helpers of Renderer: a few vertices built on the
// processor and drawn with one drawPrimitives per accepted vertex format.

#include <cmath>
#include <vector>

#include "apps/render/renderer.h"
#include "apps/render/tessellation.h"
#include "apps/render/vertex_records.h"
#include "base/geom/oriented_box.h"

namespace omb {

using namespace render;

namespace {

VertexV3F_C4UB makeV3F_C4UB(const vector3<float>& p, const Color4& c) { return {p.x, p.y, p.z, c[2], c[1], c[0], c[3]}; }
VertexC4UB_V3F makeC4UB_V3F(const vector3<float>& p, const Color4& c) { return {c[0], c[1], c[2], c[3], p.x, p.y, p.z}; }
VertexC4F_N3F_V3F makeC4F(const vector3<float>& p, const vector3<float>& n, const Color4& c)
{
    const float s = 1.0f / 255.0f;
    return {c[0] * s, c[1] * s, c[2] * s, c[3] * s, n.x, n.y, n.z, p.x, p.y, p.z};
}
VertexV3F_N3F_C4UB makeV3F_N3F_C4UB(const vector3<float>& p, const vector3<float>& n, const Color4& c)
{
    return {p.x, p.y, p.z, n.x, n.y, n.z, c[2], c[1], c[0], c[3]};
}

vector3<float> flat(const vector2<double>& p) { return {float(p.x), float(p.y), 0.0f}; }

vector3<double> normalised(const vector3<double>& v)
{
    const double n = v.norm();
    return n < 1e-20 ? vector3<double>{} : v / n;
}

std::vector<vector2<double>> rimPoints(const vector2<double>& c, double radius)
{
    std::vector<vector2<double>> rim;
    rim.reserve(73);
    for (int t = 0; t <= 360; t += 5) {
        const double a = t * M_PI / 180;
        rim.push_back({c.x + radius * std::sin(a), c.y + radius * std::cos(a)});
    }
    return rim;
}

} // namespace

// Draws the points in the 2D pair (V3F_C4UB, C4UB_V3F).
void Renderer::drawPair2D(PrimitiveType type, size_t count, const std::vector<vector2<double>>& points,
                          const Color4& color)
{
    if (isVertexFormatSupported(V3F_C4UB)) {
        std::vector<VertexV3F_C4UB> v;
        v.reserve(points.size());
        for (const auto& p : points) v.push_back(makeV3F_C4UB(flat(p), color));
        drawPrimitives(type, count, v.data(), V3F_C4UB, 0);
    }
    if (isVertexFormatSupported(C4UB_V3F)) {
        std::vector<VertexC4UB_V3F> v;
        v.reserve(points.size());
        for (const auto& p : points) v.push_back(makeC4UB_V3F(flat(p), color));
        drawPrimitives(type, count, v.data(), C4UB_V3F, 0);
    }
}

void Renderer::drawLine2D(const vector2<double>& a, const vector2<double>& b, const Color4& color)
{
    drawPair2D(Lines, 1, {a, b}, color);
}

void Renderer::drawRect2D(const vector2<double>& a, const vector2<double>& b, const Color4& color)
{
    drawPair2D(LineStrip, 4, {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, {a.x, a.y}}, color);
}

void Renderer::fillRect2D(const vector2<double>& a, const vector2<double>& b, const Color4& color)
{
    fillQuad2D({a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, color);
}

void Renderer::fillQuad2D(const vector2<double>& p0, const vector2<double>& p1, const vector2<double>& p2,
                          const vector2<double>& p3, const Color4& color)
{
    drawPair2D(Triangles, 2, {p0, p1, p2, p0, p2, p3}, color);
}

void Renderer::drawCircle2D(const vector2<double>& centre, double radius, const Color4& color)
{
    drawPair2D(LineStrip, 72, rimPoints(centre, radius), color);
}

void Renderer::fillCircle2D(const vector2<double>& centre, double radius, const Color4& color)
{
    std::vector<vector2<double>> points{centre};
    for (const auto& p : rimPoints(centre, radius)) points.push_back(p);
    drawPair2D(TriangleFan, 72, points, color);
}

void Renderer::drawPolygon2D(const std::vector<vector2<double>>& points, const Color4& color)
{
    if (points.empty()) return;
    std::vector<vector2<double>> closed = points;
    closed.push_back(points.front());
    drawPair2D(LineStrip, points.size(), closed, color);
}

void Renderer::fillPolygon2D(const std::vector<vector2<double>>& points, const Color4& color)
{
    if (points.empty()) return;
    std::vector<vector2<double>> triangles;
    tessellatePolygon(points, triangles);
    if (triangles.size() / 3 == 0) return;
    drawPair2D(Triangles, triangles.size() / 3, triangles, color);
}

void Renderer::drawLine(const vector3<double>& a, const vector3<double>& b, const Color4& color)
{
    const vector3<float> ea = toEye(a), eb = toEye(b);
    if (isVertexFormatSupported(V3F_C4UB)) {
        VertexV3F_C4UB v[2] = {makeV3F_C4UB(ea, color), makeV3F_C4UB(eb, color)};
        drawPrimitives(Lines, 1, v, V3F_C4UB, 0);
    }
    if (isVertexFormatSupported(C4F_N3F_V3F)) {
        VertexC4F_N3F_V3F v[2] = {makeC4F(ea, {}, color), makeC4F(eb, {}, color)};
        drawPrimitives(Lines, 1, v, C4F_N3F_V3F, 0);
    }
}

void Renderer::drawPolygon3D(const std::vector<vector3<double>>& points, const Color4& color)
{
    if (points.empty()) return;
    std::vector<vector3<float>> eye;
    eye.reserve(points.size() + 1);
    for (const auto& p : points) eye.push_back(toEye(p));
    eye.push_back(eye.front());
    if (isVertexFormatSupported(V3F_C4UB)) {
        std::vector<VertexV3F_C4UB> v;
        for (const auto& p : eye) v.push_back(makeV3F_C4UB(p, color));
        drawPrimitives(LineStrip, points.size(), v.data(), V3F_C4UB, 0);
    }
    if (isVertexFormatSupported(C4UB_V3F)) {
        std::vector<VertexC4UB_V3F> v;
        for (const auto& p : eye) v.push_back(makeC4UB_V3F(p, color));
        drawPrimitives(LineStrip, points.size(), v.data(), C4UB_V3F, 0);
    }
}

void Renderer::drawCircle3D(const vector3<double>& c, const vector3<double>& n, double radius, const Color4& color)
{
    // 73 single-precision sines and cosines of 0, 5, ..., 360 degrees.
    static const auto table = [] {
        std::vector<std::pair<float, float>> t(73);
        float a = 0;
        const float step = float(5 * M_PI / 180);
        for (auto& e : t) {
            e = {std::sin(a), std::cos(a)};
            a += step;
        }
        return t;
    }();
    const vector3<float> ef = toEye(c);
    const vector3<double> e{ef.x, ef.y, ef.z};
    const matrix4x4<double>& v = cameraView();
    const vector3<double> N{v.m[0] * n.x + v.m[1] * n.y + v.m[2] * n.z, v.m[4] * n.x + v.m[5] * n.y + v.m[6] * n.z,
                            v.m[8] * n.x + v.m[9] * n.y + v.m[10] * n.z};
    double s = 0;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) s += v.m[4 * r + k] * v.m[4 * r + k];
    s /= 3;
    const double r = radius * (s > 0 ? std::sqrt(s) : 0.0);
    const double ax = std::abs(N.x), ay = std::abs(N.y), az = std::abs(N.z);
    const vector3<double> H = ax <= ay && ax <= az ? vector3<double>{1, 0, 0}
                              : ay <= ax && ay <= az ? vector3<double>{0, 1, 0}
                                                     : vector3<double>{0, 0, 1};
    const vector3<double> u = normalised(N.cross(H)), w = normalised(N.cross(u));
    std::vector<vector3<float>> points;
    for (const auto& [sn, cs] : table) {
        const vector3<double> p = e + (u * double(cs) + w * double(sn)) * r;
        points.push_back({float(p.x), float(p.y), float(p.z)});
    }
    std::vector<vector3<float>> segments;
    for (size_t i = 1; i < points.size(); ++i) {
        segments.push_back(points[i - 1]);
        segments.push_back(points[i]);
    }
    if (isVertexFormatSupported(V3F_C4UB)) {
        std::vector<VertexV3F_C4UB> vv;
        for (const auto& p : segments) vv.push_back(makeV3F_C4UB(p, color));
        drawPrimitives(Lines, 72, vv.data(), V3F_C4UB, 0);
    }
    if (isVertexFormatSupported(C4UB_V3F)) {
        std::vector<VertexC4UB_V3F> vv;
        for (const auto& p : segments) vv.push_back(makeC4UB_V3F(p, color));
        drawPrimitives(Lines, 72, vv.data(), C4UB_V3F, 0);
    }
}

void Renderer::fillQuad3D(const vector3<double>& c0, const vector3<double>& c1, const vector3<double>& c2,
                          const vector3<double>& c3, const Color4& color)
{
    const vector3<float> e[4] = {toEye(c0), toEye(c1), toEye(c2), toEye(c3)};
    auto d = [](const vector3<float>& p) { return vector3<double>{p.x, p.y, p.z}; };
    const vector3<double> nd = normalised((d(e[1]) - d(e[0])).cross(d(e[2]) - d(e[0])));
    const vector3<float> n{float(nd.x), float(nd.y), float(nd.z)};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    if (isVertexFormatSupported(V3F_N3F_C4UB)) {
        VertexV3F_N3F_C4UB v[6];
        for (int i = 0; i < 6; ++i) v[i] = makeV3F_N3F_C4UB(e[order[i]], n, color);
        drawPrimitives(Triangles, 2, v, V3F_N3F_C4UB, 0);
    }
    if (isVertexFormatSupported(C4F_N3F_V3F)) {
        VertexC4F_N3F_V3F v[6];
        for (int i = 0; i < 6; ++i) v[i] = makeC4F(e[order[i]], n, color);
        drawPrimitives(Triangles, 2, v, C4F_N3F_V3F, 0);
    }
}

void Renderer::drawBoxEdges(const OrientedBox& box, const Color4& color)
{
    vector3<double> c[8];
    box.corners(c);
    static const int edges[12][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {4, 5}, {6, 7},
                                     {4, 6}, {5, 7}, {0, 4}, {2, 6}, {1, 5}, {3, 7}};
    for (const auto& e : edges) drawLine(c[e[0]], c[e[1]], color);
}

} // namespace omb
