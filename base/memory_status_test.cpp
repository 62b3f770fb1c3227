#include "base/memory_status.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/number_format.h"

using namespace omb;

TEST(MemoryStatus, FiguresFromTheSystem)
{
    MemoryStatus status;
    ASSERT_TRUE(getMemoryStatus(status));
    EXPECT_GT(status.totalPhysical, 0u);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
    EXPECT_GE(status.totalPageFile, status.totalPhysical);
    EXPECT_GT(status.workingSet, 0u);
    EXPECT_GT(status.pageFileUsage, 0u);
    EXPECT_EQ(totalPhysicalMemory(), status.totalPhysical);
    EXPECT_GT(availablePhysicalMemory(), 0u);

    // Touching 64 MiB raises the working set by about as much.
    const uint64_t before = processWorkingSet();
    const size_t size = 64u << 20;
    std::unique_ptr<char[]> block(new char[size]);
    for (size_t i = 0; i < size; i += 4096) block[i] = static_cast<char>(i);
    EXPECT_GE(processWorkingSet(), before + size / 2);
}

TEST(MemoryTracker, StartStopAndPeak)
{
    MemoryTracker never;
    never.stop();

    MemoryTracker tracker;
    tracker.start();
    tracker.start();
    tracker.stop();
    tracker.stop();
    EXPECT_TRUE(tracker.peak().isValid());
    tracker.start();
    tracker.setPeak({12345, 0});
    EXPECT_EQ(tracker.peak().bytes, 12345u);
    tracker.start();
}

TEST(MemoryTracker, Report)
{
    MemoryTracker tracker;
    struct Case {
        MemoryPeak peak;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{MemoryPeak::kNone, 5}, ""},
        {{0, 0}, "Peak memory used: 0 B\n"},
        {{1536, 0}, "Peak memory used: 1.50 KB\n"},
        {{uint64_t(3) << 30, 1709647629},
         "Peak memory used: 3.00 GB at " + formatLocalTime(1709647629, "%Y-%m-%d %H:%M:%S") + "\n"},
    };
    for (const auto& c : cases) {
        tracker.setPeak(c.peak);
        ::testing::internal::CaptureStdout();
        tracker.report();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
    }
}
