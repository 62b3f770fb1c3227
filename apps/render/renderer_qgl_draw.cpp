// RendererQGL: vertex set-up, draw calls, text and icons.

#include <QOpenGLExtraFunctions>

#include <cmath>
#include <iostream>
#include <string>

#include "apps/render/renderer_qgl.h"
#include "apps/render/renderer_qgl_internal.h"
#include "apps/render/renderer_qgl_programs.h"

namespace omb {

namespace {

constexpr size_t kPiece = 0xFFFFF;

GLenum encodePrimitiveType(int type)
{
    switch (type) {
    case Renderer::LineStrip: return GL_LINE_STRIP;
    case Renderer::Lines: return GL_LINES;
    case Renderer::TriangleStrip: return GL_TRIANGLE_STRIP;
    case Renderer::TriangleFan: return GL_TRIANGLE_FAN;
    case Renderer::Triangles: return GL_TRIANGLES;
    }
    return GL_POINTS;
}

GLenum encodeFormat(int format) { return format == 1 ? GL_UNSIGNED_SHORT : format == 2 ? GL_UNSIGNED_INT : 0; }

// Column-major copy of a row-major matrix.
void columnMajor(const matrix4x4<float>& m, float out[16])
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[4 * c + r] = m.m[4 * r + c];
}

} // namespace

void RendererQGL::vertexAttribDivisor(int location, unsigned divisor)
{
    if (!instancingSupported()) return;
    if (glVertexAttribDivisorANGLE) glVertexAttribDivisorANGLE(GLuint(location), divisor);
    else gl_->glVertexAttribDivisor(GLuint(location), divisor);
}

