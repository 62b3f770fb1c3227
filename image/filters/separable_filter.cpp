#include "image/filters/separable_filter.h"

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/errors.h"
#include "image/detail/team.h"

namespace omb {
namespace {

// Four single-precision lanes; each lane computes exactly what the scalar
// loop computes for its sample.
typedef float Float4 __attribute__((vector_size(16)));

Float4 load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

uint64_t roundUp(uint64_t v, uint64_t m) { return (v + m - 1) / m * m; }

using detail::threadCount;

uint64_t scratchBytes(uint64_t width, uint64_t height, uint64_t channels, uint64_t columnSize, uint64_t threads)
{
    const uint64_t tables = roundUp(columnSize * threads * sizeof(float*), 32);
    return tables + roundUp(width * channels, 4) * height * sizeof(float);
}

void* alignedAlloc16(uint64_t bytes)
{
    void* p = std::aligned_alloc(16, static_cast<size_t>(roundUp(std::max<uint64_t>(bytes, 1), 16)));
    if (!p) throw std::bad_alloc();
    return p;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// Scratch memory of one call, freed however the call ends.
using ScratchBlock = std::unique_ptr<void, FreeDeleter>;

void checkArguments(uint64_t rowSize, uint64_t columnSize, uint64_t srcStride, uint64_t dstStride, uint64_t width,
                    uint64_t height, uint64_t channels)
{
    if (rowSize % 2 == 0 || columnSize % 2 == 0) throw std::runtime_error("Invalid kernel size");
    if (height > 0 && (srcStride < width * channels || dstStride < width * channels))
        throw image_size_mismatch("Separable filter: row stride below the row length");
}

// The contribution of the taps at -j (a) and +j (b), coefficients km and kp.
template <KernelSymmetry S, class V>
V pairTap(float km, float kp, V a, V b)
{
    if constexpr (S == KernelSymmetry::symmetric)
        return kp * (a + b);
    else if constexpr (S == KernelSymmetry::antisymmetric)
        return kp * (b - a);
    else
        return km * a + kp * b;
}

// Samples begin to end of a row whose taps all lie inside it: four samples at
// a time, every tap applied in registers before the sum is stored; each lane
// computes exactly what the scalar tail computes.
template <KernelSymmetry S>
void rowInterior(const float* in, float* out, int64_t begin, int64_t end, const float* k, int64_t h, int64_t channels)
{
    int64_t i = begin;
    // Sixteen samples in four independent sums, so that the additions of one
    // sum do not wait for each other.
    for (; i + 16 <= end; i += 16) {
        Float4 acc[4];
        for (int v = 0; v < 4; ++v) acc[v] = k[h] * load4(in + i + 4 * v);
        for (int64_t j = 1; j <= h; ++j) {
            const float* m = in + i - j * channels;
            const float* p = in + i + j * channels;
            for (int v = 0; v < 4; ++v) acc[v] += pairTap<S>(k[h - j], k[h + j], load4(m + 4 * v), load4(p + 4 * v));
        }
        for (int v = 0; v < 4; ++v) store4(out + i + 4 * v, acc[v]);
    }
    for (; i < end; ++i) {
        float acc = k[h] * in[i];
        for (int64_t j = 1; j <= h; ++j) acc += pairTap<S>(k[h - j], k[h + j], in[i - j * channels], in[i + j * channels]);
        out[i] = acc;
    }
}

// One output row of the vertical pass in single precision, the same way.
template <KernelSymmetry S>
void columnVector(const float* const* rows, float* out, uint64_t count, const float* k, uint64_t h)
{
    uint64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        Float4 acc[4];
        for (int v = 0; v < 4; ++v) acc[v] = k[h] * load4(rows[h] + i + 4 * v);
        for (uint64_t j = 1; j <= h; ++j) {
            const float* m = rows[h - j] + i;
            const float* p = rows[h + j] + i;
            for (int v = 0; v < 4; ++v) acc[v] += pairTap<S>(k[h - j], k[h + j], load4(m + 4 * v), load4(p + 4 * v));
        }
        for (int v = 0; v < 4; ++v) store4(out + i + 4 * v, acc[v]);
    }
    for (; i < count; ++i) {
        float acc = k[h] * rows[h][i];
        for (uint64_t j = 1; j <= h; ++j) acc += pairTap<S>(k[h - j], k[h + j], rows[h - j][i], rows[h + j][i]);
        out[i] = acc;
    }
}

// One row through the row kernel, edge pixels repeated.
struct RowFilter {
    const float* k;
    int64_t h;
    KernelSymmetry symmetry;
    int64_t width;
    int64_t channels;

    // Sample i of pixel x with every tap clamped to the row.
    float clamped(const float* in, int64_t x, int64_t c) const
    {
        auto at = [&](int64_t p) { return in[std::clamp<int64_t>(p, 0, width - 1) * channels + c]; };
        float acc = k[h] * at(x);
        for (int64_t j = 1; j <= h; ++j) {
            switch (symmetry) {
            case KernelSymmetry::symmetric: acc += k[h + j] * (at(x - j) + at(x + j)); break;
            case KernelSymmetry::antisymmetric: acc += k[h + j] * (at(x + j) - at(x - j)); break;
            case KernelSymmetry::general: acc += k[h - j] * at(x - j) + k[h + j] * at(x + j); break;
            }
        }
        return acc;
    }

