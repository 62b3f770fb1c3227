#include "image/detail/half_rows.h"

#include <immintrin.h>

#include <cstring>

namespace omb::detail {
namespace {

__attribute__((target("avx,f16c"))) void convertF16c(const float* src, half* dst, uint64_t n)
{
    constexpr int rounding = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    auto* out = reinterpret_cast<unsigned char*>(dst);
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm256_cvtps_ph(_mm256_loadu_ps(src + i), rounding));
    for (; i < n; ++i) {
        const uint16_t bits = _cvtss_sh(src[i], rounding);
        std::memcpy(out + 2 * i, &bits, 2);
    }
}

bool hasF16c()
{
    static const bool supported = __builtin_cpu_supports("avx") && __builtin_cpu_supports("f16c");
    return supported;
}

} // namespace

bool floatsToHalfRow(const float* src, half* dst, uint64_t n)
{
    if (!hasF16c()) return false;
    convertF16c(src, dst, n);
    return true;
}

} // namespace omb::detail