bool RendererQGL::setupVertices(VertexFormat format, const void* vertices, const float* instance_mvps,
                                const float* instance_model_views)
{
    const State& s = state();
    const Material& m = s.material;
    float color[4];
    for (int k = 0; k < 4; ++k) color[k] = m.colorB[k] / 255.0f + m.colorC[k] / 255.0f;

    // Transforms of the shaded program: attribute matrices, per instance or constant.
    ShaderProgramShaded* sh = program_shaded_.get();
    if (sh->a_mvp_matrix >= 0) {
        float transforms[16], modelView[16];
        columnMajor(s.projection * s.modelView, transforms);
        columnMajor(s.modelView, modelView);
        const int locations[2] = {sh->a_mvp_matrix, sh->a_model_view};
        const float* arrays[2] = {instance_mvps, instance_model_views};
        const float* constants[2] = {transforms, modelView};
        for (int which = 0; which < 2; ++which) {
            const char* name = which == 0 ? "mvp" : "rot";
            for (int i = 0; i < 4; ++i) {
                const int loc = locations[which] + i;
                const std::string column = std::string(name) + std::to_string(i + 1);
                if (instance_mvps) {
                    OMB_GLCALL(1219 + i, "glEnableVertexAttribArray(" + column + ")",
                               gl_->glEnableVertexAttribArray(GLuint(loc)));
                    OMB_GLCALL(1225 + 2 * i, "glVertexAttribPointer(" + column + ", 4, GL_FLOAT, GL_FALSE, 64)",
                               gl_->glVertexAttribPointer(GLuint(loc), 4, GL_FLOAT, GL_FALSE, 64, arrays[which] + 4 * i));
                    OMB_GLCALL(1233 + i, "vertexAttribDivisor(" + column + ", 1)", vertexAttribDivisor(loc, 1));
                } else {
                    const float* c = constants[which] + 4 * i;
                    OMB_GLCALL(1264 + i, "glVertexAttrib4f(" + column + ")",
                               gl_->glVertexAttrib4f(GLuint(loc), c[0], c[1], c[2], c[3]));
                    OMB_GLCALL(1269 + i, "glDisableVertexAttribArray(" + column + ")",
                               gl_->glDisableVertexAttribArray(GLuint(loc)));
                    OMB_GLCALL(1274 + i, "vertexAttribDivisor(" + column + ", 0)", vertexAttribDivisor(loc, 0));
                }
            }
        }
    }

    const bool depthColor = isDepthColor();
    const bool runtime = !depthColor && s.runtimeNormals;
    const bool useMatcap = !depthColor && matcap();
    const Texture* texture = depthColor ? nullptr : m.texture;
    const bool perVertexColor = m.source != 0;
    const unsigned char* base = static_cast<const unsigned char*>(vertices);
    const GLsizei stride = GLsizei(vertexSize(format));

    ShaderProgram* program = nullptr;
    auto array = [&](const char* prog, const char* attr, int loc, int comps, GLenum type, bool normalise,
                     size_t offset) {
        const std::string text = std::string("glVertexAttribPointer(") + prog + "->" + attr + ")";
        OMB_GLCALL(1300, text, gl_->glVertexAttribPointer(GLuint(loc), comps, type, normalise ? GL_TRUE : GL_FALSE,
                                                          stride, base + offset));
        OMB_GLCALL(1301, std::string("glEnableVertexAttribArray(") + prog + "->" + attr + ")",
                   gl_->glEnableVertexAttribArray(GLuint(loc)));
    };
    auto zeroNormal = [&](const char* prog, int loc) {
        OMB_GLCALL(1376, std::string("glVertexAttrib3f(") + prog + "->a_normal, 0, 0, 0)",
                   gl_->glVertexAttrib3f(GLuint(loc), 0, 0, 0));
        OMB_GLCALL(1377, std::string("glDisableVertexAttribArray(") + prog + "->a_normal)",
                   gl_->glDisableVertexAttribArray(GLuint(loc)));
    };
    auto constantColor = [&](const char* prog, int loc) {
        OMB_GLCALL(1385, std::string("glVertexAttrib4f(") + prog + "->a_color, color.x(), color.y(), color.z(), color.w())",
                   gl_->glVertexAttrib4f(GLuint(loc), color[0], color[1], color[2], color[3]));
        OMB_GLCALL(1386, std::string("glDisableVertexAttribArray(") + prog + "->a_color)",
                   gl_->glDisableVertexAttribArray(GLuint(loc)));
    };
    const char* kShaded = "program_shaded_";
    auto shaded = [&](size_t positionOffset, int normalOffset, int colorKind, size_t colorOffset) {
        // colorKind: 0 constant, 1 bytes, 2 floats
        program = sh;
        sh->bindProgram();
        array(kShaded, "a_vertex", sh->a_vertex, 3, GL_FLOAT, false, positionOffset);
        if (normalOffset >= 0 && s.lighting) array(kShaded, "a_normal", sh->a_normal, 3, GL_FLOAT, false, size_t(normalOffset));
        else zeroNormal(kShaded, sh->a_normal);
        if (colorKind == 1 && perVertexColor) array(kShaded, "a_color", sh->a_color, 4, GL_UNSIGNED_BYTE, true, colorOffset);
        else if (colorKind == 2 && perVertexColor) array(kShaded, "a_color", sh->a_color, 4, GL_FLOAT, false, colorOffset);
        else constantColor(kShaded, sh->a_color);
    };
    auto runtimeNormals = [&](size_t positionOffset, int colorKind, size_t colorOffset) {
        auto* p = program_runtime_normals_.get();
        program = p;
        p->bindProgram();
        const char* name = "program_runtime_normals_";
        array(name, "a_vertex", p->a_vertex, 3, GL_FLOAT, false, positionOffset);
        if (colorKind == 1 && perVertexColor) array(name, "a_color", p->a_color, 4, GL_UNSIGNED_BYTE, true, colorOffset);
        else if (colorKind == 2 && perVertexColor) array(name, "a_color", p->a_color, 4, GL_FLOAT, false, colorOffset);
        else constantColor(name, p->a_color);
    };
    auto textured = [&](size_t positionOffset, int normalOffset) {
        auto* p = program_textured_.get();
        program = p;
        p->bindProgram();
        const char* name = "program_textured_";
        array(name, "a_vertex", p->a_vertex, 3, GL_FLOAT, false, positionOffset);
        if (normalOffset >= 0 && s.lighting) array(name, "a_normal", p->a_normal, 3, GL_FLOAT, false, size_t(normalOffset));
        else zeroNormal(name, p->a_normal);
        array(name, "a_texcoord", p->a_texcoord, 2, GL_FLOAT, false, 0);
    };

    switch (format) {
    case V3F: shaded(0, -1, 0, 0); break;
    case V3F_N3F: shaded(0, 12, 0, 0); break;
    case C4UB_V3F:
        if (runtime && useMatcap) {
            auto* p = program_matcap_runtime_normals_.get();
            program = p;
            p->bindProgram();
            array("program_matcap_runtime_normals_", "a_vertex", p->a_vertex, 3, GL_FLOAT, false, 4);
        } else if (runtime) {
            runtimeNormals(4, 1, 0);
        } else {
            shaded(4, -1, 1, 0);
        }
        break;
    case C4F_N3F_V3F:
        if (runtime) {
            runtimeNormals(28, 2, 0);
        } else if (useMatcap) {
            auto* p = program_matcap_.get();
            program = p;
            p->bindProgram();
            array("program_matcap_", "a_vertex", p->a_vertex, 3, GL_FLOAT, false, 28);
            array("program_matcap_", "a_normal", p->a_normal, 3, GL_FLOAT, false, 16);
        } else {
            shaded(28, 16, 2, 0);
        }
        break;
    case T2F_V3F:
        if (texture) textured(8, -1);
        else shaded(8, -1, 0, 0);
        break;
    case T2F_N3F_V3F:
        if (texture) textured(20, 8);
        else if (runtime && s.lighting) runtimeNormals(20, 0, 0);
        else shaded(20, 8, 0, 0);
        break;
    default: std::cerr << "Unsupported vertex format" << std::endl; return false;
    }

    // Uniforms of the bound program.
    int uMvp = -1, uNormal = -1, uEye = -1, uDiffuse = -1, uPointSize = -1, uCulling = -1, uOrtho = -1, uDepth = -1;
    if (program == sh) {
        uPointSize = sh->u_point_size;
        uCulling = sh->u_culling;
        uOrtho = sh->u_ortho_mode;
        uDepth = sh->u_depth_color;
    } else if (program == program_runtime_normals_.get()) {
        auto* p = program_runtime_normals_.get();
        uMvp = p->u_mvp_matrix, uNormal = p->u_normal_matrix, uEye = p->u_eye_position, uPointSize = p->u_point_size;
    } else if (program == program_textured_.get()) {
        auto* p = program_textured_.get();
        uMvp = p->u_mvp_matrix, uNormal = p->u_normal_matrix, uDiffuse = p->u_diffuse;
    } else if (program == program_matcap_.get()) {
        auto* p = program_matcap_.get();
        uMvp = p->u_mvp_matrix, uNormal = p->u_normal_matrix, uEye = p->u_eye_position, uPointSize = p->u_point_size;
        uDiffuse = p->u_diffuse;
    } else if (program == program_matcap_runtime_normals_.get()) {
        auto* p = program_matcap_runtime_normals_.get();
        uMvp = p->u_mvp_matrix, uNormal = p->u_normal_matrix, uEye = p->u_eye_position, uPointSize = p->u_point_size;
        uDiffuse = p->u_diffuse;
    }
    if (uMvp >= 0) {
        float mvp[16];
        columnMajor(s.projection * s.modelView, mvp);
        OMB_GLCALL(1572, "glUniformMatrix4fv(program_u_mvp_matrix, 1, GL_FALSE, (GLfloat *) mvp_matrix.ptr())",
                   gl_->glUniformMatrix4fv(uMvp, 1, GL_FALSE, mvp));
    }
    if (uNormal >= 0) {
        // The rotation part of the model-view: its basis vectors made unit.
        float n[9];
        const float* mv = s.modelView.m;
        for (int c = 0; c < 3; ++c) {
            const float x = mv[c], y = mv[4 + c], z = mv[8 + c];
            const float len = std::sqrt(x * x + y * y + z * z);
            const float f = len != 0 ? 1 / len : 1;
            n[3 * c] = x * f;
            n[3 * c + 1] = y * f;
            n[3 * c + 2] = z * f;
        }
        OMB_GLCALL(1577, "glUniformMatrix3fv(program_u_normal_matrix, 1, GL_FALSE, (GLfloat *) normal_matrix.ptr())",
                   gl_->glUniformMatrix3fv(uNormal, 1, GL_FALSE, n));
    }
    if (uEye >= 0) {
        const matrix4x4<float> inv = s.modelView.inverse();
        const float w = inv.m[15];
        const float eye[3] = {inv.m[3] / w, inv.m[7] / w, inv.m[11] / w};
        OMB_GLCALL(1582, "glUniform3fv(program_u_eye_position, 1, (GLfloat *) eye_position.ptr())",
                   gl_->glUniform3fv(uEye, 1, eye));
    }
    if (uDiffuse >= 0) OMB_GLCALL(1586, "glUniform1i(program_u_diffuse, 0)", gl_->glUniform1i(uDiffuse, 0));
    if (uPointSize >= 0)
        OMB_GLCALL(1590, "glUniform1f(program_u_point_size, scale_size(this, s.point_size))",
                   gl_->glUniform1f(uPointSize, float(scaleSize(*this, s.point_size))));
    if (uCulling >= 0)
        OMB_GLCALL(1594, "glUniform1i(program_u_culling, int(s.enable_culling))",
                   gl_->glUniform1i(uCulling, int(s.enable_culling)));
    if (uOrtho >= 0)
        OMB_GLCALL(1598, "glUniform1i(program_u_ortho_mode, int(!s.camera.perspective))",
                   gl_->glUniform1i(uOrtho, int(!s.camera.perspective)));
    if (uDepth >= 0)
        OMB_GLCALL(1602, "glUniform1i(program_u_depth_color, int(isDepthColor()))",
                   gl_->glUniform1i(uDepth, int(depthColor)));
    return true;
}

