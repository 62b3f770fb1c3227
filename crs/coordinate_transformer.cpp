#include "crs/coordinate_transformer.h"

namespace omb {

CoordinateTransformer::CoordinateTransformer(const matrix4x4<double>& sourceMatrix) : source_(sourceMatrix)
{
    update();
}

void CoordinateTransformer::appendMatrix(const matrix4x4<double>& p)
{
    target_ = p * target_;
    update();
}

void CoordinateTransformer::prependMatrix(const matrix4x4<double>& p)
{
    source_ = source_ * p;
    update();
}

bool CoordinateTransformer::isEmpty() const
{
    return source_ == matrix4x4<double>::identity() && target_ == matrix4x4<double>::identity();
}

void CoordinateTransformer::update()
{
    forward_ = target_ * source_;
    inverse_ = forward_.inverse();
}

vector3<double> CoordinateTransformer::transform(const vector3<double>& p) const
{
    return forward_.transformPoint(p);
}

vector3<double> CoordinateTransformer::inverseTransform(const vector3<double>& p) const
{
    return inverse_.transformPoint(p);
}

matrix4x4<double> CoordinateTransformer::linearization(const vector3<double>& /*p*/) const
{
    return forward_;
}

matrix3x3<double> CoordinateTransformer::localFrameAt(const vector3<double>& p) const
{
    const matrix4x4<double> l = linearization(p);
    const vector3<double> k = l.inverse().scaleFactors();
    matrix4x4<double> d = matrix4x4<double>::identity();
    d(0, 0) = k.x;
    d(1, 1) = k.y;
    d(2, 2) = k.z;
    return (d * l).rotation();
}

} // namespace omb
