#include "delighting/toolkit/box_levels.h"

#include <cmath>
#include <stdexcept>

namespace omb {

namespace {
constexpr double kTolerance = 1e-5;
}

int32_t integerPower(int32_t base, int32_t exponent)
{
    if (exponent < 0) throw std::runtime_error("Negative power");
    if (exponent == 0) return 1;
    if (exponent == 1) return base;
    const uint32_t c = static_cast<uint32_t>(integerPower(base, exponent / 2));
    uint32_t r = c * c;
    if (exponent % 2) r *= static_cast<uint32_t>(base);
    return static_cast<int32_t>(r);
}

double boxVariance(double x) { return ((x * 2) * (x + 1)) / 3; }

double boxRadiusForVariance(double v) { return std::sqrt(v * 1.5 + 0.25) - 0.5; }

int32_t levelHalfWidth(int32_t n) { return integerPower(3, n + 1) / 2; }

double levelVariance(int32_t n) { return boxVariance(levelHalfWidth(n)); }

int32_t levelForVariance(double v)
{
    // Widths beyond 3^19 do not fit 32 bits: radii that reach them are
    // outside the supported range and get the widest level.
    for (int32_t i = 1; i <= 19; ++i)
        if (v + kTolerance < boxVariance(integerPower(3, i) / 2)) return i - 2;
    return 18;
}

std::vector<int32_t> scheduleBoxLevels(double x)
{
    std::vector<int32_t> levels;
    double remaining = boxVariance(x);
    for (;;) {
        const int32_t n = levelForVariance(remaining);
        if (n < 0) return levels;
        levels.push_back(n);
        remaining -= levelVariance(n);
    }
}

std::vector<int32_t> subdivideBoxLevel(int32_t n)
{
    if (n == 0) return {0};
    const double difference = levelVariance(n) - levelVariance(n - 1);
    std::vector<int32_t> levels{n - 1};
    for (const int32_t l : scheduleBoxLevels(boxRadiusForVariance(difference))) levels.push_back(l);
    return levels;
}

} // namespace omb
