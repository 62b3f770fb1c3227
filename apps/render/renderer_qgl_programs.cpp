// The shader programs of RendererQGL. The sources have no version line and
// serve desktop OpenGL and OpenGL ES alike; under OpenGL ES the fragment
// stages declare medium precision and the runtime-normal stages enable the
// derivatives extension.

#include "apps/render/renderer_qgl_programs.h"

#include "apps/shell/crash_reporter.h"

namespace omb {

namespace {

// Sum of three fixed eye-space lights (not normalised) over an ambient 0.2.
#define OMB_LIGHT_TERM                                                                                                 \
    "float lightTerm(vec3 n) {\n"                                                                                      \
    "  return 0.2 + 0.3 * max(dot(vec3(0.0, -1.0, 1.0), n), 0.0)\n"                                                   \
    "             + 0.3 * max(dot(vec3(-1.0, 1.0, 1.0), n), 0.0)\n"                                                   \
    "             + 0.3 * max(dot(vec3(1.0, 1.0, 1.0), n), 0.0);\n"                                                   \
    "}\n"

#define OMB_PRECISION "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
#define OMB_DERIVATIVES "#ifdef GL_ES\n#extension GL_OES_standard_derivatives : enable\nprecision mediump float;\n#endif\n"

const char* kShadedVertex = OMB_LIGHT_TERM
    "attribute vec4 a_vertex;\n"
    "attribute vec3 a_normal;\n"
    "attribute vec4 a_color;\n"
    "attribute mat4 a_mvp_matrix;\n"
    "attribute mat4 a_model_view;\n"
    "uniform int culling;\n"
    "uniform int ortho_mode;\n"
    "uniform float point_size;\n"
    "varying vec4 v_color;\n"
    "varying float v_diffuse;\n"
    "varying float v_culling;\n"
    "void main() {\n"
    "  v_culling = -1.0;\n"
    "  if (length(a_normal) != 0.0) {\n"
    "    vec3 ec_normal = normalize((a_model_view * vec4(a_normal, 0.0)).xyz);\n"
    "    v_diffuse = lightTerm(ec_normal);\n"
    "    if (culling != 0) {\n"
    "      if (ortho_mode != 0) v_culling = -ec_normal.z;\n"
    "      else v_culling = dot(ec_normal, normalize(a_model_view * a_vertex).xyz);\n"
    "    }\n"
    "  } else {\n"
    "    v_diffuse = 1.0;\n"
    "  }\n"
    "  v_color = a_color;\n"
    "  gl_Position = a_mvp_matrix * a_vertex;\n"
    "  gl_PointSize = point_size;\n"
    "}\n";

const char* kShadedFragment = OMB_PRECISION
    "uniform int depth_color;\n"
    "varying vec4 v_color;\n"
    "varying float v_diffuse;\n"
    "varying float v_culling;\n"
    "void main() {\n"
    "  if (v_culling > 0.0) discard;\n"
    "  if (depth_color == 1) {\n"
    "    float z = floor(gl_FragCoord.z * 16777215.0);\n"
    "    float c1 = mod(z, 256.0);\n"
    "    z = (z - c1) / 256.0;\n"
    "    float c2 = mod(z, 256.0);\n"
    "    z = (z - c2) / 256.0;\n"
    "    float c3 = mod(z, 256.0);\n"
    "    gl_FragColor = vec4(c1 / 255.0, c2 / 255.0, c3 / 255.0, 1.0);\n"
    "  } else {\n"
    "    gl_FragColor = v_color * vec4(v_diffuse, v_diffuse, v_diffuse, 1.0);\n"
    "  }\n"
    "}\n";

const char* kRuntimeNormalsVertex =
    "attribute vec4 a_vertex;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 mvp_matrix;\n"
    "uniform mat3 normal_matrix;\n"
    "uniform vec3 eye_position;\n"
    "uniform float point_size;\n"
    "varying vec3 v_pos;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  v_pos = normal_matrix * (a_vertex.xyz - eye_position);\n"
    "  v_color = a_color;\n"
    "  gl_Position = mvp_matrix * a_vertex;\n"
    "  gl_PointSize = point_size;\n"
    "}\n";

const char* kRuntimeNormalsFragment = OMB_DERIVATIVES OMB_LIGHT_TERM
    "varying vec3 v_pos;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  vec3 face_normal = cross(dFdx(v_pos), dFdy(v_pos));\n"
    "  float diffuse = 1.0;\n"
    "  if (length(face_normal) != 0.0) {\n"
    "    vec3 n = normalize(face_normal);\n"
    "    if (!gl_FrontFacing) n = -n;\n"
    "    diffuse = lightTerm(n);\n"
    "  }\n"
    "  gl_FragColor = v_color * vec4(diffuse, diffuse, diffuse, 1.0);\n"
    "}\n";

const char* kTexturedVertex = OMB_LIGHT_TERM
    "attribute vec4 a_vertex;\n"
    "attribute vec3 a_normal;\n"
    "attribute vec2 a_texcoord;\n"
    "uniform mat4 mvp_matrix;\n"
    "uniform mat3 normal_matrix;\n"
    "varying vec2 v_texcoord;\n"
    "varying float v_diffuse;\n"
    "void main() {\n"
    "  if (length(a_normal) != 0.0) v_diffuse = lightTerm(normalize(normal_matrix * a_normal));\n"
    "  else v_diffuse = 1.0;\n"
    "  v_texcoord = a_texcoord;\n"
    "  gl_Position = mvp_matrix * a_vertex;\n"
    "}\n";

const char* kTexturedFragment = OMB_PRECISION
    "uniform sampler2D t_diffuse;\n"
    "varying vec2 v_texcoord;\n"
    "varying float v_diffuse;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(t_diffuse, v_texcoord) * vec4(v_diffuse, v_diffuse, v_diffuse, 1.0);\n"
    "}\n";

const char* kMatcapVertex =
    "attribute vec4 a_vertex;\n"
    "attribute vec3 a_normal;\n"
    "uniform mat4 mvp_matrix;\n"
    "uniform mat3 normal_matrix;\n"
    "uniform float point_size;\n"
    "varying vec3 v_normal;\n"
    "void main() {\n"
    "  if (length(a_normal) != 0.0) v_normal = normalize(normal_matrix * a_normal) * 0.99;\n"
    "  else v_normal = vec3(0.0);\n"
    "  gl_Position = mvp_matrix * a_vertex;\n"
    "  gl_PointSize = point_size;\n"
    "}\n";

const char* kMatcapFragment = OMB_PRECISION
    "uniform sampler2D t_diffuse;\n"
    "uniform vec3 eye_position;\n"
    "varying vec3 v_normal;\n"
    "void main() {\n"
    "  vec2 uv = vec2(0.5, 0.5);\n"
    "  if (length(v_normal) != 0.0) uv = uv + uv * v_normal.xy;\n"
    "  gl_FragColor = texture2D(t_diffuse, uv);\n"
    "}\n";

const char* kMatcapRuntimeNormalsVertex =
    "attribute vec4 a_vertex;\n"
    "uniform mat4 mvp_matrix;\n"
    "uniform mat3 normal_matrix;\n"
    "uniform vec3 eye_position;\n"
    "uniform float point_size;\n"
    "varying vec3 v_pos;\n"
    "void main() {\n"
    "  v_pos = normal_matrix * (a_vertex.xyz - eye_position);\n"
    "  gl_Position = mvp_matrix * a_vertex;\n"
    "  gl_PointSize = point_size;\n"
    "}\n";

const char* kMatcapRuntimeNormalsFragment = OMB_DERIVATIVES
    "uniform sampler2D t_diffuse;\n"
    "varying vec3 v_pos;\n"
    "void main() {\n"
    "  vec3 face_normal = cross(dFdx(v_pos), dFdy(v_pos));\n"
    "  vec2 uv = vec2(0.5, 0.5);\n"
    "  if (length(face_normal) != 0.0) {\n"
    "    vec3 n = normalize(face_normal) * 0.99;\n"
    "    uv = uv + uv * n.xy;\n"
    "  }\n"
    "  gl_FragColor = texture2D(t_diffuse, uv);\n"
    "}\n";

} // namespace

bool RendererQGL::ShaderProgram::link()
{
    CrashContextGuard guard("linking " + name_);
    return QOpenGLShaderProgram::link();
}

bool RendererQGL::ShaderProgram::bindProgram()
{
    CrashContextGuard guard("binding " + name_);
    return bind();
}

void RendererQGL::ShaderProgram::build(const char* vertexSource, const char* fragmentSource)
{
    {
        CrashContextGuard guard("compiling " + name_ + ".1");
        addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource);
    }
    {
        CrashContextGuard guard("compiling " + name_ + ".2");
        addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource);
    }
    {
        CrashContextGuard guard("binding " + name_ + ".a_vertex");
        bindAttributeLocation("a_vertex", 0);
    }
    link();
}

