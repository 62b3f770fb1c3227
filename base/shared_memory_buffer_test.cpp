#include "base/shared_memory_buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

using namespace omb;

namespace {
std::string guardLine(const char* which, const unsigned char* data, uint64_t n)
{
    char line[160];
    std::snprintf(line, sizeof line, "%s guard corrupted at shared memory buffer 0x%llx (%llu bytes)\n", which,
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(data)),
                  static_cast<unsigned long long>(n));
    return line;
}
} // namespace

TEST(SharedMemoryBuffer, EmptyHandles)
{
    shared_memory_buffer a;
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.useCount(), 0);
    shared_memory_buffer b = shared_memory_buffer::allocate(0);
    EXPECT_TRUE(b.empty());
    shared_memory_buffer c(b);
    c = a;
    EXPECT_TRUE(c.empty());
}

TEST(SharedMemoryBuffer, SharingCountsAndAlignment)
{
    shared_memory_buffer a = shared_memory_buffer::allocate(100);
    ASSERT_NE(a.data(), nullptr);
    EXPECT_EQ(a.size(), 100u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 16, 0u);
    EXPECT_EQ(a.useCount(), 1);
    a.data()[0] = 7;
    a.data()[99] = 9;
    {
        shared_memory_buffer b(a);
        EXPECT_EQ(b.data(), a.data());
        EXPECT_EQ(a.useCount(), 2);
        b = b; // self-assignment changes nothing
        EXPECT_EQ(a.useCount(), 2);
        shared_memory_buffer c = a;
        c = b; // both share the block already
        EXPECT_EQ(a.useCount(), 3);
    }
    EXPECT_EQ(a.useCount(), 1);
    EXPECT_EQ(a.data()[0], 7);
    EXPECT_EQ(a.data()[99], 9);

    shared_memory_buffer other = shared_memory_buffer::allocate(8);
    other = a;
    EXPECT_EQ(a.useCount(), 2);
    a.release();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(other.useCount(), 1);
    EXPECT_EQ(other.data()[99], 9);
}

TEST(SharedMemoryBuffer, GuardDamageIsReportedOnLastRelease)
{
    struct Case {
        bool front, back;
    };
    for (const Case c : {Case{false, true}, Case{true, false}, Case{true, true}, Case{false, false}}) {
        shared_memory_buffer a = shared_memory_buffer::allocate(32);
        unsigned char* data = a.data();
        if (c.front) data[-1] = 0;
        if (c.back) data[32] = 0;
        shared_memory_buffer keep(a);
        testing::internal::CaptureStderr();
        a.release(); // not the last reference: no check yet
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        testing::internal::CaptureStderr();
        keep.release();
        std::string expected;
        if (c.front) expected += guardLine("Begin", data, 32);
        if (c.back) expected += guardLine("End", data, 32);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    }
}

TEST(SharedMemoryBuffer, LargeBlocksKeepTheLayout)
{
    // Whole images are mapped on their own; guards and sharing work the same.
    const uint64_t n = uint64_t(24) << 20;
    shared_memory_buffer a = shared_memory_buffer::allocate(n);
    unsigned char* data = a.data();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
    EXPECT_EQ(a.size(), n);
    data[0] = 1;
    data[n - 1] = 2;
    shared_memory_buffer b = a;
    a.release();
    EXPECT_EQ(b.data()[n - 1], 2);
    b.data()[n] = 0; // one past the end
    testing::internal::CaptureStderr();
    b.release();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), guardLine("End", data, n));
}

TEST(SharedMemoryBuffer, HandlesCopiedAcrossThreads)
{
    shared_memory_buffer a = shared_memory_buffer::allocate(64);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([a] {
            for (int i = 0; i < 10000; ++i) {
                shared_memory_buffer b(a);
                shared_memory_buffer c;
                c = b;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(a.useCount(), 1);
}

TEST(SharedMemoryBuffer, ImpossibleSizeThrows)
{
    EXPECT_THROW(shared_memory_buffer::allocate(UINT64_MAX - 10), std::bad_alloc);
}
