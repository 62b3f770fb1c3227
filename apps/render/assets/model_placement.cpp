// Placement of a model in its chunk: the transformer from the model's
// coordinates into the chunk's, its linear approximation at the model's
// centre, the bounds and the height range.

#include <algorithm>
#include <limits>

#include "apps/render/assets/model_renderer.h"
#include "document/asset_base.h"
#include "document/chunk.h"
#include "document/mesh/mesh.h"
#include "document/mesh/mesh_model.h"

namespace omb {

bbox3<double> ModelRenderer::transformedVertexBox(const Mesh& mesh, const std::vector<uint8_t>& mask,
                                                  const matrix4x4<double>& m)
{
    bbox3<double> box;
    const double* a = m.m;
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        if (i < mask.size() && mask[i] == 0) continue;
        const double x = mesh.vertices[i].x, y = mesh.vertices[i].y, z = mesh.vertices[i].z;
        const double w = a[12] * x + a[13] * y + a[14] * z + a[15];
        box.extend(vector3<double>{(a[0] * x + a[1] * y + a[2] * z + a[3]) / w, (a[4] * x + a[5] * y + a[6] * z + a[7]) / w,
                                   (a[8] * x + a[9] * y + a[10] * z + a[11]) / w});
    }
    return box;
}

std::vector<uint8_t> ModelRenderer::filteredVertexMask(const Mesh& mesh, const FaceSet* filter)
{
    std::vector<uint8_t> mask;
    if (!filter) return mask;
    const size_t vertexCount = mesh.vertices.size();
    const uint64_t faceCount = mesh.faces.size();
    mask.assign(vertexCount, 0);
    for (const auto& r : filter->ranges()) {
        if (r.second > faceCount) continue;
        for (uint64_t f = r.first; f < r.second; ++f)
            for (int c = 0; c < 3; ++c) {
                // Indices not yet repaired must not mark outside the mask.
                const uint32_t v = mesh.faces[f][c];
                if (v < vertexCount) mask[v] = 1;
            }
    }
    return mask;
}

void ModelRenderer::updateTransformer()
{
    const std::shared_ptr<MeshModel> model = model_.lock();
    if (!model || !model->chunk()) return;
    // The model's vertices are in the chunk's internal coordinates; the
    // chunk's matrix-only transformer maps them through the model's own
    // placement.
    matrix4x4<double> source = matrix4x4<double>::identity();
    if (const auto base = model->assetBase()) source = base->transform();
    if (transformer_.sourceMatrix() == source) return;
    transformer_ = CoordinateTransformer(source);
    modelMatrix_ = transformer_.linearization(centre_);
    boundsValid_ = false;
}

void ModelRenderer::updateBounds()
{
    const std::shared_ptr<MeshModel> model = model_.lock();
    if (!model) return;
    const MeshPtr mesh = model->model(false);
    if (!mesh) return;
    const std::shared_ptr<const FaceSet> filter = model->filter();
    const std::vector<uint8_t> mask = filteredVertexMask(*mesh, filter.get());
    const bbox3<double> box = transformedVertexBox(*mesh, mask, matrix4x4<double>::identity());
    if (!box.isEmpty())
        for (int k = 0; k < 3; ++k) centre_[k] = (box.min[k] + box.max[k]) * 0.5;
    updateTransformer();
    bounds_ = transformedVertexBox(*mesh, mask, modelMatrix_);
    // The matrix-only transformer is its own linearisation: the height range
    // is the bounds' z range.
    heightRange_ = {bounds_.min.z, bounds_.max.z};
    boundsValid_ = true;
}

bool ModelRenderer::queryHeightRange(double& minimum, double& maximum)
{
    if (model_.expired()) return false;
    updateTransformer();
    if (!boundsValid_) updateBounds();
    minimum = heightRange_[0];
    maximum = heightRange_[1];
    return true;
}

} // namespace omb