int RendererQGL::ShaderProgram::attribute(const char* name)
{
    CrashContextGuard guard("getting " + name_ + "." + name + " location");
    return attributeLocation(name);
}

int RendererQGL::ShaderProgram::uniform(const char* name)
{
    CrashContextGuard guard("getting " + name_ + "." + name + " location");
    return uniformLocation(name);
}

RendererQGL::ShaderProgramShaded::ShaderProgramShaded() : ShaderProgram("program_shaded")
{
    build(kShadedVertex, kShadedFragment);
    a_vertex = attribute("a_vertex");
    a_normal = attribute("a_normal");
    a_color = attribute("a_color");
    a_mvp_matrix = attribute("a_mvp_matrix");
    a_model_view = attribute("a_model_view");
    u_culling = uniform("culling");
    u_ortho_mode = uniform("ortho_mode");
    u_point_size = uniform("point_size");
    u_depth_color = uniform("depth_color");
}

RendererQGL::ShaderProgramRuntimeNormals::ShaderProgramRuntimeNormals() : ShaderProgram("program_runtime_normals")
{
    build(kRuntimeNormalsVertex, kRuntimeNormalsFragment);
    a_vertex = attribute("a_vertex");
    a_color = attribute("a_color");
    u_mvp_matrix = uniform("mvp_matrix");
    u_normal_matrix = uniform("normal_matrix");
    u_eye_position = uniform("eye_position");
    u_point_size = uniform("point_size");
}