void RendererQGL::cleanupVertices(VertexFormat format)
{
    switch (format) {
    case V3F:
    case V3F_N3F:
    case C4UB_V3F:
    case C4F_N3F_V3F: {
        auto* sh = program_shaded_.get();
        const int locations[] = {sh->a_vertex, sh->a_normal, sh->a_color};
        for (int loc : locations)
            if (loc >= 0) OMB_GLCALL(1613, "glDisableVertexAttribArray(program_shaded_)", gl_->glDisableVertexAttribArray(GLuint(loc)));
        for (int base : {sh->a_mvp_matrix, sh->a_model_view})
            if (base >= 0)
                for (int i = 0; i < 4; ++i)
                    OMB_GLCALL(1616, "glDisableVertexAttribArray(program_shaded_ matrix)",
                               gl_->glDisableVertexAttribArray(GLuint(base + i)));
        break;
    }
    case T2F_V3F:
    case T2F_N3F_V3F: {
        auto* p = program_textured_.get();
        for (int loc : {p->a_vertex, p->a_normal, p->a_texcoord})
            if (loc >= 0) OMB_GLCALL(1627, "glDisableVertexAttribArray(program_textured_)", gl_->glDisableVertexAttribArray(GLuint(loc)));
        break;
    }
    default: std::cerr << "Unsupported vertex format" << std::endl;
    }
}

