// Edits of a mesh: appending, transforming, vertex normals, face removal,
// selection growth and the extractions.

#include <atomic>
#include <cmath>

#include "base/failure.h"
#include "base/geom/oriented_box.h"
#include "base/parallelism.h"
#include "document/mesh/mesh.h"

namespace omb {

namespace {

bool isIdentity(const matrix4x4<float>& m)
{
    const matrix4x4<float> id = matrix4x4<float>::identity();
    for (int k = 0; k < 16; ++k)
        if (m.m[k] != id.m[k]) return false; // a NaN entry differs too
    return true;
}

vector3<float> transformFloat(const matrix4x4<float>& m, const MeshVertex& v)
{
    const float* a = m.m;
    const float w = a[12] * v.x + a[13] * v.y + a[14] * v.z + a[15];
    return {(a[0] * v.x + a[1] * v.y + a[2] * v.z + a[3]) / w, (a[4] * v.x + a[5] * v.y + a[6] * v.z + a[7]) / w,
            (a[8] * v.x + a[9] * v.y + a[10] * v.z + a[11]) / w};
}

void transformRange(std::vector<MeshVertex>& vertices, size_t begin, const matrix4x4<float>& m)
{
    const int64_t n = static_cast<int64_t>(vertices.size());
#pragma omp parallel for schedule(static) if (threadParallelism() && n - static_cast<int64_t>(begin) > 4096)
    for (int64_t i = static_cast<int64_t>(begin); i < n; ++i) vertices[i].setPosition(transformFloat(m, vertices[i]));
}

template <class T>
void releaseVector(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

// The colours of the vertices marked in vertexMask, in the source's format.
void copyMarkedColors(const Mesh& source, const std::vector<uint8_t>& vertexMask, Mesh& target)
{
    target.colors().copyFormat(source.colors());
    // A colour array that is not one per vertex is absent; masks are per vertex.
    if (!source.colors().empty() && source.hasVertexColors())
        target.colors().appendMasked(source.colors(), vertexMask);
}

// New indices 0, 1, 2, ... of the marked entries, in their former order.
std::vector<uint32_t> numberMarked(const std::vector<uint8_t>& marks)
{
    std::vector<uint32_t> remap(marks.size(), 0);
    uint32_t next = 0;
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) remap[i] = next++;
    return remap;
}

// The marked vertices (whole records) in their former order.
void copyMarkedVertices(const Mesh& source, const std::vector<uint8_t>& marks, Mesh& target)
{
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) target.vertices.push_back(source.vertices[i]);
}

} // namespace

void Mesh::append(const Mesh& other, const matrix4x4<float>& m, uint32_t pageOffset)
{
    if (other.vertices.empty()) return;
    const size_t V = vertices.size();
    const size_t T = texCoords.size();
    if (colors_.size() >= 1 && colors_.size() != V) throwAssertion(std::string("Invalid destination colors size."), 288);
    if (other.colors_.size() >= 1 && other.colors_.size() != other.vertices.size())
        throwAssertion(std::string("Invalid appended colors size."), 290);
    const bool bothHadCameras = hasFaceCameras() && other.hasFaceCameras();

    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    texCoords.insert(texCoords.end(), other.texCoords.begin(), other.texCoords.end());
    if (!isIdentity(m)) transformRange(vertices, V, m);

    if (V == 0) {
        colors_ = other.colors_;
        hasVertexConfidence_ = other.hasVertexConfidence_;
    } else {
        if (colors_.size() >= 1 && other.colors_.size() >= 1 && colors_.dataType == other.colors_.dataType &&
            colors_.channelLayout() == other.colors_.channelLayout())
            colors_.append(other.colors_);
        else
            releaseVector(colors_.bytes);
        if (!other.hasVertexConfidence_) hasVertexConfidence_ = false;
    }

    const uint32_t v0 = static_cast<uint32_t>(V);
    faces.reserve(faces.size() + other.faces.size());
    for (MeshFace f : other.faces) {
        for (int k = 0; k < 3; ++k) f[k] += v0;
        faces.push_back(f);
    }
    const uint32_t t0 = static_cast<uint32_t>(T);
    texFaces.reserve(texFaces.size() + other.texFaces.size());
    for (MeshTexFace t : other.texFaces) {
        for (int k = 0; k < 3; ++k) t[k] += t0;
        t.page = static_cast<int32_t>(static_cast<uint32_t>(t.page) + pageOffset);
        texFaces.push_back(t);
    }
    if (bothHadCameras)
        faceCameras_.insert(faceCameras_.end(), other.faceCameras_.begin(), other.faceCameras_.end());
    else
        faceCameras_.clear();
    if (texFaces.size() != faces.size()) {
        releaseVector(texCoords);
        releaseVector(texFaces);
    }
}

