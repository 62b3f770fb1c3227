// Area resize of sample buffers. Three paths: whole-number factors (block
// means in double), growing in an axis (linear interpolation with area
// coefficients, single precision) and fractional shrinking (covered-fraction
// weights, single precision). Every destination row is computed on its own,
// repeating exactly the arithmetic of a top-to-bottom sweep, so the rows can
// be shared among threads without changing a bit of the result.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/detail/sample_cast.h"
#include "image/detail/team.h"
#include "image/resample.h"

namespace omb {
namespace {

// Threads of the team a region will run with (1 without a team).
int teamSize(bool team) { return team ? std::max(1, omp_get_max_threads()) : 1; }

// --- whole-number factors ---

template <class T>
void areaBlocks(const T* src, uint64_t srcStride, T* dst, uint64_t dstStride, uint64_t dstWidth, uint64_t dstHeight,
                uint64_t channels, uint64_t fx, uint64_t fy, bool team)
{
    const uint64_t n = dstWidth * channels;
    const double scale = 1.0 / static_cast<double>(fx * fy);
    const int64_t rows = static_cast<int64_t>(dstHeight);
    // Working rows are taken before the team starts: an allocation failure
    // then leaves the destination untouched and never escapes a thread.
    const int threads = teamSize(team);
    std::vector<std::vector<double>> sums(threads, std::vector<double>(n));
#pragma omp parallel num_threads(threads) if (team)
    {
        std::vector<double>& sum = sums[omp_get_thread_num()];
#pragma omp for schedule(static)
        for (int64_t y = 0; y < rows; ++y) {
            std::fill(sum.begin(), sum.end(), 0.0);
            const T* base = src + static_cast<uint64_t>(y) * fy * srcStride;
            // Block samples in row-major order, as the sweep adds them.
            for (uint64_t r = 0; r < fy; ++r) {
                for (uint64_t c = 0; c < fx; ++c) {
                    const T* p = base + r * srcStride + c * channels;
                    const uint64_t step = fx * channels;
                    double* s = sum.data();
                    for (uint64_t x = 0; x < dstWidth; ++x, p += step, s += channels)
                        for (uint64_t k = 0; k < channels; ++k) s[k] += toDouble(p[k]);
                }
            }
            T* out = dst + static_cast<uint64_t>(y) * dstStride;
            for (uint64_t i = 0; i < n; ++i) out[i] = detail::truncateToSample<T>(sum[i] * scale);
        }
    }
}

// --- growing in at least one axis ---

struct Tap {
    uint64_t index; // source sample (columns) or source row (rows)
    float weight;
};

// The tap of destination position x for a scale s = src / dst and its inverse.
Tap growTap(uint64_t x, double s, double inverse)
{
    const auto first = static_cast<uint64_t>(std::floor(static_cast<double>(x) * s));
    float f = static_cast<float>(static_cast<double>(x + 1) - static_cast<double>(first + 1) * inverse);
    f = f <= 0.0f ? 0.0f : f - std::trunc(f);
    return {first, f};
}

template <class T>
void areaGrow(const T* src, uint64_t srcStride, uint64_t srcWidth, uint64_t srcHeight, T* dst, uint64_t dstStride,
              uint64_t dstWidth, uint64_t dstHeight, uint64_t channels, bool team)
{
    const uint64_t n = dstWidth * channels;
    const double sx = static_cast<double>(srcWidth) / static_cast<double>(dstWidth);
    const double sy = static_cast<double>(srcHeight) / static_cast<double>(dstHeight);
    const double ix = static_cast<double>(dstWidth) / static_cast<double>(srcWidth);
    const double iy = static_cast<double>(dstHeight) / static_cast<double>(srcHeight);

    std::vector<Tap> columns(n);
    uint64_t edge = dstWidth; // first column that repeats the last source column
    for (uint64_t x = 0; x < dstWidth; ++x) {
        Tap t = growTap(x, sx, ix);
        if (t.index >= srcWidth - 1) {
            t = {srcWidth - 1, 0.0f};
            if (edge == dstWidth) edge = x;
        }
        for (uint64_t k = 0; k < channels; ++k) columns[x * channels + k] = {t.index * channels + k, t.weight};
    }
    std::vector<Tap> rowTaps(dstHeight);
    for (uint64_t y = 0; y < dstHeight; ++y) rowTaps[y] = growTap(y, sy, iy);

    const uint64_t interpolated = edge * channels;
    auto horizontal = [&](uint64_t r, float* out) {
        const T* s = src + r * srcStride;
        for (uint64_t i = 0; i < interpolated; ++i) {
            const Tap& t = columns[i];
            const float a = detail::toFloat(s[t.index]);
            out[i] = (detail::toFloat(s[t.index + channels]) - a) * t.weight + a;
        }
        for (uint64_t i = interpolated; i < n; ++i) out[i] = detail::toFloat(s[columns[i].index]);
    };

    const int64_t rows = static_cast<int64_t>(dstHeight);
    const int threads = teamSize(team);
    std::vector<std::vector<float>> buffers(2 * threads, std::vector<float>(n));
#pragma omp parallel num_threads(threads) if (team)
    {
        std::vector<float>& upper = buffers[2 * omp_get_thread_num()];
        std::vector<float>& lower = buffers[2 * omp_get_thread_num() + 1];
        int64_t upperRow = -1, lowerRow = -1;
#pragma omp for schedule(static)
        for (int64_t y = 0; y < rows; ++y) {
            const Tap& rt = rowTaps[static_cast<uint64_t>(y)];
            const auto t = static_cast<int64_t>(rt.index);
            const int64_t below = (rt.weight > 0.0f && rt.index < srcHeight - 1) ? t + 1 : t;
            if (upperRow != t || lowerRow != below) {
                if (upperRow != t) {
                    if (lowerRow == t) {
                        std::swap(upper, lower);
                    } else {
                        horizontal(static_cast<uint64_t>(t), upper.data());
                    }
                    upperRow = t;
                }
                if (below != t)
                    horizontal(static_cast<uint64_t>(below), lower.data());
                else
                    std::copy(upper.begin(), upper.end(), lower.begin());
                lowerRow = below;
            }
            T* out = dst + static_cast<uint64_t>(y) * dstStride;
            if (below == t) {
                for (uint64_t i = 0; i < n; ++i) out[i] = detail::truncateToSample<T>(upper[i]);
            } else {
                const float g = rt.weight;
                for (uint64_t i = 0; i < n; ++i)
                    out[i] = detail::truncateToSample<T>((lower[i] - upper[i]) * g + upper[i]);
            }
        }
    }
}

// --- fractional shrinking ---

struct AreaEntry {
    uint64_t source; // first sample of the source pixel
    uint64_t target; // first sample of the destination pixel
    float weight;
};

// What the sweep over the source rows does for one destination row.
struct ShrinkRow {
    uint64_t first = 0;       // first source row added after the previous emission
    uint64_t emit = 0;        // source row whose end emits this destination row
    bool carried = false;     // the carry starts as previousBeta * the accumulator of row first - 1
    float previousBeta = 0.0f;
    float beta = 0.0f;
    bool settled = true;      // |beta| < 0.001: the row closes without a remainder
    bool planned = false;
};

// acc[target + k] += sample * weight for every entry, in entry order; N is the
// channel count when known at compile time (0: the run-time count).
template <class T, uint64_t N>
void accumulateEntries(const std::vector<AreaEntry>& entries, const T* s, float* acc, uint64_t channels)
{
    const uint64_t c = N ? N : channels;
    for (const AreaEntry& e : entries) {
        const T* p = s + e.source;
        float* a = acc + e.target;
        for (uint64_t k = 0; k < c; ++k) a[k] += detail::toFloat(p[k]) * e.weight;
    }
}

template <class T>
void areaShrink(const T* src, uint64_t srcStride, uint64_t srcWidth, uint64_t srcHeight, T* dst, uint64_t dstStride,
                uint64_t dstWidth, uint64_t dstHeight, uint64_t channels, bool team)
{
    const uint64_t n = dstWidth * channels;
    const double sx = static_cast<double>(srcWidth) / static_cast<double>(dstWidth);
    const double sy = static_cast<double>(srcHeight) / static_cast<double>(dstHeight);
    const double v = 1.0 / (sx * sy);

    std::vector<AreaEntry> entries;
    entries.reserve(2 * srcWidth);
    for (uint64_t x = 0; x < dstWidth; ++x) {
        const double a = static_cast<double>(x) * sx;
        const double b = a + sx;
        const auto s1 = static_cast<uint64_t>(std::floor(a + 1.0));
        const auto s2 = static_cast<uint64_t>(std::floor(b));
        entries.push_back({(s1 - 1) * channels, x * channels, static_cast<float>((static_cast<double>(s1) - a) * v)});
        for (uint64_t s = s1; s < s2; ++s) entries.push_back({s * channels, x * channels, static_cast<float>(v)});
        if (b - static_cast<double>(s2) > 0.001)
            entries.push_back({s2 * channels, x * channels, static_cast<float>((b - static_cast<double>(s2)) * v)});
    }
    // An entry may name column srcWidth when rounding puts b just past the
    // last boundary; its weight is then below the threshold above. Clamp for safety.
    for (auto& e : entries) e.source = std::min(e.source, (srcWidth - 1) * channels);

    std::vector<ShrinkRow> plan(dstHeight);
    {
        uint64_t next = 1, first = 0;
        bool carried = false;
        float carriedBeta = 0.0f;
        for (uint64_t r = 0; r < srcHeight; ++r) {
            const double boundary = static_cast<double>(next) * sy;
            if (static_cast<double>(r + 1) >= boundary || r == srcHeight - 1) {
                float beta = static_cast<float>(static_cast<double>(r + 1) - boundary);
                if (beta < 0.0f) beta = 0.0f;
                const bool settled = std::fabs(beta) < 0.001f;
                if (next <= dstHeight) plan[next - 1] = {first, r, carried, carriedBeta, beta, settled, true};
                carried = !settled;
                carriedBeta = beta;
                first = r + 1;
                ++next;
            }
        }
    }

    auto horizontal = [&](uint64_t r, float* acc) {
        std::fill(acc, acc + n, 0.0f);
        const T* s = src + r * srcStride;
        switch (channels) {
        case 1: accumulateEntries<T, 1>(entries, s, acc, 1); break;
        case 2: accumulateEntries<T, 2>(entries, s, acc, 2); break;
        case 3: accumulateEntries<T, 3>(entries, s, acc, 3); break;
        case 4: accumulateEntries<T, 4>(entries, s, acc, 4); break;
        default: accumulateEntries<T, 0>(entries, s, acc, channels); break;
        }
    };

    const int64_t rows = static_cast<int64_t>(dstHeight);
    const int threads = teamSize(team);
    std::vector<std::vector<float>> buffers(3 * threads, std::vector<float>(n));
#pragma omp parallel num_threads(threads) if (team)
    {
        std::vector<float>& acc = buffers[3 * omp_get_thread_num()];
        std::vector<float>& carry = buffers[3 * omp_get_thread_num() + 1];
        std::vector<float>& last = buffers[3 * omp_get_thread_num() + 2];
        int64_t lastRow = -1; // source row whose accumulator `last` holds
#pragma omp for schedule(static)
        for (int64_t y = 0; y < rows; ++y) {
            const ShrinkRow& p = plan[static_cast<uint64_t>(y)];
            T* out = dst + static_cast<uint64_t>(y) * dstStride;
            if (!p.planned) {
                std::fill(out, out + n, T(0));
                continue;
            }
            if (p.carried) {
                const auto previous = static_cast<int64_t>(p.first) - 1;
                if (lastRow != previous) {
                    horizontal(static_cast<uint64_t>(previous), last.data());
                    lastRow = previous;
                }
                for (uint64_t i = 0; i < n; ++i) carry[i] = p.previousBeta * last[i];
            } else {
                std::fill(carry.begin(), carry.end(), 0.0f);
            }
            for (uint64_t r = p.first; r < p.emit; ++r) {
                horizontal(r, acc.data());
                for (uint64_t i = 0; i < n; ++i) carry[i] += acc[i];
            }
            horizontal(p.emit, last.data());
            lastRow = static_cast<int64_t>(p.emit);
            if (p.settled) {
                for (uint64_t i = 0; i < n; ++i) out[i] = detail::truncateToSample<T>(last[i] + carry[i]);
            } else {
                const float keep = 1.0f - p.beta;
                for (uint64_t i = 0; i < n; ++i) out[i] = detail::truncateToSample<T>(keep * last[i] + carry[i]);
            }
        }
    }
}

} // namespace

template <class T>
void resample_area(const T* src, uint64_t srcStride, uint64_t srcWidth, uint64_t srcHeight, T* dst,
                   uint64_t dstStride, uint64_t dstWidth, uint64_t dstHeight, uint64_t channels, bool parallel)
{
    if (dstWidth == 0 || dstHeight == 0 || channels == 0 || srcWidth == 0 || srcHeight == 0) return;
    const bool team = parallel && detail::useTeam(dstWidth * dstHeight * channels, dstHeight);
    if (srcWidth % dstWidth == 0 && srcHeight % dstHeight == 0)
        areaBlocks(src, srcStride, dst, dstStride, dstWidth, dstHeight, channels, srcWidth / dstWidth,
                   srcHeight / dstHeight, team);
    else if (srcWidth < dstWidth || srcHeight < dstHeight)
        areaGrow(src, srcStride, srcWidth, srcHeight, dst, dstStride, dstWidth, dstHeight, channels, team);
    else
        areaShrink(src, srcStride, srcWidth, srcHeight, dst, dstStride, dstWidth, dstHeight, channels, team);
}

#define OMB_INSTANTIATE_AREA(T)                                                                                        \
    template void resample_area<T>(const T*, uint64_t, uint64_t, uint64_t, T*, uint64_t, uint64_t, uint64_t, uint64_t, \
                                   bool);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_AREA)
#undef OMB_INSTANTIATE_AREA

} // namespace omb
