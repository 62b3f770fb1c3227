#pragma once
// OrthoProjection: the frame that rasters (orthomosaics, elevation models)
// and shape layers are projected in: a coordinate system with a local 4x4
// frame matrix and an optional cylinder or sphere surface.

#include <cstdint>

#include "base/geom/matrix.h"
#include "crs/coordinate_system.h"

namespace omb {

class OrthoProjection {
public:
    enum Surface : int32_t { Plane = 0, Cylinder = 1, Sphere = 2 };

    // Undefined system, identity matrix, plane surface, radius 1.
    OrthoProjection() = default;
    // The system with a frame matrix (stored with its inverse); plane surface, radius 1.
    OrthoProjection(const CoordinateSystem& crs, const matrix4x4<double>& transform);

    CoordinateSystem crs;
    int32_t surface = Plane;
    double radius = 1.0;
    bool interior = false;

    const matrix4x4<double>& transform() const { return transform_; }
    const matrix4x4<double>& inverseTransform() const { return inverse_; }
    // Stores the matrix, its inverse and whether it differs from the identity.
    void setTransform(const matrix4x4<double>& transform);
    bool hasTransform() const { return notIdentity_; }

    bool isDefined() const { return crs.isDefined(); }
    // A plane surface and the identity matrix.
    bool isIdentity() const { return !notIdentity_ && surface == Plane; }

    // Same system (three-way comparison 0), matrix, surface, radius and interior flag.
    friend bool operator==(const OrthoProjection& a, const OrthoProjection& b);

private:
    matrix4x4<double> transform_ = matrix4x4<double>::identity();
    matrix4x4<double> inverse_ = matrix4x4<double>::identity();
    bool notIdentity_ = false;
};

} // namespace omb
