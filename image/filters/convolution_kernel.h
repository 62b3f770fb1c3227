#pragma once
// One-dimensional float convolution kernels for the separable filters
// (image/filters/separable_filter.h): a fixed set of taps, the first
// hundred kept inside the object so that ordinary blurs allocate nothing.

#include <cstdint>

namespace omb {

class basic_kernel {
public:
    static constexpr uint64_t kInlineTaps = 100;

    basic_kernel() = default;
    basic_kernel(const basic_kernel& other);
    basic_kernel& operator=(const basic_kernel& other);
    virtual ~basic_kernel();

    // The taps: the heap array when the kernel has more than kInlineTaps,
    // else the inline storage.
    const float* data() const noexcept { return heap_ ? heap_ : inline_; }
    uint64_t size() const noexcept { return size_; }
    float operator[](uint64_t i) const noexcept { return data()[i]; }

protected:
    // Makes room for n taps (uninitialised) and returns them.
    float* resize(uint64_t n);

private:
    float inline_[kInlineTaps] = {};
    float* heap_ = nullptr;
    uint64_t size_ = 0;
};

// The sampled Gaussian of standard deviation sigma, normalised to sum 1 and
// symmetric about its centre tap (index size / 2). Size 0 chooses
// trunc(8 sigma + 1.5) made odd (9 taps for sigma 1, 13 for 1.5, 41 for 5).
// Throws std::runtime_error "Invalid kernel size" for an even size or one
// above kMaxTaps, and "Invalid kernel sigma" unless sigma is finite and
// positive; nothing is written past the taps for any size accepted.
class gaussian_kernel : public basic_kernel {
public:
    static constexpr uint64_t kMaxTaps = (uint64_t(1) << 24) + 1;

    explicit gaussian_kernel(float sigma, uint64_t size = 0);
};

} // namespace omb
