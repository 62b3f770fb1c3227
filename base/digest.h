#pragma once
// Message digests: MD5 (RFC 1321) for file checksums, and the hexadecimal
// form of raw digests.

#include <cstddef>
#include <cstdint>
#include <string>

namespace omb {

// Incremental MD5 context.
class Md5 {
public:
    Md5() { reset(); }
    // Back to the initial state; returns 0.
    int reset();
    // Adds bytes; one call takes fewer than 4 GiB.
    void update(const void* data, size_t size);
    void update(const std::string& text) { update(text.data(), text.size()); }
    // Writes the 16-byte digest to out, then zeroes the whole context (reset
    // it before using it again); returns 0.
    int finish(uint8_t out[16]);
    // The 16 raw bytes of the digest of the bytes so far; the context is
    // unchanged and may take more bytes.
    std::string digest() const;

private:
    void transform(const uint8_t block[64]);
    void pad(uint8_t out[16]);

    uint32_t state_[4];
    uint32_t countLow_;
    uint32_t countHigh_;
    uint8_t buffer_[64];
};

// The 16 raw bytes of the MD5 of a string.
std::string md5(const std::string& text);

// Two lower-case hexadecimal digits per byte, in order.
std::string toHex(const std::string& bytes);

} // namespace omb