    void operator()(const float* in, float* out) const
    {
        const int64_t n = 2 * h + 1;
        if (width < n) {
            for (int64_t x = 0; x < width; ++x)
                for (int64_t c = 0; c < channels; ++c) out[x * channels + c] = clamped(in, x, c);
            return;
        }
        for (int64_t x = 0; x < h; ++x)
            for (int64_t c = 0; c < channels; ++c) out[x * channels + c] = clamped(in, x, c);
        for (int64_t x = width - h; x < width; ++x)
            for (int64_t c = 0; c < channels; ++c) out[x * channels + c] = clamped(in, x, c);
        // Interior: no clamping; the same tap order as above.
        const int64_t begin = h * channels, end = (width - h) * channels;
        switch (symmetry) {
        case KernelSymmetry::symmetric: rowInterior<KernelSymmetry::symmetric>(in, out, begin, end, k, h, channels); break;
        case KernelSymmetry::antisymmetric:
            rowInterior<KernelSymmetry::antisymmetric>(in, out, begin, end, k, h, channels);
            break;
        case KernelSymmetry::general: rowInterior<KernelSymmetry::general>(in, out, begin, end, k, h, channels); break;
        }
    }
};

// One output row from a table of column-kernel-size intermediate rows.
void filterColumn(const float* const* rows, float* out, uint64_t count, const float* k, uint64_t size,
                  KernelSymmetry symmetry, bool vector)
{
    const uint64_t h = (size - 1) / 2;
    if (vector) {
        switch (symmetry) {
        case KernelSymmetry::symmetric: columnVector<KernelSymmetry::symmetric>(rows, out, count, k, h); break;
        case KernelSymmetry::antisymmetric: columnVector<KernelSymmetry::antisymmetric>(rows, out, count, k, h); break;
        case KernelSymmetry::general: columnVector<KernelSymmetry::general>(rows, out, count, k, h); break;
        }
        return;
    }
    // Products or pair sums in single precision, accumulated in double.
    for (uint64_t i = 0; i < count; ++i) {
        double acc;
        if (symmetry == KernelSymmetry::general) {
            acc = 0.0;
            for (uint64_t j = 0; j < size; ++j) acc += static_cast<double>(k[j] * rows[j][i]);
        } else {
            acc = static_cast<double>(k[h]) * static_cast<double>(rows[h][i]);
            for (uint64_t j = 1; j <= h; ++j) {
                const float pair = symmetry == KernelSymmetry::symmetric ? rows[h - j][i] + rows[h + j][i]
                                                                          : rows[h + j][i] - rows[h - j][i];
                acc += static_cast<double>(k[h + j]) * static_cast<double>(pair);
            }
        }
        out[i] = static_cast<float>(acc);
    }
}

void run(const float* src, uint64_t srcStride, float* dst, uint64_t dstStride, uint64_t width, uint64_t height,
         uint64_t channels, const float* rowKernel, uint64_t rowSize, const float* columnKernel, uint64_t columnSize,
         bool allowVector, void* scratch, int threads, bool parallel)
{
    if (height == 0 || width == 0 || channels == 0) return;
    const RowFilter rowFilter{rowKernel, static_cast<int64_t>((rowSize - 1) / 2), kernel_symmetry(rowKernel, rowSize),
                              static_cast<int64_t>(width), static_cast<int64_t>(channels)};
    const KernelSymmetry columnSymmetry = kernel_symmetry(columnKernel, columnSize);
    const uint64_t count = width * channels;
    const uint64_t pitch = roundUp(count, 4);
    auto* tables = static_cast<const float**>(scratch);
    float* intermediate = reinterpret_cast<float*>(static_cast<unsigned char*>(scratch) +
                                                   roundUp(columnSize * threads * sizeof(float*), 32));
    const auto rows = static_cast<int64_t>(height);
    const auto hc = static_cast<int64_t>((columnSize - 1) / 2);

#pragma omp parallel num_threads(threads) if (parallel)
    {
#pragma omp for schedule(dynamic, 1)
        for (int64_t y = 0; y < rows; ++y)
            rowFilter(src + static_cast<uint64_t>(y) * srcStride, intermediate + static_cast<uint64_t>(y) * pitch);
        // The implicit barrier: every intermediate row exists before any
        // output row is written, which makes filtering in place safe.
        const float** table = tables + static_cast<uint64_t>(omp_get_thread_num()) * columnSize;
#pragma omp for schedule(dynamic, 1)
        for (int64_t y = 0; y < rows; ++y) {
            for (int64_t j = 0; j < static_cast<int64_t>(columnSize); ++j)
                table[j] = intermediate + static_cast<uint64_t>(std::clamp<int64_t>(y + j - hc, 0, rows - 1)) * pitch;
            filterColumn(table, dst + static_cast<uint64_t>(y) * dstStride, count, columnKernel, columnSize,
                         columnSymmetry, allowVector);
        }
    }
}

} // namespace

KernelSymmetry kernel_symmetry(const float* kernel, uint64_t size)
{
    const uint64_t h = (size - 1) / 2;
    if (h == 0) return KernelSymmetry::symmetric;
    bool symmetric = true, antisymmetric = true;
    for (uint64_t i = 1; i <= h; ++i) {
        symmetric = symmetric && kernel[h + i] == kernel[h - i];
        antisymmetric = antisymmetric && kernel[h + i] == -kernel[h - i];
    }
    if (symmetric) return KernelSymmetry::symmetric;
    if (antisymmetric) return KernelSymmetry::antisymmetric;
    return KernelSymmetry::general;
}

uint64_t filter_separable_scratch_size(uint64_t width, uint64_t height, uint64_t channels, uint64_t columnSize)
{
    return scratchBytes(width, height, channels, columnSize, static_cast<uint64_t>(threadCount()));
}

void filter_separable(const float* src, uint64_t srcStride, float* dst, uint64_t dstStride, uint64_t width,
                      uint64_t height, uint64_t channels, const float* rowKernel, uint64_t rowSize,
                      const float* columnKernel, uint64_t columnSize, bool allowVector)
{
    checkArguments(rowSize, columnSize, srcStride, dstStride, width, height, channels);
    const ScratchBlock scratch(alignedAlloc16(scratchBytes(width, height, channels, columnSize, 1)));
    run(src, srcStride, dst, dstStride, width, height, channels, rowKernel, rowSize, columnKernel, columnSize,
        allowVector, scratch.get(), 1, false);
}

void filter_separable_parallel(const float* src, uint64_t srcStride, float* dst, uint64_t dstStride, uint64_t width,
                               uint64_t height, uint64_t channels, const float* rowKernel, uint64_t rowSize,
                               const float* columnKernel, uint64_t columnSize, bool allowVector)
{
    checkArguments(rowSize, columnSize, srcStride, dstStride, width, height, channels);
    const uint64_t bytes = filter_separable_scratch_size(width, height, channels, columnSize);
    const ScratchBlock scratch(alignedAlloc16(bytes));
    filter_separable_parallel_with_scratch(src, srcStride, dst, dstStride, width, height, channels, rowKernel, rowSize,
                                           columnKernel, columnSize, allowVector, scratch.get(), bytes);
}

void filter_separable_parallel_with_scratch(const float* src, uint64_t srcStride, float* dst, uint64_t dstStride,
                                            uint64_t width, uint64_t height, uint64_t channels,
                                            const float* rowKernel, uint64_t rowSize, const float* columnKernel,
                                            uint64_t columnSize, bool allowVector, void* scratch,
                                            uint64_t scratchSize)
{
    checkArguments(rowSize, columnSize, srcStride, dstStride, width, height, channels);
    const int threads = threadCount();
    if (scratchSize < scratchBytes(width, height, channels, columnSize, static_cast<uint64_t>(threads)))
        throw image_size_mismatch("Separable filter: scratch block too small");
    run(src, srcStride, dst, dstStride, width, height, channels, rowKernel, rowSize, columnKernel, columnSize,
        allowVector, scratch, threads, detail::useTeam(width * height * channels, height));
}

separable_filter::separable_filter(const float* rowKernel, uint64_t rowSize, const float* columnKernel,
                                   uint64_t columnSize)
    : rowKernel_(rowKernel), columnKernel_(columnKernel), rowSize_(rowSize), columnSize_(columnSize)
{
}

void separable_filter::set_kernels(const float* rowKernel, uint64_t rowSize, const float* columnKernel,
                                   uint64_t columnSize)
{
    rowKernel_ = rowKernel;
    rowSize_ = rowSize;
    columnKernel_ = columnKernel;
    columnSize_ = columnSize;
}

void separable_filter::apply(const typed_image<float>& src, const typed_image<float>& dst)
{
    if (dst.width() != src.width() || dst.height() != src.height() || dst.channels() != src.channels())
        throw image_size_mismatch("Separable filter: destination size differs from the source");
    if (rowSize_ % 2 == 0 || columnSize_ % 2 == 0) throw std::runtime_error("Invalid kernel size");
    const uint64_t required = filter_separable_scratch_size(src.width(), src.height(), src.channels(), columnSize_);
    if (required != scratchSize_) {
        release();
        scratch_ = alignedAlloc16(required);
        scratchSize_ = required;
    }
    filter_separable_parallel_with_scratch(src.data(), src.rowLength(), dst.data(), dst.rowLength(), src.width(),
                                           src.height(), src.channels(), rowKernel_, rowSize_, columnKernel_,
                                           columnSize_, true, scratch_, scratchSize_);
}

void separable_filter::release()
{
    if (scratchSize_ != 0 || scratch_) std::free(scratch_);
    scratch_ = nullptr;
    scratchSize_ = 0;
}

} // namespace omb