RendererQGL::ShaderProgramTextured::ShaderProgramTextured() : ShaderProgram("program_textured")
{
    build(kTexturedVertex, kTexturedFragment);
    a_vertex = attribute("a_vertex");
    a_normal = attribute("a_normal");
    a_texcoord = attribute("a_texcoord");
    u_mvp_matrix = uniform("mvp_matrix");
    u_normal_matrix = uniform("normal_matrix");
    u_diffuse = uniform("t_diffuse");
}

RendererQGL::ShaderProgramMatcap::ShaderProgramMatcap() : ShaderProgram("program_matcap")
{
    build(kMatcapVertex, kMatcapFragment);
    a_vertex = attribute("a_vertex");
    a_normal = attribute("a_normal");
    u_mvp_matrix = uniform("mvp_matrix");
    u_normal_matrix = uniform("normal_matrix");
    u_eye_position = uniform("eye_position");
    u_point_size = uniform("point_size");
    u_diffuse = uniform("t_diffuse");
}

RendererQGL::ShaderProgramMatcapRuntimeNormals::ShaderProgramMatcapRuntimeNormals()
    : ShaderProgram("program_matcap_runtime_normals")
{
    build(kMatcapRuntimeNormalsVertex, kMatcapRuntimeNormalsFragment);
    a_vertex = attribute("a_vertex");
    u_mvp_matrix = uniform("mvp_matrix");
    u_normal_matrix = uniform("normal_matrix");
    u_eye_position = uniform("eye_position");
    u_point_size = uniform("point_size");
    u_diffuse = uniform("t_diffuse");
}

} // namespace omb
