#include "document/chunk_transform.h"

#include <cmath>
#include <stdexcept>

namespace omb {

namespace {

bool finite(const vector3<double>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const matrix3x3<double>& m)
{
    for (double v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace

matrix4x4<double> ChunkTransform::matrix() const
{
    const matrix3x3<double> r = rotationOrIdentity() * scaleOrOne();
    return matrix4x4<double>::fromRotationTranslation(r, translationSet ? translation : vector3<double>{});
}

matrix3x3<double> ChunkTransform::rotationOrIdentity() const
{
    return rotationSet ? rotation : matrix3x3<double>::identity();
}

double ChunkTransform::scaleOrOne() const { return scaleSet ? scale : 1.0; }

void ChunkTransform::setScale(double s)
{
    scale = s;
    scaleSet = true;
}

void ChunkTransform::validate() const
{
    if (!finite(translation) || !finite(rotation) || !std::isfinite(scale))
        throw std::runtime_error("Infinite values in transform are not allowed");
}

void ChunkRegion::validate() const
{
    if (!finite(rotation) || !finite(centre) || !finite(size))
        throw std::runtime_error("Infinite values in region are not allowed");
}

void ChunkRegion::transform(const matrix4x4<double>& m)
{
    centre = m.transformPoint(centre);
    const vector3<double> scales = m.scaleFactors();
    size = {size.x * scales.x, size.y * scales.y, size.z * scales.z};
    rotation = m.rotation() * rotation;
}

ChunkRegion ChunkRegion::transformed(const matrix4x4<double>& m) const
{
    ChunkRegion copy = *this;
    copy.transform(m);
    return copy;
}

double meanScale(const matrix4x4<double>& m)
{
    double sum = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += m(i, j) * m(i, j);
    const double mean = sum / 3;
    return mean > 0 ? std::sqrt(mean) : 0.0;
}

} // namespace omb
