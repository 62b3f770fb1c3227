#pragma once
// The small value classes that travel inside a Variant as registered custom
// types (vectors, matrices, a box, a viewpoint, a projection, compression
// settings, a palette); the enumerations register through
// base/values/variant_enum.h.

#include <cstdint>
#include <string>

#include "base/geom/bbox.h"
#include "base/geom/matrix.h"
#include "base/geom/vector.h"
#include "base/values/variant.h"
#include "base/values/variant_enum.h"
#include "crs/coordinate_system.h"
#include "document/ortho_projection.h"
#include "image/palette.h"

namespace omb {

// A viewpoint of the 3D view.
struct GLViewpoint {
    int32_t cx = 100;
    int32_t cy = 100;
    vector3<double> O{0, 0, 0};
    matrix3x3<double> R = matrix3x3<double>::identity();
    double scale = 1.0;
    double angle = 30.0;

    friend bool operator==(const GLViewpoint&, const GLViewpoint&) = default;
};

// Compression settings of raster output written as TIFF or JPEG.
struct ImageCompression {
    bool tiff_big = false;
    bool tiff_tiled = false;
    bool tiff_planar = false;
    bool tiff_overviews = false;
    int32_t tiff_compression = 5; // TIFF Compression tag number (5 LZW)
    int32_t jpeg_quality = 90;

    friend bool operator==(const ImageCompression&, const ImageCompression&) = default;
};

template <>
struct VariantCustomType<vector2<double>> : VariantCustomTypeBase<vector2<double>> {};
template <>
struct VariantCustomType<vector3<double>> : VariantCustomTypeBase<vector3<double>> {};
template <>
struct VariantCustomType<vector4<double>> : VariantCustomTypeBase<vector4<double>> {};
// Default: the zero matrix.
template <>
struct VariantCustomType<matrix2x3<double>> : VariantCustomTypeBase<matrix2x3<double>> {};
template <>
struct VariantCustomType<matrix3x3<double>> : VariantCustomTypeBase<matrix3x3<double>> {};
template <>
struct VariantCustomType<matrix4x4<double>> : VariantCustomTypeBase<matrix4x4<double>> {};
// Default: the empty box.
template <>
struct VariantCustomType<bbox2<double>> : VariantCustomTypeBase<bbox2<double>> {};
template <>
struct VariantCustomType<GLViewpoint> : VariantCustomTypeBase<GLViewpoint> {};
// Equal when the three-way comparison of the systems gives 0.
template <>
struct VariantCustomType<CoordinateSystem> : VariantCustomTypeBase<CoordinateSystem> {
    static bool equal(const CoordinateSystem& a, const CoordinateSystem& b) { return CoordinateSystem::compare(a, b) == 0; }
};
template <>
struct VariantCustomType<ImageCompression> : VariantCustomTypeBase<ImageCompression> {};
template <>
struct VariantCustomType<OrthoProjection> : VariantCustomTypeBase<OrthoProjection> {};
// Default: the empty palette.
template <>
struct VariantCustomType<Palette> : VariantCustomTypeBase<Palette> {};

} // namespace omb
