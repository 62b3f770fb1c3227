#pragma once
// The reference-counted block of raw bytes behind every image. Handles are
// copied freely between images, threads and caches; the last one frees the
// block. Each block has a guard zone of 16 bytes of 0xDB before and after its
// data; the release of the last handle checks both and reports damage on
// standard error ("Begin/End guard corrupted at shared memory buffer ...").

#include <cstddef>
#include <cstdint>

namespace omb {

class shared_memory_buffer {
public:
    static constexpr size_t kGuardSize = 16;
    static constexpr unsigned char kGuardByte = 0xDB;
    static constexpr unsigned char kReleasedByte = 0xBA;
    // Count and size, then the front guard zone.
    static constexpr size_t kDataOffset = 32;

    // An empty handle: no block, data() is null and size() 0.
    shared_memory_buffer() noexcept = default;
    shared_memory_buffer(const shared_memory_buffer& other) noexcept;
    shared_memory_buffer(shared_memory_buffer&& other) noexcept;
    shared_memory_buffer& operator=(const shared_memory_buffer& other) noexcept;
    shared_memory_buffer& operator=(shared_memory_buffer&& other) noexcept;
    ~shared_memory_buffer() { release(); }

    // A new block of n uninitialised data bytes with one reference; n = 0
    // gives an empty handle. Throws std::bad_alloc when memory is exhausted.
    static shared_memory_buffer allocate(uint64_t n);

    // Drops this handle's reference and empties it; the last reference checks
    // the guard zones and frees the block.
    void release() noexcept;

    unsigned char* data() const noexcept { return data_; }
    uint64_t size() const noexcept;
    // Number of handles sharing the block; 0 for an empty handle.
    int64_t useCount() const noexcept;
    bool empty() const noexcept { return header_ == nullptr; }

private:
    unsigned char* header_ = nullptr;
    unsigned char* data_ = nullptr;
};

} // namespace omb
