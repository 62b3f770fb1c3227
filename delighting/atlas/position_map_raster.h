#pragma once
// Rasterising the faces of a textured mesh into texture space, all pages of
// the diffuse texture side by side in one four-channel float32 image: each
// texel holds a three-float attribute interpolated linearly across the face
// (the surface position for the base position map) and 1.0 where a face
// wrote it, 0 elsewhere.
//
// Page slot p holds columns p * stride to (p + 1) * stride - 1, stride the
// widest page's width; the image is as high as the highest page. A page of
// height H is laid out as its texture page is: texel (x, y) of raster space
// (y upwards, texture coordinate (u, v) at (W u - 0.5, H v - 0.5)) lies in
// column x of the slot and image row Hb - 1 - y, Hb the image height, so a
// page as high as the image lines up with its texture texel for texel.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "image/typed_image.h"

namespace omb {

class Mesh;
class MeshModel;

// One corner of a triangle: raster coordinates and its attribute.
struct RasterCorner {
    double x = 0.0;
    double y = 0.0;
    float attribute[3] = {0.0f, 0.0f, 0.0f};
};

class FrameBufferPositionMap {
public:
    // An all-zero image of pageStride * pageCount x height texels.
    FrameBufferPositionMap(uint64_t pageStride, uint64_t height, uint64_t pageCount);

    void setPage(uint64_t page) { page_ = page; }
    uint64_t page() const { return page_; }
    uint64_t pageStride() const { return stride_; }
    // Stores the attribute and 1.0 at raster point (x, y) of the current
    // page; points outside the slot or the image are dropped.
    void setPoint(int64_t x, int64_t y, const float attribute[3]);

    const typed_image<float>& image() const { return image_; }

private:
    typed_image<float> image_;
    uint64_t page_ = 0;
    uint64_t stride_ = 0;
};

// Draws the triangle into the current page of the map, clipped to raster
// columns [minX, maxX) and rows [minY, maxY): the texel centres (x, y) with
// top.y < y <= bottom.y and, on their row, left edge < x <= right edge, so
// that faces sharing an edge draw each centre on it once. Degenerate
// triangles draw nothing. The bounds must be non-negative and fit int32.
void rasterizeToPositionMap(const RasterCorner& c0, const RasterCorner& c1, const RasterCorner& c2, int64_t minX,
                            int64_t minY, int64_t maxX, int64_t maxY, FrameBufferPositionMap& map);

// Page index -> (width, height) of the pages of the diffuse texture.
using PageSizes = std::map<uint64_t, std::pair<uint64_t, uint64_t>>;

// The base position map of a mesh whose diffuse pages have these sizes: X,
// Y, Z of the surface point of every texel, V = 1.0 on the charts. Faces draw
// in face order (a later face wins where faces overlap); a face whose page is
// not in the table draws nothing. A mesh without texture faces gives an
// all-zero map.
any_image buildPositionMap(const Mesh& mesh, const PageSizes& pages);
// The same for a mesh model: its mesh and the sizes of its stored diffuse
// pages. Failures of loading pass through.
any_image buildPositionMap(const MeshModel& model);

} // namespace omb
