#include "apps/render/renderer.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "base/geom/oriented_box.h"

namespace omb {

namespace {

matrix4x4<float> toFloat(const matrix4x4<double>& m)
{
    matrix4x4<float> r;
    for (int i = 0; i < 16; ++i) r.m[i] = static_cast<float>(m.m[i]);
    return r;
}

// Row r of m applied to (p, 1).
double row(const matrix4x4<double>& m, int r, const vector3<double>& p)
{
    return m.m[4 * r] * p.x + m.m[4 * r + 1] * p.y + m.m[4 * r + 2] * p.z + m.m[4 * r + 3];
}

// Square root of the mean squared length of the upper-left block's columns; 0
// when that mean is not positive.
double matrixScale(const matrix4x4<double>& m)
{
    double s = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) s += m.m[4 * r + c] * m.m[4 * r + c];
    s /= 3;
    return s > 0 ? std::sqrt(s) : 0.0;
}

double triangleArea(const vector2<double>& a, const vector2<double>& b, const vector2<double>& c)
{
    return std::abs(((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2);
}

double quadArea(const vector2<double>& q0, const vector2<double>& q1, const vector2<double>& q2,
                const vector2<double>& q3)
{
    return triangleArea(q0, q1, q2) + triangleArea(q2, q3, q0);
}

} // namespace

// ---------------------------------------------------------------- camera

matrix4x4<double> Renderer::Camera::viewMatrix() const { return transform.inverse(); }

matrix4x4<double> Renderer::Camera::projectionMatrix() const
{
    const double l = left, r = right, b = bottom, t = top, n = near, f = far;
    const double rl = 1.0 / (r - l), tb = 1.0 / (t - b), fn = 1.0 / (f - n);
    matrix4x4<double> p{};
    if (perspective) {
        p.m[0] = 2 * n * rl;
        p.m[2] = -(r + l) * rl;
        p.m[5] = 2 * n * tb;
        p.m[6] = -(t + b) * tb;
        p.m[10] = -(f + n) * fn;
        p.m[11] = -2 * f * n * fn;
        p.m[14] = -1;
    } else {
        p.m[0] = 2 * rl;
        p.m[3] = -(r + l) * rl;
        p.m[5] = 2 * tb;
        p.m[7] = -(t + b) * tb;
        p.m[10] = -2 * fn;
        p.m[11] = -(f + n) * fn;
        p.m[15] = 1;
    }
    return p;
}

matrix4x4<double> Renderer::Camera::windowMatrix() const
{
    matrix4x4<double> w{};
    w.m[0] = width / 2.0;
    w.m[3] = width / 2.0;
    w.m[5] = height / 2.0;
    w.m[7] = height / 2.0;
    w.m[10] = 1;
    w.m[15] = 1;
    return w * projectionMatrix() * viewMatrix();
}

vector3<double> Renderer::Camera::project(const vector3<double>& p) const
{
    const matrix4x4<double> m = projectionMatrix() * viewMatrix();
    const double w = row(m, 3, p);
    return {(row(m, 0, p) / w + 1) * width * 0.5, (row(m, 1, p) / w + 1) * height * 0.5, (row(m, 2, p) / w + 1) * 0.5};
}

vector3<double> Renderer::Camera::unproject(const vector3<double>& w) const
{
    const matrix4x4<double> inv = (projectionMatrix() * viewMatrix()).inverse();
    return inv.transformPoint({2 * w.x / width - 1, 2 * w.y / height - 1, 2 * w.z - 1});
}

bool Renderer::Camera::intersectsFrustum(const vector3<double>* points, size_t count) const
{
    if (count == 0) return false;
    const matrix4x4<double> m = projectionMatrix() * viewMatrix();
    const double* a = m.m;
    for (int plane = 0; plane < 6; ++plane) {
        const int axis = plane / 2;
        const double sign = plane % 2 == 0 ? -1.0 : 1.0;
        double c[4];
        for (int k = 0; k < 4; ++k) c[k] = a[12 + k] + sign * a[4 * axis + k];
        bool inside = false;
        for (size_t i = 0; i < count && !inside; ++i)
            inside = c[0] * points[i].x + c[1] * points[i].y + c[2] * points[i].z + c[3] > 0;
        if (!inside) return false;
    }
    return true;
}

bool Renderer::Camera::contains(const vector3<double>& p, bool isWindowPoint) const
{
    const vector3<double> w = isWindowPoint ? p : project(p);
    return w.x >= 0 && w.x <= width && w.y >= 0 && w.y <= height && w.z >= 0 && w.z <= 1;
}

double Renderer::Camera::pixelSize(const vector3<double>& p) const
{
    const matrix4x4<double> v = viewMatrix();
    const double s = matrixScale(v);
    const double z = row(v, 2, p) / row(v, 3, p);
    if (perspective) return (top - bottom) * (-z) / (height * near * s);
    return (top - bottom) / (height * s);
}

double Renderer::Camera::projectedBoxArea(const OrientedBox& box) const
{
    vector3<double> corners[8];
    box.corners(corners);
    const matrix4x4<double> v = viewMatrix(), p = projectionMatrix();
    vector2<double> q[8];
    for (int k = 0; k < 8; ++k) {
        const vector3<double> e = v.transformPoint(corners[k]);
        if (perspective && e.z > 0) return 1e10;
        const vector3<double> n = p.transformPoint(e);
        q[k] = {(n.x + 1) * width * 0.5, (n.y + 1) * height * 0.5};
    }
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    double sum = 0;
    for (const auto& f : faces) sum += quadArea(q[f[0]], q[f[1]], q[f[2]], q[f[3]]);
    return sum / 2;
}

// ---------------------------------------------------------------- renderer

Renderer::Renderer() : pixelLayout_(ChannelLayout::fromPreset(ChannelLayout::PresetRGBA)), states_(1) {}

Renderer::~Renderer() = default;

void Renderer::setPolygonOffset(float factor, float units)
{
    state().polygonOffsetFactor = factor;
    state().polygonOffsetUnits = units;
}

Renderer::AuxRecord Renderer::auxRecord(int key) const
{
    const auto& records = state().auxRecords;
    auto it = records.find(key);
    return it == records.end() ? AuxRecord{} : it->second;
}

void Renderer::setBufferBudget(uint64_t mib)
{
    bufferBudget_ = std::max(mib, kMinimumBufferBudget);
    maxFacesPerBuffer_ = (bufferBudget_ * 1048576) / 120;
}

Renderer::StencilOps Renderer::stencilOps(bool backFace) const
{
    return backFace ? state().backStencilOps : state().frontStencilOps;
}

void Renderer::setStencilOps(bool backFace, const StencilOps& ops)
{
    (backFace ? state().backStencilOps : state().frontStencilOps) = ops;
}

void Renderer::setStencilOps(const StencilOps& ops)
{
    const StencilOps copy = ops;
    setStencilOps(false, copy);
    setStencilOps(true, copy);
}

void Renderer::setStencilFunction(CompareFunction comp, int ref)
{
    state().stencilFunction = comp;
    state().stencilReference = ref;
}

void Renderer::save()
{
    if (states_.empty()) throw std::runtime_error("Renderer::save(): Unexpected error: no state");
    states_.push_back(states_.back());
}

void Renderer::restore()
{
    if (states_.empty()) throw std::runtime_error("Renderer::restore(): Unexpected error: no state");
    if (states_.size() == 1) {
        std::cerr << "Renderer::restore(): Missing save(), nothing to restore" << std::endl;
        return;
    }
    states_.pop_back();
    // The setters write into the very record they read from.
    const State record = states_.back();
    setState(record);
}

const Renderer::State& Renderer::state() const
{
    if (states_.empty()) throw std::runtime_error("Renderer::state(): Unexpected error: no state");
    return states_.back();
}

Renderer::State& Renderer::state()
{
    if (states_.empty()) throw std::runtime_error("Renderer::state(): Unexpected error: no state");
    return states_.back();
}

bool Renderer::fitsBufferBudget(size_t bytes) const
{
    if (!bufferObjectsEnabled()) return false;
    const uint64_t mib = (uint64_t(bytes) + 1048575) / 1048576;
    return mib <= bufferBudget();
}

void Renderer::setState(const State& r)
{
    setLineWidth(r.lineWidth);
    setPointSize(r.point_size);
    setPolygonOffset(r.polygonOffsetFactor, r.polygonOffsetUnits);
    setModelViewMatrix(r.modelView);
    setProjectionMatrix(r.projection);
    setCamera(r.camera);
    setViewport(r.viewport);
    setScissorBox(r.scissorBox);
    setAuxValue(r.auxValue);
    for (const auto& [key, record] : r.auxRecords) setAuxRecord(key, record);
    setMaterial(r.material);
    setDrawBuffer(static_cast<DrawBuffer>(r.drawBuffer));
    setColorMask(r.colorMask);
    setFont(r.font);
    setDepthFunction(static_cast<CompareFunction>(r.depthFunction));
    setStencilFunction(static_cast<CompareFunction>(r.stencilFunction), r.stencilReference);
    setStencilOps(false, r.frontStencilOps);
    setStencilOps(true, r.backStencilOps);
    setLighting(r.lighting);
    setBlending(r.blending);
    setCullFace(r.enable_culling);
    setScissorTest(r.scissorTest);
    setDepthTest(r.depthTest);
    setMipmaps(r.mipmaps);
    setAuxFlag(r.auxFlag);
    setRuntimeNormals(r.runtimeNormals);
    setStencilTest(r.stencilTest);
}

void Renderer::begin2D()
{
    const float w = static_cast<float>(camera().width), h = static_cast<float>(camera().height);
    matrix4x4<float> p{};
    p.m[0] = 2 / w;
    p.m[3] = -1;
    p.m[5] = 2 / h;
    p.m[7] = -1;
    p.m[10] = -2;
    p.m[11] = -1;
    p.m[15] = 1;
    setProjectionMatrix(p);
    setModelViewMatrix(matrix4x4<float>::identity());
    setDepthTest(false);
    setLighting(false);
    is2D_ = true;
}

void Renderer::end2D()
{
    cameraView_ = camera().viewMatrix();
    cameraProjection_ = camera().projectionMatrix();
    setProjectionMatrix(toFloat(cameraProjection_));
    setModelViewMatrix(matrix4x4<float>::identity());
    setDepthTest(true);
    is2D_ = false;
}

double Renderer::pixelScale() const
{
    const bbox2<int> v = viewport();
    const Camera& c = camera();
    return ((double(v.max.y) - v.min.y) / c.height + (double(v.max.x) - v.min.x) / c.width) / 2;
}

vector2<double> Renderer::pixelScaleXY() const
{
    const bbox2<int> v = viewport();
    const Camera& c = camera();
    return {(double(v.max.x) - v.min.x) / c.width, (double(v.max.y) - v.min.y) / c.height};
}

vector3<float> Renderer::toEye(const vector3<double>& p) const
{
    const vector3<double> e = cameraView_.transformPoint(p);
    return {float(e.x), float(e.y), float(e.z)};
}

void Renderer::drawMesh(const RendererMesh& mesh)
{
    drawIndexedPrimitives(Triangles, static_cast<size_t>(mesh.triangleCount), mesh.vertices.data(), V3F_N3F,
                          mesh.indices.data(), UInt16, 0);
}

size_t Renderer::countElements(PrimitiveType type, size_t n)
{
    switch (type) {
    case Points: return n;
    case LineStrip: return n + 1;
    case Lines: return 2 * n;
    case TriangleStrip:
    case TriangleFan: return n + 2;
    case Triangles: return 3 * n;
    }
    return 0;
}

size_t Renderer::vertexSize(int format)
{
    static const size_t sizes[] = {0, 12, 24, 24, 16, 16, 40, 28, 20, 32, 32};
    return format >= 1 && format <= 10 ? sizes[format] : 0;
}

size_t Renderer::indexSize(int format) { return format == UInt16 ? 2 : format == UInt32 ? 4 : 0; }

// ---------------------------------------------------------------- spheres

namespace {

void circleTable(float start, float step, int n, std::vector<float>& sines, std::vector<float>& cosines)
{
    sines.resize(n);
    cosines.resize(n);
    float a = start;
    for (int i = 0; i < n; ++i) {
        sines[i] = std::sin(a);
        cosines[i] = std::cos(a);
        a += step;
    }
}

} // namespace

std::unique_ptr<RendererMesh> Renderer::generateSphere(float r, unsigned slices, unsigned stacks)
{
    if (r < 0 || slices < 2 || stacks < 2) return nullptr;
    const unsigned vertexCount = slices * (stacks - 1) + 2;
    const unsigned triangleCount = 2 * slices * (stacks - 1);
    if (vertexCount > 65535) return nullptr;
    auto mesh = std::make_unique<RendererMesh>();
    mesh->vertices.resize(size_t(vertexCount) * 6);
    mesh->indices.reserve(size_t(triangleCount) * 3);
    const float pi = static_cast<float>(M_PI);
    std::vector<float> sines, cosines;
    circleTable(pi / 2, -2 * pi / float(slices), int(slices), sines, cosines);
    auto put = [&](unsigned i, float nx, float ny, float nz) {
        float* v = &mesh->vertices[size_t(i) * 6];
        v[0] = r * nx;
        v[1] = r * ny;
        v[2] = r * nz;
        v[3] = nx;
        v[4] = ny;
        v[5] = nz;
    };
    put(0, 0, 0, 1);
    float polar = 0;
    for (unsigned k = 0; k + 1 < stacks; ++k) {
        polar += pi / float(stacks);
        const float sp = std::sin(polar), cp = std::cos(polar);
        for (unsigned l = 0; l < slices; ++l) put(1 + k * slices + l, sp * cosines[l], sp * sines[l], cp);
    }
    put(vertexCount - 1, 0, 0, -1);
    auto R = [slices](unsigned k, unsigned l) { return uint16_t(1 + k * slices + l); };
    auto tri = [&](unsigned a, unsigned b, unsigned c) {
        mesh->indices.push_back(uint16_t(a));
        mesh->indices.push_back(uint16_t(b));
        mesh->indices.push_back(uint16_t(c));
    };
    for (unsigned l = 1; l < slices; ++l) tri(0, R(0, l), R(0, l - 1));
    tri(0, R(0, 0), R(0, slices - 1));
    for (unsigned k = 1; k + 1 < stacks; ++k) {
        for (unsigned l = 1; l < slices; ++l) {
            tri(R(k - 1, l - 1), R(k - 1, l), R(k, l - 1));
            tri(R(k - 1, l), R(k, l), R(k, l - 1));
        }
        tri(R(k - 1, slices - 1), R(k - 1, 0), R(k, slices - 1));
        tri(R(k - 1, 0), R(k, 0), R(k, slices - 1));
    }
    const unsigned S = vertexCount - 1, L = stacks - 2;
    for (unsigned l = 1; l < slices; ++l) tri(R(L, l - 1), R(L, l), S);
    tri(R(L, slices - 1), R(L, 0), S);
    mesh->vertexCount = int32_t(vertexCount);
    mesh->triangleCount = int32_t(triangleCount);
    return mesh;
}

const RendererMesh* Renderer::sphereMesh(int slices, int stacks)
{
    const auto key = std::make_pair(slices, stacks);
    auto it = sphereMeshes_.find(key);
    if (it != sphereMeshes_.end()) return it->second.get();
    if (slices < 2 || stacks < 2) return nullptr;
    std::unique_ptr<RendererMesh> mesh = generateSphere(1, unsigned(slices), unsigned(stacks));
    if (!mesh) return nullptr;
    return (sphereMeshes_[key] = std::shared_ptr<RendererMesh>(std::move(mesh))).get();
}

void Renderer::drawSphere(const vector3<double>& c, double radius, int slices, int stacks)
{
    const RendererMesh* mesh = sphereMesh(slices, stacks);
    if (!mesh) return;
    matrix4x4<double> s{{radius, 0, 0, c.x, 0, radius, 0, c.y, 0, 0, radius, c.z, 0, 0, 0, 1}};
    setModelViewMatrix(toFloat(camera().viewMatrix() * s));
    drawMesh(*mesh);
    setModelViewMatrix(matrix4x4<float>::identity());
}

} // namespace omb
