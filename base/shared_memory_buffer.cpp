#include "base/shared_memory_buffer.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace omb {
namespace {

using Count = std::atomic<int64_t>;
static_assert(sizeof(Count) == 8 && alignof(Count) <= 16, "the count occupies the first 8 bytes of a block");

Count& countOf(unsigned char* header) { return *reinterpret_cast<Count*>(header); }

uint64_t sizeOf(const unsigned char* header)
{
    uint64_t n;
    std::memcpy(&n, header + 8, sizeof n);
    return n;
}

void checkZone(const unsigned char* zone, const char* which, const unsigned char* data, uint64_t size)
{
    for (size_t i = 0; i < shared_memory_buffer::kGuardSize; ++i) {
        if (zone[i] != shared_memory_buffer::kGuardByte) {
            std::fprintf(stderr, "%s guard corrupted at shared memory buffer 0x%llx (%llu bytes)\n", which,
                         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(data)),
                         static_cast<unsigned long long>(size));
            std::fflush(stderr);
            return;
        }
    }
}

// Large blocks (whole images) are mapped on their own, on 2 MiB boundaries and
// with transparent huge pages: the first writes then fault once per 2 MiB
// instead of once per 4 KiB, and freeing is immediate. The block layout is the
// same; the size alone tells how a block was made.
constexpr uint64_t kMappedBlock = uint64_t(8) << 20;
constexpr uint64_t kHugePage = uint64_t(2) << 20;

uint64_t mappedLength(uint64_t total) { return (total + kHugePage - 1) / kHugePage * kHugePage; }

unsigned char* mapBlock(uint64_t total)
{
    if (total > UINT64_MAX - 2 * kHugePage) throw std::bad_alloc();
    const uint64_t length = mappedLength(total);
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<unsigned char*>(aligned);
}

} // namespace

shared_memory_buffer shared_memory_buffer::allocate(uint64_t n)
{
    shared_memory_buffer handle;
    if (n == 0) return handle;
    constexpr uint64_t overhead = kDataOffset + kGuardSize;
    if (n > UINT64_MAX - overhead || n + overhead > SIZE_MAX) throw std::bad_alloc();
    unsigned char* block;
    if (n + overhead >= kMappedBlock) {
        block = mapBlock(n + overhead);
    } else {
        block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n + overhead)));
        if (!block) throw std::bad_alloc();
    }
    new (block) Count(1);
    std::memcpy(block + 8, &n, sizeof n);
    std::memset(block + 16, kGuardByte, kGuardSize);
    std::memset(block + kDataOffset + n, kGuardByte, kGuardSize);
    handle.header_ = block;
    handle.data_ = block + kDataOffset;
    return handle;
}

shared_memory_buffer::shared_memory_buffer(const shared_memory_buffer& other) noexcept
    : header_(other.header_), data_(other.data_)
{
    if (header_) countOf(header_).fetch_add(1);
}

shared_memory_buffer::shared_memory_buffer(shared_memory_buffer&& other) noexcept
    : header_(other.header_), data_(other.data_)
{
    other.header_ = nullptr;
    other.data_ = nullptr;
}

shared_memory_buffer& shared_memory_buffer::operator=(const shared_memory_buffer& other) noexcept
{
    if (this == &other) return *this;
    // Taking the new reference first keeps a block alive when both handles share it.
    if (other.header_) countOf(other.header_).fetch_add(1);
    release();
    header_ = other.header_;
    data_ = other.data_;
    return *this;
}

shared_memory_buffer& shared_memory_buffer::operator=(shared_memory_buffer&& other) noexcept
{
    if (this == &other) return *this;
    release();
    header_ = other.header_;
    data_ = other.data_;
    other.header_ = nullptr;
    other.data_ = nullptr;
    return *this;
}

void shared_memory_buffer::release() noexcept
{
    if (!header_) return;
    unsigned char* block = header_;
    header_ = nullptr;
    unsigned char* data = data_;
    data_ = nullptr;
    if (countOf(block).fetch_sub(1) != 1) return;

    const uint64_t n = sizeOf(block);
    unsigned char* front = block + 16;
    unsigned char* back = block + kDataOffset + n;
    checkZone(front, "Begin", data, n);
    std::memset(front, kReleasedByte, kGuardSize);
    checkZone(back, "End", data, n);
    std::memset(back, kReleasedByte, kGuardSize);
    countOf(block).~Count();
    if (n + kDataOffset + kGuardSize >= kMappedBlock)
        munmap(block, mappedLength(n + kDataOffset + kGuardSize));
    else
        std::free(block);
}

uint64_t shared_memory_buffer::size() const noexcept { return header_ ? sizeOf(header_) : 0; }

int64_t shared_memory_buffer::useCount() const noexcept { return header_ ? countOf(header_).load() : 0; }

} // namespace omb
