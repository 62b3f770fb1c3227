#include "image/detail/half_rows.h"

#include <cpuid.h>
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

// Asks the processor directly: clang 14 does not know "f16c" as a feature name
// of __builtin_cpu_supports. AVX also needs the operating system to save the
// YMM registers (OSXSAVE set and XCR0 bits 1 and 2).
bool detectF16c()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool avx = (ecx & bit_AVX) != 0, f16c = (ecx & bit_F16C) != 0, osxsave = (ecx & bit_OSXSAVE) != 0;
    if (!avx || !f16c || !osxsave) return false;
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    return (xcr0Low & 0x6u) == 0x6u;
}

bool hasF16c()
{
    static const bool supported = detectF16c();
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