void RendererQGL::arrayDraw(PrimitiveType type, size_t count, size_t first)
{
    if ((type == Points || type == Triangles) && count >= 0x100000) {
        size_t offset = first;
        while (count > 0) {
            const size_t chunk = std::min(count, kPiece);
            OMB_GLCALL(1111, "glDrawArrays(encodePrimitiveType(type), (GLsizei) offset, (GLsizei) countElements(type, chunk))",
                       gl_->glDrawArrays(encodePrimitiveType(type), GLint(offset), GLsizei(countElements(type, chunk))));
            offset += countElements(type, chunk);
            count -= chunk;
        }
        return;
    }
    OMB_GLCALL(1123, "glDrawArrays(encodePrimitiveType(type), (GLsizei) offset, (GLsizei) countElements(type, count))",
               gl_->glDrawArrays(encodePrimitiveType(type), GLint(first), GLsizei(countElements(type, count))));
}

void RendererQGL::elementDraw(PrimitiveType type, size_t count, size_t offset, const void* indices,
                              IndexFormat iformat, bool instanced, size_t instances)
{
    auto draw = [&](size_t n, size_t at, int lineInstanced, int linePlain) {
        const void* pointer = static_cast<const char*>(indices) + at;
        const GLsizei elements = GLsizei(countElements(type, n));
        if (instanced) {
            if (!instancingSupported()) return;
            OMB_GLCALL(lineInstanced, "drawElementsInstanced(encodePrimitiveType(type), (GLsizei) countElements(type, chunk), encodeFormat(iformat), (GLvoid *) ((char *) indices + offset), (GLsizei) ninstances)",
                       if (glDrawElementsInstancedANGLE) glDrawElementsInstancedANGLE(encodePrimitiveType(type), elements, encodeFormat(iformat), pointer, GLsizei(instances));
                       else gl_->glDrawElementsInstanced(encodePrimitiveType(type), elements, encodeFormat(iformat), pointer, GLsizei(instances)));
        } else {
            OMB_GLCALL(linePlain, "glDrawElements(encodePrimitiveType(type), (GLsizei) countElements(type, count), encodeFormat(iformat), (GLvoid *) ((char *) indices + offset))",
                       gl_->glDrawElements(encodePrimitiveType(type), elements, encodeFormat(iformat), pointer));
        }
    };
    if (type == Triangles && count >= 0x100000) {
        while (count > 0) {
            const size_t chunk = std::min(count, kPiece);
            draw(chunk, offset, 1138, 1141);
            offset += 3 * chunk * indexSize(iformat);
            count -= chunk;
        }
        return;
    }
    draw(count, offset, 1150, 1153);
}

