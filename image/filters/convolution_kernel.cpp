#include "image/filters/convolution_kernel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace omb {

basic_kernel::basic_kernel(const basic_kernel& other) { *this = other; }

basic_kernel& basic_kernel::operator=(const basic_kernel& other)
{
    if (this == &other) return *this;
    float* taps = resize(other.size_);
    std::copy(other.data(), other.data() + other.size_, taps);
    return *this;
}

basic_kernel::~basic_kernel() { delete[] heap_; }

float* basic_kernel::resize(uint64_t n)
{
    float* heap = n > kInlineTaps ? new float[n] : nullptr;
    delete[] heap_;
    heap_ = heap;
    size_ = n;
    return heap_ ? heap_ : inline_;
}

gaussian_kernel::gaussian_kernel(float sigma, uint64_t size)
{
    if (!std::isfinite(sigma) || !(sigma > 0.0f)) throw std::runtime_error("Invalid kernel sigma");
    if (size == 0) {
        const double chosen = static_cast<double>(8.0f * sigma) + 1.5;
        if (!(chosen < static_cast<double>(kMaxTaps + 1))) throw std::runtime_error("Invalid kernel size");
        size = static_cast<uint64_t>(chosen) | 1u;
    }
    if (size % 2 == 0 || size > kMaxTaps) throw std::runtime_error("Invalid kernel size");

    float* taps = resize(size);
    const uint64_t half = size / 2;
    const float variance = sigma * sigma;
    const double factor = -0.5 / static_cast<double>(variance);
    double sum = -1.0;
    for (uint64_t i = 0; i <= half; ++i) {
        const double d = static_cast<double>(i);
        taps[half + i] = static_cast<float>(std::exp(factor * d * d));
        sum += 2.0 * static_cast<double>(taps[half + i]);
    }
    const double scale = 1.0 / sum;
    for (uint64_t i = 0; i <= half; ++i) {
        const float w = static_cast<float>(static_cast<double>(taps[half + i]) * scale);
        taps[half + i] = w;
        taps[half - i] = w;
    }
}

} // namespace omb
