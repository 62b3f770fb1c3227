// Conversion, resizing and separable filtering of an 8192 x 8192 RGB float32
// image, beside plain copies of the same bytes (the memory bandwidth bound).
// Bytes per pass count what a pass must read and write.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "image/convert.h"
#include "image/filters/separable_filter.h"
#include "image/resample.h"

using namespace omb;

namespace {

constexpr uint64_t kSize = 8192;
constexpr uint64_t kChannels = 3;
constexpr uint64_t kBytes = kSize * kSize * kChannels * sizeof(float);

const typed_image<float>& source()
{
    static const typed_image<float> image = [] {
        typed_image<float> img(kSize, kSize, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
        float* p = img.data();
#pragma omp parallel for schedule(static)
        for (int64_t y = 0; y < int64_t(kSize); ++y) {
            std::minstd_rand rng(static_cast<unsigned>(y));
            float* row = p + uint64_t(y) * kSize * kChannels;
            for (uint64_t i = 0; i < kSize * kChannels; ++i) row[i] = float(rng() % 100000) / 100000.0f;
        }
        return img;
    }();
    return image;
}

void setBytes(benchmark::State& state, uint64_t bytesPerPass)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerPass));
}

void BM_MemcpySingleThread(benchmark::State& state)
{
    const typed_image<float>& src = source();
    std::vector<unsigned char> dst(kBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBytes);
        benchmark::ClobberMemory();
    }
    setBytes(state, 2 * kBytes);
}

void BM_CopyParallel(benchmark::State& state)
{
    const typed_image<float>& src = source();
    std::vector<unsigned char> dst(kBytes);
    const int64_t chunks = 768;
    const uint64_t chunk = kBytes / chunks;
    for (auto _ : state) {
#pragma omp parallel for schedule(static)
        for (int64_t i = 0; i < chunks; ++i)
            std::memcpy(dst.data() + uint64_t(i) * chunk, reinterpret_cast<const unsigned char*>(src.data()) + uint64_t(i) * chunk, chunk);
        benchmark::ClobberMemory();
    }
    setBytes(state, 2 * kBytes);
}

void BM_ConvertToUint8(benchmark::State& state)
{
    const typed_image<float>& src = source();
    for (auto _ : state) benchmark::DoNotOptimize(image_convert(src, src.channelLayout(), DataType8u));
    setBytes(state, kBytes + kBytes / 4);
}

void BM_ConvertToFloat16(benchmark::State& state)
{
    const typed_image<float>& src = source();
    for (auto _ : state) benchmark::DoNotOptimize(image_convert(src, src.channelLayout(), DataType16f));
    setBytes(state, kBytes + kBytes / 2);
}

void BM_ConvertToBgraFloat(benchmark::State& state)
{
    const typed_image<float>& src = source();
    const ChannelLayout bgra = ChannelLayout::fromPreset(ChannelLayout::PresetBGRA);
    for (auto _ : state) benchmark::DoNotOptimize(image_convert(src, bgra, DataType32f));
    setBytes(state, kBytes + kBytes * 4 / 3);
}

void BM_ResizeAreaHalf(benchmark::State& state)
{
    const typed_image<float>& src = source();
    for (auto _ : state) benchmark::DoNotOptimize(image_resize_area(src, kSize / 2, kSize / 2));
    setBytes(state, kBytes + kBytes / 4);
}

void BM_ResizeAreaFractional(benchmark::State& state)
{
    const typed_image<float>& src = source();
    for (auto _ : state) benchmark::DoNotOptimize(image_resize_area(src, kSize * 2 / 3, kSize * 2 / 3));
    setBytes(state, kBytes + kBytes * 4 / 9);
}

void BM_ResizeBilinearHalf(benchmark::State& state)
{
    const typed_image<float>& src = source();
    for (auto _ : state) benchmark::DoNotOptimize(image_resize_bilinear_unit(src, kSize / 2, kSize / 2));
    setBytes(state, kBytes + kBytes / 4);
}

void BM_ResizeNearestHalf(benchmark::State& state)
{
    const typed_image<float>& src = source();
    for (auto _ : state) benchmark::DoNotOptimize(image_resize_nearest(src, kSize / 2, kSize / 2));
    setBytes(state, kBytes / 2 + kBytes / 4);
}

void separable(benchmark::State& state, const std::vector<float>& kernel)
{
    const typed_image<float>& src = source();
    typed_image<float> dst(kSize, kSize, kChannels);
    separable_filter filter(kernel.data(), kernel.size(), kernel.data(), kernel.size());
    for (auto _ : state) {
        filter.apply(src, dst);
        benchmark::ClobberMemory();
    }
    // Source and destination; the intermediate image adds a write and a read.
    setBytes(state, 2 * kBytes);
}

void BM_SeparableFilter5(benchmark::State& state) { separable(state, {0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f}); }

void BM_SeparableFilterGauss17(benchmark::State& state)
{
    std::vector<float> k(17);
    double sum = 0;
    for (int i = 0; i < 17; ++i) sum += (k[i] = float(std::exp(-(i - 8) * (i - 8) / 8.0)));
    for (float& v : k) v = float(v / sum);
    separable(state, k);
}

} // namespace

BENCHMARK(BM_MemcpySingleThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CopyParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ConvertToUint8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ConvertToFloat16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ConvertToBgraFloat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ResizeAreaHalf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ResizeAreaFractional)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ResizeBilinearHalf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ResizeNearestHalf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SeparableFilter5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SeparableFilterGauss17)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