void Mesh::transformVertices(const matrix4x4<float>& m) { transformRange(vertices, 0, m); }

void Mesh::computeVertexNormals(std::vector<vector3<float>>& out) const
{
    const size_t V = vertices.size();
    const int64_t F = static_cast<int64_t>(faces.size());
    out.assign(V, vector3<float>{0, 0, 0});
    // Unnormalised face normals, so larger faces weigh more, summed per
    // vertex in face order: the sums are the same bits however the
    // normalisation below is split between threads.
    for (int64_t f = 0; f < F; ++f) {
        const MeshFace& face = faces[f];
        if (face[0] >= V || face[1] >= V || face[2] >= V) continue;
        const vector3<float> p0 = vertices[face[0]].position();
        const vector3<float> n = (vertices[face[1]].position() - p0).cross(vertices[face[2]].position() - p0);
        for (int k = 0; k < 3; ++k) out[face[k]] = out[face[k]] + n;
    }
    const int64_t nv = static_cast<int64_t>(V);
#pragma omp parallel for schedule(static) if (threadParallelism() && nv > 4096)
    for (int64_t i = 0; i < nv; ++i) {
        vector3<float>& v = out[i];
        const float sum = v.x * v.x + v.y * v.y + v.z * v.z;
        const float length = static_cast<float>(std::sqrt(static_cast<double>(sum)));
        const float scale = length < 1e-20f ? 0.0f : 1.0f / length;
        v = v * scale;
        if (v.x == 0 && v.y == 0 && v.z == 0) v = {0, 0, 1};
    }
}

void Mesh::removeFaces(const std::vector<uint8_t>& mask)
{
    const size_t F = faces.size();
    const size_t V = vertices.size();
    if (mask.size() != F) throwAssertion(std::string("Invalid face mask size"), __LINE__);
    const bool hadUV = hasUV();
    const bool hadCameras = hasFaceCameras();
    // Indices of the faces that stay are checked before anything changes.
    for (size_t f = 0; f < F; ++f) {
        if (mask[f]) continue;
        for (int k = 0; k < 3; ++k) {
            if (faces[f][k] >= V) throwAssertion(std::string("Invalid face vertex index"), __LINE__);
            if (hadUV && texFaces[f][k] >= texCoords.size())
                throwAssertion(std::string("Invalid face uv index"), __LINE__);
        }
    }

    std::vector<uint8_t> unusedVertex(V, 1);
    for (size_t f = 0; f < F; ++f)
        if (!mask[f])
            for (int k = 0; k < 3; ++k) unusedVertex[faces[f][k]] = 0;
    size_t kept = 0;
    for (size_t f = 0; f < F; ++f)
        if (!mask[f]) faces[kept++] = faces[f];
    faces.resize(kept);
    filterVertices(unusedVertex, false);
    if (colors_.size() == V) colors_.filter(unusedVertex, false);

    if (hadUV) {
        std::vector<uint8_t> unusedCoord(texCoords.size(), 1);
        for (size_t f = 0; f < F; ++f)
            if (!mask[f])
                for (int k = 0; k < 3; ++k) unusedCoord[texFaces[f][k]] = 0;
        filterTexFaces(mask, false);
        filterTexCoords(unusedCoord, false);
    }
    if (hadCameras) {
        size_t n = 0;
        for (size_t f = 0; f < F; ++f)
            if (!mask[f]) faceCameras_[n++] = faceCameras_[f];
        faceCameras_.resize(n);
    }
}

namespace {

// One ring of selection change: every face whose byte equals `from` marks
// (grow) or unmarks (shrink) its vertices; then every face whose byte
// differs from `from` and that touches a vertex in the changed state flips.
void selectionStep(const std::vector<MeshFace>& faces, size_t vertexCount, std::vector<uint8_t>& selection,
                   bool grow)
{
    std::vector<uint8_t> marks(vertexCount, grow ? 0 : 1);
    const int64_t F = static_cast<int64_t>(faces.size());
    const uint8_t changed = grow ? 1 : 0;
    const bool parallel = threadParallelism() && F > 4096;
#pragma omp parallel for schedule(static) if (parallel)
    for (int64_t f = 0; f < F; ++f) {
        if ((selection[f] != 0) != grow) continue;
        for (int k = 0; k < 3; ++k) std::atomic_ref<uint8_t>(marks[faces[f][k]]).store(changed, std::memory_order_relaxed);
    }
#pragma omp parallel for schedule(static) if (parallel)
    for (int64_t f = 0; f < F; ++f) {
        if ((selection[f] != 0) == grow) continue;
        const MeshFace& face = faces[f];
        if (marks[face[0]] == changed || marks[face[1]] == changed || marks[face[2]] == changed)
            selection[f] = grow ? 1 : 0;
    }
}

} // namespace

