#include "delighting/atlas/position_map_raster.h"

#include <algorithm>

#include "delighting/engine/texel_raster.h"
#include "document/mesh/mesh.h"
#include "document/mesh/mesh_model.h"
#include "image/io/image_format.h"
#include "delighting/atlas/atlas_parallel.h"

namespace omb {

FrameBufferPositionMap::FrameBufferPositionMap(uint64_t pageStride, uint64_t height, uint64_t pageCount)
    : image_(pageStride * pageCount, height, 4), stride_(pageStride)
{
    image_.setZero(useTeamFor(image_));
}

void FrameBufferPositionMap::setPoint(int64_t x, int64_t y, const float attribute[3])
{
    const auto h = static_cast<int64_t>(image_.height());
    if (x < 0 || y < 0 || static_cast<uint64_t>(x) >= stride_ || y >= h) return;
    const uint64_t column = page_ * stride_ + static_cast<uint64_t>(x);
    if (column >= image_.width()) return;
    float* p = &image_.at(column, static_cast<uint64_t>(h - 1 - y));
    p[0] = attribute[0];
    p[1] = attribute[1];
    p[2] = attribute[2];
    p[3] = 1.0f;
}

void rasterizeToPositionMap(const RasterCorner& c0, const RasterCorner& c1, const RasterCorner& c2, int64_t minX,
                            int64_t minY, int64_t maxX, int64_t maxY, FrameBufferPositionMap& map)
{
    // The attribute plane through the three corners: value(x, y) = a0 +
    // gx (x - x0) + gy (y - y0), in double, rounded to float per texel.
    const double dx1 = c1.x - c0.x, dy1 = c1.y - c0.y, dx2 = c2.x - c0.x, dy2 = c2.y - c0.y;
    const double det = dx2 * dy1 - dy2 * dx1;
    if (det == 0.0 || det != det) return;
    double gx[3], gy[3];
    for (int k = 0; k < 3; ++k) {
        const double a1 = double(c1.attribute[k]) - c0.attribute[k];
        const double a2 = double(c2.attribute[k]) - c0.attribute[k];
        gx[k] = (a2 * dy1 - a1 * dy2) / det;
        gy[k] = (a1 * dx2 - a2 * dx1) / det;
    }
    rasterizeTriangle({c0.x, c0.y}, {c1.x, c1.y}, {c2.x, c2.y}, minX, minY, maxX, maxY, [&](int32_t x, int32_t y) {
        const double ox = x - c0.x, oy = y - c0.y;
        float value[3];
        for (int k = 0; k < 3; ++k) value[k] = static_cast<float>(c0.attribute[k] + gx[k] * ox + gy[k] * oy);
        map.setPoint(x, y, value);
    });
}

any_image buildPositionMap(const Mesh& mesh, const PageSizes& pages)
{
    uint64_t stride = 0, height = 0;
    std::map<uint64_t, uint64_t> ordinal;
    for (const auto& [index, size] : pages) {
        const uint64_t next = ordinal.size();
        ordinal[index] = next;
        stride = std::max(stride, size.first);
        height = std::max(height, size.second);
    }
    FrameBufferPositionMap map(stride, height, pages.size());
    if (!mesh.hasUV()) return map.image();

    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        const MeshFace& face = mesh.faces[i];
        const MeshTexFace& tex = mesh.texFaces[i];
        const auto page = pages.find(static_cast<uint64_t>(tex.page));
        if (tex.page < 0 || page == pages.end()) continue;
        const uint64_t w = page->second.first, h = page->second.second;
        RasterCorner c[3];
        for (int k = 0; k < 3; ++k) {
            const vector2<float>& uv = mesh.texCoords[tex[k]];
            const vector2<double> r = rasterPoint(uv.x, uv.y, w, h);
            const MeshVertex& v = mesh.vertices[face[k]];
            c[k].x = r.x;
            c[k].y = r.y;
            c[k].attribute[0] = v.x;
            c[k].attribute[1] = v.y;
            c[k].attribute[2] = v.z;
        }
        map.setPage(ordinal[page->first]);
        rasterizeToPositionMap(c[0], c[1], c[2], 0, 0, static_cast<int64_t>(w), static_cast<int64_t>(h), map);
    }
    return map.image();
}

any_image buildPositionMap(const MeshModel& model)
{
    const auto mesh = model.model(false);
    PageSizes pages;
    for (const size_t index : model.pageIndexes(Model::DiffuseMap)) {
        const ImageInfo info = readImageInfoOfBlob(model.pageImage(index, Model::DiffuseMap));
        pages[index] = {info.width, info.height};
    }
    return buildPositionMap(*mesh, pages);
}

} // namespace omb
