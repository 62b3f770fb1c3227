#pragma once
// Two-dimensional filtering of float32 images with a separable kernel: an
// odd-length kernel along every row, then another down every column, edges
// replicated. Kernels are applied as correlations (not flipped): output x is
// the sum over j of k[h + j] * in(x + j), h = (size - 1) / 2. Channels are
// interleaved and filtered each on its own. Source and destination may be the
// same buffer with the same stride.
//
// The vertical pass accumulates in single precision when vector work is
// allowed, in double precision otherwise (the two may differ in the last
// bits). Results do not depend on the number of threads.

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

enum class KernelSymmetry : int32_t {
    general = 0,
    symmetric = 1,     // k[h + j] == k[h - j]
    antisymmetric = 2, // k[h + j] == -k[h - j]
};

// Compares the coefficients around the centre (IEEE equality: a NaN off the
// centre makes the kernel general); size 1 is symmetric.
KernelSymmetry kernel_symmetry(const float* kernel, uint64_t size);

// Bytes of scratch the parallel filter needs for an image with the thread
// count in force: one table of columnSize row pointers per thread (rounded up
// to 32 bytes), then height rows of width * channels floats rounded up to 4.
uint64_t filter_separable_scratch_size(uint64_t width, uint64_t height, uint64_t channels, uint64_t columnSize);

// Filters on the calling thread. Strides count samples. Throws
// std::runtime_error "Invalid kernel size" unless both sizes are odd, and
// image_size_mismatch when a stride is below width * channels, before
// anything is written.
void filter_separable(const float* src, uint64_t srcStride, float* dst, uint64_t dstStride, uint64_t width,
                      uint64_t height, uint64_t channels, const float* rowKernel, uint64_t rowSize,
                      const float* columnKernel, uint64_t columnSize, bool allowVector);
// The same with rows shared among threads (while the thread's parallelism
// switch is on); allocates its own scratch.
void filter_separable_parallel(const float* src, uint64_t srcStride, float* dst, uint64_t dstStride, uint64_t width,
                               uint64_t height, uint64_t channels, const float* rowKernel, uint64_t rowSize,
                               const float* columnKernel, uint64_t columnSize, bool allowVector);
// The same in the caller's scratch: 16-byte aligned, scratchSize bytes, at
// least filter_separable_scratch_size (else image_size_mismatch).
void filter_separable_parallel_with_scratch(const float* src, uint64_t srcStride, float* dst, uint64_t dstStride,
                                            uint64_t width, uint64_t height, uint64_t channels,
                                            const float* rowKernel, uint64_t rowSize, const float* columnKernel,
                                            uint64_t columnSize, bool allowVector, void* scratch,
                                            uint64_t scratchSize);

// Two borrowed kernels and a scratch block kept between calls, so that
// filtering images of one size allocates nothing after the first call. One
// filter serves one caller at a time.
class separable_filter {
public:
    separable_filter(const float* rowKernel, uint64_t rowSize, const float* columnKernel, uint64_t columnSize);
    ~separable_filter() { release(); }
    separable_filter(const separable_filter&) = delete;
    separable_filter& operator=(const separable_filter&) = delete;

    // Replaces the kernels; keeps the scratch block.
    void set_kernels(const float* rowKernel, uint64_t rowSize, const float* columnKernel, uint64_t columnSize);
    // Filters src into dst (which may be src), in parallel with vector work.
    // dst must have src's width, height and channel count (else
    // image_size_mismatch, nothing written).
    void apply(const typed_image<float>& src, const typed_image<float>& dst);
    // Frees the scratch block.
    void release();

private:
    const float* rowKernel_;
    const float* columnKernel_;
    uint64_t rowSize_;
    uint64_t columnSize_;
    void* scratch_ = nullptr;
    uint64_t scratchSize_ = 0;
};

} // namespace omb
