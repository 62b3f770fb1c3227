#include "apps/render/assets/median_selection.h"

#include <algorithm>
#include <utility>

namespace omb {

namespace {

// Afterwards the smaller value is at a; a comparison with NaN is false.
inline void compareExchange(float* v, uint64_t a, uint64_t b, uint64_t stride = 1)
{
    float& x = v[a * stride];
    float& y = v[b * stride];
    if (x > y) std::swap(x, y);
}

template <size_t N>
void network(float* v, const int (&pairs)[N][2], uint64_t stride = 1)
{
    for (const auto& p : pairs) compareExchange(v, uint64_t(p[0]), uint64_t(p[1]), stride);
}

const int kMedian3[][2] = {{0, 1}, {1, 2}, {0, 1}};
const int kMedian5[][2] = {{0, 1}, {3, 4}, {0, 3}, {1, 4}, {1, 2}, {2, 3}, {1, 2}};
const int kMedian7[][2] = {{0, 5}, {0, 3}, {1, 6}, {2, 4}, {0, 1}, {3, 5}, {2, 6},
                           {2, 3}, {3, 6}, {4, 5}, {1, 4}, {1, 3}, {3, 4}};
const int kMedian9[][2] = {{1, 2}, {4, 5}, {7, 8}, {0, 1}, {3, 4}, {6, 7}, {1, 2}, {4, 5}, {7, 8}, {0, 3},
                           {5, 8}, {4, 7}, {3, 6}, {1, 4}, {2, 5}, {4, 7}, {4, 2}, {6, 4}, {4, 2}};
const int kGroup5[][2] = {{1, 2}, {3, 4}, {0, 4}, {1, 0}, {0, 4}, {2, 3}, {2, 0}, {0, 3}};
const int kGroup3[][2] = {{0, 2}, {1, 0}, {0, 2}};
const int kGroup4[][2] = {{2, 3}, {0, 2}, {1, 0}, {2, 3}, {0, 2}};

} // namespace

float median9(float* values)
{
    network(values, kMedian9);
    return values[4];
}

float selectFloatRank(float* values, uint64_t a, uint64_t b, uint64_t stride)
{
    float* v = values;
    while (a > 1) {
        const uint64_t groups = a / 5, rest = a % 5;
        for (uint64_t g = 0; g < groups; ++g) network(v + g * 5 * stride, kGroup5, stride);
        float* tail = v + groups * 5 * stride;
        if (rest == 3) network(tail, kGroup3, stride);
        else if (rest == 4) network(tail, kGroup4, stride);
        const uint64_t medians = groups + (rest ? 1 : 0);
        const uint64_t pivotRank = rest == 0 ? (groups - 1) / 2 : groups / 2;
        const float g = selectFloatRank(v, medians, pivotRank, stride * 5);
        // Three regions in one pass: below g, equal to g, the rest.
        uint64_t lt = 0, eq = 0;
        for (uint64_t i = 0; i < a; ++i) {
            float x = v[i * stride];
            if (x < g) {
                // rotate: x -> lt, first equal -> end of equals
                v[i * stride] = v[(lt + eq) * stride];
                v[(lt + eq) * stride] = v[lt * stride];
                v[lt * stride] = x;
                ++lt;
            } else if (x == g) {
                std::swap(v[i * stride], v[(lt + eq) * stride]);
                ++eq;
            }
        }
        // A NaN pivot equals nothing; the rank is then not decided by it.
        if (eq == 0) return g;
        // The run of values equal to g holds ranks lt .. lt + eq - 1.
        uint64_t h = lt;
        if (h <= b) {
            h = std::min(lt + eq - 1, b);
            if (h == b) return g;
        }
        if (b < h) {
            a = h;
        } else {
            v += (h + 1) * stride;
            a = a - h - 1;
            b = b - h - 1;
        }
    }
    return v[0];
}

float medianOfFloats(float* values, uint64_t n)
{
    if (n == 0) return 0.0f;
    const uint64_t m = n % 2 ? n : n - 1;
    switch (m) {
    case 1: return values[0];
    case 3: network(values, kMedian3); return values[1];
    case 5: network(values, kMedian5); return values[2];
    case 7: network(values, kMedian7); return values[3];
    case 9: return median9(values);
    }
    return selectFloatRank(values, m, (m - 1) / 2, 1);
}

} // namespace omb
