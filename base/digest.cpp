#include "base/digest.h"

#include <cstring>

namespace omb {
namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline uint32_t rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

inline void storeLe(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

} // namespace

int Md5::reset()
{
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    countLow_ = countHigh_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    return 0;
}

void Md5::transform(const uint8_t block[64])
{
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) | (uint32_t(block[4 * i + 2]) << 16) |
               (uint32_t(block[4 * i + 3]) << 24);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kSine[i] + m[g], kShift[i]);
        a = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::update(const void* data, size_t size)
{
    const auto* in = static_cast<const uint8_t*>(data);
    const auto n = static_cast<uint32_t>(size);
    size_t used = countLow_ % 64;
    countLow_ += n;
    if (countLow_ < n) ++countHigh_;
    if (n < 64 - used) {
        std::memcpy(buffer_ + used, in, n);
        return;
    }
    const size_t fill = 64 - used;
    std::memcpy(buffer_ + used, in, fill);
    transform(buffer_);
    size_t pos = fill;
    for (; pos + 64 <= n; pos += 64) {
        std::memcpy(buffer_, in + pos, 64);
        transform(buffer_);
    }
    std::memcpy(buffer_, in + pos, n - pos);
}

void Md5::pad(uint8_t out[16])
{
    size_t used = countLow_ % 64;
    buffer_[used++] = 0x80;
    if (used > 56) {
        std::memset(buffer_ + used, 0, 64 - used);
        transform(buffer_);
        used = 0;
    }
    std::memset(buffer_ + used, 0, 56 - used);
    storeLe(buffer_ + 56, countLow_ << 3);
    storeLe(buffer_ + 60, (countHigh_ << 3) | (countLow_ >> 29));
    transform(buffer_);
    for (int i = 0; i < 4; ++i) storeLe(out + 4 * i, state_[i]);
}

int Md5::finish(uint8_t out[16])
{
    pad(out);
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    return 0;
}

std::string Md5::digest() const
{
    Md5 copy = *this;
    uint8_t out[16];
    copy.pad(out);
    return std::string(reinterpret_cast<const char*>(out), 16);
}

std::string md5(const std::string& text)
{
    Md5 context;
    context.update(text);
    return context.digest();
}

std::string toHex(const std::string& bytes)
{
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out += kHex[u >> 4];
        out += kHex[u & 15];
    }
    return out;
}

} // namespace omb
