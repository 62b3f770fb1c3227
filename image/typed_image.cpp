#include "image/typed_image.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace omb {

void throwUnsupportedDataType(DataType code)
{
    throw std::runtime_error(std::string("Unsupported data type: ") + DataTypeInfo(code).name);
}

template <class T>
void typed_image<T>::setZero(bool parallel)
{
    if (empty()) return;
    const uint64_t n = width() * channels();
    if (isContiguous() && !parallel) {
        std::memset(bytes(), 0, n * height() * sizeof(T));
        return;
    }
    const int64_t rows = static_cast<int64_t>(height());
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
    for (int64_t y = 0; y < rows; ++y) std::memset(row(static_cast<uint64_t>(y)), 0, n * sizeof(T));
}

template <class T>
void typed_image<T>::fill(T value, bool parallel)
{
    if (empty()) return;
    const uint64_t n = width() * channels();
    if (isContiguous() && !parallel) {
        std::fill_n(data(), n * height(), value);
        return;
    }
    const int64_t rows = static_cast<int64_t>(height());
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
    for (int64_t y = 0; y < rows; ++y) std::fill_n(row(static_cast<uint64_t>(y)), n, value);
}

template <class T>
void typed_image<T>::fillPixel(const T* pixel, bool parallel)
{
    if (empty()) return;
    const uint64_t w = width();
    const uint64_t c = channels();
    const int64_t rows = static_cast<int64_t>(height());
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
    for (int64_t y = 0; y < rows; ++y) {
        T* p = row(static_cast<uint64_t>(y));
        for (uint64_t x = 0; x < w; ++x, p += c) std::copy_n(pixel, c, p);
    }
}

#define OMB_INSTANTIATE_TYPED_IMAGE(T) template class typed_image<T>;
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_TYPED_IMAGE)
#undef OMB_INSTANTIATE_TYPED_IMAGE

} // namespace omb