void RendererQGL::drawPrimitives(PrimitiveType type, size_t count, const void* vertices, VertexFormat format,
                                 size_t first)
{
    if (count == 0 || !vertices || !gl_) return;
    if (count + first <= kPiece) {
        if (setupVertices(format, vertices, nullptr, nullptr)) arrayDraw(type, count, first);
        cleanupVertices(format);
        return;
    }
    while (count > 0) {
        const size_t piece = std::min(count, kPiece);
        drawPrimitives(type, piece, static_cast<const char*>(vertices) + first * vertexSize(format), format, 0);
        first += countElements(type, piece);
        count -= piece;
    }
}

void RendererQGL::drawVertexBuffer(PrimitiveType type, size_t count, VertexBuffer* vbuffer, size_t first)
{
    if (count == 0 || !vbuffer || !gl_) return;
    if (vbuffer->handle == 0) {
        drawPrimitives(type, count, vbuffer->buffer, VertexFormat(vbuffer->format), first);
        return;
    }
    const VertexFormat format = VertexFormat(vbuffer->format);
    OMB_GLCALL(1643, "glBindBuffer(GL_ARRAY_BUFFER, (GLuint) (size_t) vbuffer->handle)",
               gl_->glBindBuffer(GL_ARRAY_BUFFER, GLuint(vbuffer->handle)));
    if (setupVertices(format, nullptr, nullptr, nullptr)) arrayDraw(type, count, first);
    cleanupVertices(format);
    OMB_GLCALL(1649, "glBindBuffer(GL_ARRAY_BUFFER, 0)", gl_->glBindBuffer(GL_ARRAY_BUFFER, 0));
}

