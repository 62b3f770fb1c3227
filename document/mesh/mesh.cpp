#include "document/mesh/mesh.h"

#include <algorithm>
#include <stdexcept>

#include "base/parallelism.h"

namespace omb {

namespace {

// Box of f(vertex) over all vertices, in fixed chunks merged in order, so the
// result does not depend on the thread count (ties keep the first value).
template <class Box, class F>
Box chunkedBox(const std::vector<MeshVertex>& vertices, F&& f)
{
    Box result;
    const size_t n = vertices.size();
    if (n == 0) return result;
    const int64_t chunks = static_cast<int64_t>((n + detail::kMeshBoxChunk - 1) / detail::kMeshBoxChunk);
    std::vector<Box> boxes(static_cast<size_t>(chunks));
#pragma omp parallel for schedule(static) if (threadParallelism() && chunks > 1)
    for (int64_t c = 0; c < chunks; ++c) {
        const size_t begin = static_cast<size_t>(c) * detail::kMeshBoxChunk;
        const size_t end = std::min(n, begin + detail::kMeshBoxChunk);
        Box& box = boxes[static_cast<size_t>(c)];
        for (size_t i = begin; i < end; ++i) box.extend(f(vertices[i]));
    }
    for (const Box& box : boxes) {
        // Per axis, so that a chunk of NaN-only coordinates on one axis does
        // not carry its sentinel values into the others.
        for (int k = 0; k < 3; ++k) {
            if (box.min[k] < result.min[k]) result.min[k] = box.min[k];
            if (box.max[k] > result.max[k]) result.max[k] = box.max[k];
        }
    }
    return result;
}

} // namespace

Mesh::Mesh() = default;

std::shared_ptr<Mesh> Mesh::clone() const { return std::make_shared<Mesh>(*this); }

uint32_t Mesh::texturePageCount() const
{
    int32_t largest = 0;
    for (const MeshTexFace& t : texFaces) largest = std::max(largest, t.page);
    return static_cast<uint32_t>(largest) + 1;
}

void Mesh::requireUV() const
{
    if (!hasUV()) throw std::runtime_error("Missing uv coordinates");
}

bbox3<float> Mesh::boundingBox() const
{
    return chunkedBox<bbox3<float>>(vertices, [](const MeshVertex& v) { return v.position(); });
}

bbox3<double> Mesh::boundingBox(const matrix4x4<double>& m) const
{
    return chunkedBox<bbox3<double>>(vertices, [&m](const MeshVertex& v) {
        return m.transformPoint(vector3<double>{v.x, v.y, v.z});
    });
}

std::vector<vector3<uint8_t>> Mesh::colorsRGB8() const { return colors_.toRgb8(); }

void Mesh::setColorsRGB8(const std::vector<vector3<uint8_t>>& rgb) { colors_.assignRgb8(rgb); }

namespace {

// Compacts entries in order by a mask and returns the old-to-new table (-1
// for removed entries).
template <class T>
std::vector<int32_t> compactByMask(std::vector<T>& entries, const std::vector<uint8_t>& mask, bool keepMarked)
{
    std::vector<int32_t> remap(entries.size());
    size_t n = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if ((mask[i] != 0) != keepMarked) {
            remap[i] = -1;
            continue;
        }
        if (n != i) entries[n] = entries[i];
        remap[i] = static_cast<int32_t>(n++);
    }
    entries.resize(n);
    return remap;
}

// Renumbers the three indices of each face through remap and keeps, in
// order, the faces whose three new indices are all valid.
template <class F>
void renumberAndCompact(std::vector<F>& faces, const std::vector<int32_t>& remap)
{
    size_t n = 0;
    for (size_t f = 0; f < faces.size(); ++f) {
        F face = faces[f];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const int32_t r = remap[face[k]];
            face[k] = static_cast<uint32_t>(r);
            valid = valid && r >= 0;
        }
        if (valid) faces[n++] = face;
    }
    faces.resize(n);
}

} // namespace

void Mesh::filterVertices(const std::vector<uint8_t>& mask, bool keepMarked)
{
    const std::vector<int32_t> remap = compactByMask(vertices, mask, keepMarked);
    renumberAndCompact(faces, remap);
}

void Mesh::filterTexCoords(const std::vector<uint8_t>& mask, bool keepMarked)
{
    const std::vector<int32_t> remap = compactByMask(texCoords, mask, keepMarked);
    renumberAndCompact(texFaces, remap);
}

void Mesh::filterTexFaces(const std::vector<uint8_t>& mask, bool keepMarked)
{
    compactByMask(texFaces, mask, keepMarked);
}

} // namespace omb
