#include "apps/render/tessellation.h"

#include <GL/glu.h>

#include <memory>

namespace omb {

namespace {

#ifndef CALLBACK
#define CALLBACK
#endif

void CALLBACK onBegin(GLenum type, void* data)
{
    auto* c = static_cast<TessellationContext*>(data);
    c->primitiveType = static_cast<int>(type);
    c->current.clear();
}

void CALLBACK onVertex(void* vertex, void* data)
{
    static_cast<TessellationContext*>(data)->current.push_back(reinterpret_cast<uintptr_t>(vertex));
}

void CALLBACK onCombine(GLdouble coords[3], void* /*vertices*/[4], GLfloat /*weights*/[4], void** out, void* data)
{
    auto* c = static_cast<TessellationContext*>(data);
    c->vertices.push_back({coords[0], coords[1]});
    *out = reinterpret_cast<void*>(uintptr_t(c->vertices.size() - 1));
}

void CALLBACK onEnd(void* data)
{
    auto* c = static_cast<TessellationContext*>(data);
    const auto& v = c->current;
    const size_t n = v.size();
    if (c->primitiveType == GL_TRIANGLES) {
        c->triangles.insert(c->triangles.end(), v.begin(), v.end());
    } else if (c->primitiveType == GL_TRIANGLE_STRIP && n >= 3) {
        for (size_t j = 0; j + 2 < n; ++j) {
            if (j % 2 == 0) c->triangles.insert(c->triangles.end(), {v[j], v[j + 1], v[j + 2]});
            else c->triangles.insert(c->triangles.end(), {v[j + 1], v[j], v[j + 2]});
        }
    } else if (c->primitiveType == GL_TRIANGLE_FAN && n >= 3) {
        for (size_t j = 0; j + 2 < n; ++j) c->triangles.insert(c->triangles.end(), {v[0], v[j + 1], v[j + 2]});
    }
}

struct TessDeleter {
    void operator()(GLUtesselator* t) const { gluDeleteTess(t); }
};

} // namespace

void tessellateInPlace(TessellationContext& context, const std::vector<vector2<double>>& polygon)
{
    context.vertices = polygon;
    context.triangles.clear();
    context.current.clear();
    if (polygon.size() < 3) return;
    std::unique_ptr<GLUtesselator, TessDeleter> tess(gluNewTess());
    if (!tess) return;
    using Callback = void(CALLBACK*)();
    gluTessCallback(tess.get(), GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&onBegin));
    gluTessCallback(tess.get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&onVertex));
    gluTessCallback(tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&onCombine));
    gluTessCallback(tess.get(), GLU_TESS_END_DATA, reinterpret_cast<Callback>(&onEnd));
    gluTessProperty(tess.get(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // GLU keeps pointers to the coordinates until the polygon ends.
    std::vector<GLdouble> coords(polygon.size() * 3);
    gluTessBeginPolygon(tess.get(), &context);
    gluTessBeginContour(tess.get());
    for (size_t i = 0; i < polygon.size(); ++i) {
        coords[3 * i] = polygon[i].x;
        coords[3 * i + 1] = polygon[i].y;
        coords[3 * i + 2] = 0;
        gluTessVertex(tess.get(), &coords[3 * i], reinterpret_cast<void*>(uintptr_t(i)));
    }
    gluTessEndContour(tess.get());
    gluTessEndPolygon(tess.get());
}

void tessellatePolygon(const std::vector<vector2<double>>& polygon, std::vector<vector2<double>>& output)
{
    TessellationContext context;
    tessellateInPlace(context, polygon);
    output.clear();
    output.reserve(context.triangles.size());
    for (uint64_t i : context.triangles) output.push_back(context.vertices[i]);
}

} // namespace omb
