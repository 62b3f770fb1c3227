#pragma once
// The arithmetic of the multilevel box filter: what one 3x3 box iteration
// on an image downsized n times by three is worth (level n, a box of width
// 3^(n+1) at full size), and a schedule of levels whose worth adds up to a
// box of a requested radius. Worth is measured as boxVariance(half width) =
// 2x(x+1)/3, the summed variance along both axes of a (2x+1)^2 box.

#include <cstdint>
#include <vector>

namespace omb {

// base^exponent in int32, wrapping; std::runtime_error "Negative power" for a
// negative exponent.
int32_t integerPower(int32_t base, int32_t exponent);
// ((x * 2) * (x + 1)) / 3.
double boxVariance(double x);
// sqrt(v * 1.5 + 0.25) - 0.5, the inverse of boxVariance for x >= -0.5.
double boxRadiusForVariance(double v);
// 3^(n+1) / 2.
int32_t levelHalfWidth(int32_t n);
double levelVariance(int32_t n);
// The greatest level whose variance is at most v + 1e-5; -1 when level 0
// already exceeds it.
int32_t levelForVariance(double v);
// Levels, largest first, whose variances add up to that of radius x; empty
// for radius 0 and -1.
std::vector<int32_t> scheduleBoxLevels(double x);
// A list worth level n that starts with n - 1 (level 0 stays 0): ten 0s for
// level 1, nine n - 1 and a 0 for n >= 2.
std::vector<int32_t> subdivideBoxLevel(int32_t n);

} // namespace omb