void RendererQGL::drawIndexedPrimitives(PrimitiveType type, size_t count, const void* vertices, VertexFormat format,
                                        const void* indices, IndexFormat iformat, size_t first)
{
    if (count == 0 || !vertices || !indices || !gl_) return;
    if (setupVertices(format, vertices, nullptr, nullptr))
        elementDraw(type, count, first * indexSize(iformat), indices, iformat, false, 0);
    cleanupVertices(format);
}

void RendererQGL::drawIndexedPrimitivesInstances(PrimitiveType type, size_t count, const void* vertices,
                                                 VertexFormat format, const void* indices, IndexFormat iformat,
                                                 size_t first, size_t instances, const float* instance_mvps,
                                                 const float* instance_model_views)
{
    if (count == 0 || !vertices || !indices || instances == 0 || !gl_) return;
    if (setupVertices(format, vertices, instance_mvps, instance_model_views))
        elementDraw(type, count, first * indexSize(iformat), indices, iformat, instance_mvps != nullptr, instances);
    cleanupVertices(format);
}

void RendererQGL::drawBuffers(PrimitiveType type, size_t count, VertexBuffer* vbuffer, IndexBuffer* ibuffer,
                              size_t first)
{
    if (count == 0 || !vbuffer || !ibuffer || !gl_) return;
    const void* vertexBase = vbuffer->buffer;
    const void* indexBase = ibuffer->buffer;
    if (vbuffer->handle != 0) {
        OMB_GLCALL(1688, "glBindBuffer(GL_ARRAY_BUFFER, (GLuint) (size_t) vbuffer->handle)",
                   gl_->glBindBuffer(GL_ARRAY_BUFFER, GLuint(vbuffer->handle)));
        vertexBase = nullptr;
    }
    if (ibuffer->handle != 0) {
        OMB_GLCALL(1694, "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, (GLuint) (size_t) ibuffer->handle)",
                   gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(ibuffer->handle)));
        indexBase = nullptr;
    }
    // A record that lost both its name and its data draws nothing.
    const bool drawable = (vbuffer->handle != 0 || vertexBase) && (ibuffer->handle != 0 || indexBase);
    const VertexFormat format = VertexFormat(vbuffer->format);
    const IndexFormat iformat = IndexFormat(ibuffer->format);
    if (drawable) {
        if (setupVertices(format, vertexBase, nullptr, nullptr))
            elementDraw(type, count, first * indexSize(iformat), indexBase, iformat, false, 0);
        cleanupVertices(format);
    }
    if (vbuffer->handle != 0) OMB_GLCALL(1704, "glBindBuffer(GL_ARRAY_BUFFER, 0)", gl_->glBindBuffer(GL_ARRAY_BUFFER, 0));
    if (ibuffer->handle != 0)
        OMB_GLCALL(1705, "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)", gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void RendererQGL::drawText(const vector2<double>& point, const std::string& text, const Color4& color,
                           const TextOptions& options)
{
    if (!widgetFunctions_) return;
    widgetFunctions_->drawText(point, text, color, options);
    if (!gl_) return;
    if (const GLenum e = gl_->glGetError()) std::cerr << "renderer_qgl line 981: drawText() failed, error " << e << std::endl;
}

void RendererQGL::drawText(const vector3<double>& point, const std::string& text, const Color4& color,
                           const TextOptions& options)
{
    const Camera& c = camera();
    const vector3<double> w = c.project(point);
    const float x = float(w.x), y = float(w.y), z = float(w.z);
    if (x >= 0 && x <= c.width && y >= 0 && y <= c.height && z >= 0 && z <= 1)
        drawText(vector2<double>{x, y}, text, color, options);
}

void RendererQGL::drawIcon(const vector2<double>& point, const GLIcon& icon)
{
    if (!widgetFunctions_) return;
    widgetFunctions_->drawIcon(point, icon);
    if (!gl_) return;
    if (const GLenum e = gl_->glGetError()) std::cerr << "renderer_qgl line 992: drawIcon() failed, error " << e << std::endl;
}

} // namespace omb
