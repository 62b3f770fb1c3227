#include "document/ortho_projection.h"

#include <algorithm>

namespace omb {

OrthoProjection::OrthoProjection(const CoordinateSystem& system, const matrix4x4<double>& transform) : crs(system)
{
    setTransform(transform);
}

void OrthoProjection::setTransform(const matrix4x4<double>& transform)
{
    transform_ = transform;
    const matrix4x4<double> identity = matrix4x4<double>::identity();
    notIdentity_ = !std::equal(transform.m, transform.m + 16, identity.m);
    inverse_ = notIdentity_ ? transform.inverse() : identity;
}

bool operator==(const OrthoProjection& a, const OrthoProjection& b)
{
    return CoordinateSystem::compare(a.crs, b.crs) == 0 && std::equal(a.transform_.m, a.transform_.m + 16, b.transform_.m) &&
           a.surface == b.surface && a.radius == b.radius && a.interior == b.interior;
}

} // namespace omb
