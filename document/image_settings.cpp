#include "document/image_settings.h"

#include <cmath>
#include <limits>

#include "base/parallelism.h"
#include "image/detail/dispatch.h"
#include "image/typed_image.h"

namespace omb {

namespace {

template <class T>
T fromDouble(double v)
{
    const double top = static_cast<double>(std::numeric_limits<T>::max());
    if (std::isnan(v)) return std::is_floating_point_v<T> ? static_cast<T>(v) : T(0);
    if (v <= 0) return T(0);
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v > top ? top : v);
    } else {
        // For 64-bit types the maximum is not exact in double: anything at or
        // above 2^63 (2^64) gives the maximum.
        if (v >= top) return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    }
}

template <class T>
void applyMatrix(any_image& image, const std::array<double, 9>& m)
{
    const int64_t rows = static_cast<int64_t>(image.height());
    const uint64_t width = image.width();
    const uint64_t channels = image.channels();
#pragma omp parallel for schedule(static) if (threadParallelism())
    for (int64_t y = 0; y < rows; ++y) {
        T* p = reinterpret_cast<T*>(image.rowBytes(static_cast<uint64_t>(y)));
        for (uint64_t x = 0; x < width; ++x, p += channels) {
            const double c0 = static_cast<double>(p[0]), c1 = static_cast<double>(p[1]), c2 = static_cast<double>(p[2]);
            const double o0 = (c0 * m[0] + c1 * m[1]) + c2 * m[2];
            const double o1 = (c0 * m[3] + c1 * m[4]) + c2 * m[5];
            const double o2 = (c0 * m[6] + c1 * m[7]) + c2 * m[8];
            p[0] = fromDouble<T>(o0);
            p[1] = fromDouble<T>(o1);
            p[2] = fromDouble<T>(o2);
        }
    }
}

} // namespace

bool CirCalibration::apply(any_image& image) const
{
    if (image.empty()) return false;
    if (image.dataType() == DataType16f) throwUnsupportedDataType(DataType16f);
    if (image.channels() < 3) return false;
    dispatchPixelType(image.dataType(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        if constexpr (!std::is_same_v<T, half>) applyMatrix<T>(image, coefficients);
    });
    return true;
}

} // namespace omb
