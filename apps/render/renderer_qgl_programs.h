#pragma once
// The five shader programs of RendererQGL (internal to the renderer). Each
// compiles and links in its constructor and keeps its attribute and uniform
// locations (-1 when the linked program lacks the name).

#include <QOpenGLShaderProgram>

#include <string>

#include "apps/render/renderer_qgl.h"

namespace omb {

class RendererQGL::ShaderProgram : public QOpenGLShaderProgram {
public:
    explicit ShaderProgram(std::string name) : name_(std::move(name)) {}
    ~ShaderProgram() override = default;
    bool link() override;
    bool bindProgram();
    const std::string& name() const { return name_; }

protected:
    // Adds both stages, binds a_vertex to location 0 and links.
    void build(const char* vertexSource, const char* fragmentSource);
    int attribute(const char* name);
    int uniform(const char* name);

private:
    std::string name_;
};

class RendererQGL::ShaderProgramShaded : public ShaderProgram {
public:
    ShaderProgramShaded();
    int a_vertex, a_normal, a_color, a_mvp_matrix, a_model_view;
    int u_culling, u_ortho_mode, u_point_size, u_depth_color;
};

class RendererQGL::ShaderProgramRuntimeNormals : public ShaderProgram {
public:
    ShaderProgramRuntimeNormals();
    int a_vertex, a_color;
    int u_mvp_matrix, u_normal_matrix, u_eye_position, u_point_size;
};

class RendererQGL::ShaderProgramTextured : public ShaderProgram {
public:
    ShaderProgramTextured();
    int a_vertex, a_normal, a_texcoord;
    int u_mvp_matrix, u_normal_matrix, u_diffuse;
};

class RendererQGL::ShaderProgramMatcap : public ShaderProgram {
public:
    ShaderProgramMatcap();
    int a_vertex, a_normal;
    int u_mvp_matrix, u_normal_matrix, u_eye_position, u_point_size, u_diffuse;
};

class RendererQGL::ShaderProgramMatcapRuntimeNormals : public ShaderProgram {
public:
    ShaderProgramMatcapRuntimeNormals();
    int a_vertex;
    int u_mvp_matrix, u_normal_matrix, u_eye_position, u_point_size, u_diffuse;
};

} // namespace omb