bool Mesh::growFaceSelection(std::vector<uint8_t>& selection, int iterations) const
{
    if (faces.empty() || vertices.empty()) return false;
    if (selection.size() != faces.size())
        throwAssertion(std::string("Invalid face selection size"), __LINE__);
    for (int i = 0; i < iterations; ++i) selectionStep(faces, vertices.size(), selection, true);
    return true;
}

bool Mesh::shrinkFaceSelection(std::vector<uint8_t>& selection, int iterations) const
{
    if (faces.empty() || vertices.empty()) return false;
    if (selection.size() != faces.size())
        throwAssertion(std::string("Invalid face selection size"), __LINE__);
    for (int i = 0; i < iterations; ++i) selectionStep(faces, vertices.size(), selection, false);
    return true;
}

std::shared_ptr<Mesh> Mesh::extractRegion(const OrientedBox& box, double threshold) const
{
    const vector3<double> half = box.size * 0.5;
    std::vector<uint8_t> selected(faces.size(), 0);
    std::vector<uint8_t> marks(vertices.size(), 0);
    for (size_t f = 0; f < faces.size(); ++f) {
        bbox3<double> local;
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = vertices[faces[f][k]];
            local.extend(box.toLocal({v.x, v.y, v.z}));
        }
        bool overlaps = true;
        for (int k = 0; k < 3; ++k) overlaps = overlaps && local.min[k] <= half[k] && local.max[k] >= -half[k];
        if (!overlaps) continue;
        selected[f] = 1;
        for (int k = 0; k < 3; ++k) marks[faces[f][k]] = 1;
    }
    const std::vector<uint32_t> remap = numberMarked(marks);
    auto result = std::make_shared<Mesh>();
    copyMarkedVertices(*this, marks, *result);
    for (size_t f = 0; f < faces.size(); ++f) {
        if (!selected[f]) continue;
        MeshFace face = faces[f];
        for (int k = 0; k < 3; ++k) face[k] = remap[face[k]];
        result->faces.push_back(face);
    }
    copyMarkedColors(*this, marks, *result);
    result->cropToRegion(box, threshold, false);
    return result;
}

std::shared_ptr<Mesh> Mesh::extractFaces(const std::vector<uint32_t>& faceIndices) const
{
    std::vector<uint8_t> marks(vertices.size(), 0);
    for (uint32_t f : faceIndices) {
        if (f >= faces.size()) throwAssertion(std::string("Invalid face index"), __LINE__);
        for (int k = 0; k < 3; ++k) {
            if (faces[f][k] >= vertices.size())
                throwAssertion(std::string("Invalid face vertex index"), __LINE__);
            marks[faces[f][k]] = 1;
        }
    }
    const std::vector<uint32_t> remap = numberMarked(marks);
    auto result = std::make_shared<Mesh>();
    copyMarkedVertices(*this, marks, *result);
    result->faces.reserve(faceIndices.size());
    for (uint32_t f : faceIndices) {
        MeshFace face = faces[f];
        for (int k = 0; k < 3; ++k) face[k] = remap[face[k]];
        result->faces.push_back(face);
    }
    copyMarkedColors(*this, marks, *result);
    return result;
}

std::shared_ptr<Mesh> Mesh::extractPage(int32_t page) const
{
    const size_t n = std::min(faces.size(), texFaces.size());
    std::vector<uint8_t> vertexMarks(vertices.size(), 0);
    std::vector<uint8_t> coordMarks(texCoords.size(), 0);
    for (size_t f = 0; f < n; ++f) {
        if (texFaces[f].page != page) continue;
        for (int k = 0; k < 3; ++k) {
            vertexMarks[faces[f][k]] = 1;
            coordMarks[texFaces[f][k]] = 1;
        }
    }
    const std::vector<uint32_t> vertexRemap = numberMarked(vertexMarks);
    const std::vector<uint32_t> coordRemap = numberMarked(coordMarks);
    auto result = std::make_shared<Mesh>();
    copyMarkedVertices(*this, vertexMarks, *result);
    for (size_t i = 0; i < texCoords.size(); ++i)
        if (coordMarks[i]) result->texCoords.push_back(texCoords[i]);
    for (size_t f = 0; f < n; ++f) {
        if (texFaces[f].page != page) continue;
        MeshFace face = faces[f];
        MeshTexFace tex = texFaces[f];
        for (int k = 0; k < 3; ++k) {
            face[k] = vertexRemap[face[k]];
            tex[k] = coordRemap[tex[k]];
        }
        tex.page = 0;
        result->faces.push_back(face);
        result->texFaces.push_back(tex);
    }
    copyMarkedColors(*this, vertexMarks, *result);
    return result;
}

} // namespace omb
