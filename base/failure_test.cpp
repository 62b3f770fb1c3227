#include "base/failure.h"
#include "base/progress/progress_callback.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "base/io/io_test_support.h"

using namespace omb;

TEST(Failure, AssertionMessageLayout)
{
    struct Case {
        std::function<void()> raise;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[] { throwAssertion(int32_t(7), 12, "abc", uint64_t(5)); }, "Assertion \"7 abc 5\" failed at line 12"},
        {[] { throwAssertion(int64_t(123456789012), -5, uint32_t(3)); }, "Assertion \"123456789012 3\" failed at line 0"},
        {[] { throwAssertion(std::string("Out of range"), 9); }, "Assertion \"Out of range\" failed at line 9"},
        {[] { throwAssertion(int32_t(1), 1, "", std::numeric_limits<uint64_t>::max()); },
         "Assertion \"1  18446744073709551615\" failed at line 1"},
        {[] { throwAssertion(int64_t(-4), 2, uint32_t(4), int32_t(-1), "Out of range point index"); },
         "Assertion \"-4 4 -1 Out of range point index\" failed at line 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(test::messageOf(c.raise), c.message);
}

TEST(Failure, AssertionKeepsIdentifierAndMemoryFailureType)
{
    try {
        throwAssertion(std::string("Can't allocate"), 3, uint32_t(1), uint64_t(2));
        FAIL();
    } catch (const memory_failure& e) {
        EXPECT_EQ(e.identifier(), "Can't allocate");
        EXPECT_STREQ(e.what(), "Assertion \"Can't allocate 1 2\" failed at line 3");
    }
    try {
        throwAssertion(int64_t(42), 3, uint32_t(1));
        FAIL();
    } catch (const assertion_error& e) {
        EXPECT_EQ(e.identifier(), "42");
    }
}

TEST(Failure, ExceptionSlotKeepsFirst)
{
    ExceptionSlot slot;
    slot.capture(nullptr);
    EXPECT_FALSE(slot.failed);
    EXPECT_NO_THROW(slot.rethrowIfSet());

    slot.capture(std::make_exception_ptr(std::runtime_error("first")));
    slot.capture(std::make_exception_ptr(std::runtime_error("second")));
    EXPECT_EQ(test::messageOf([&] { slot.rethrowIfSet(); }), "first");
    EXPECT_EQ(test::messageOf([&] { slot.rethrowIfSet(); }), "first");
    slot.reset();
    EXPECT_FALSE(slot.failed);
    EXPECT_NO_THROW(slot.rethrowIfSet());
}

TEST(Failure, ParallelForCarriesExceptionOut)
{
    std::vector<int> hit(1000, 0);
    parallelFor(0, 1000, [&](int64_t i) { hit[i] = 1; });
    for (int v : hit) ASSERT_EQ(v, 1);
    EXPECT_THROW(parallelFor(0, 1000,
                             [&](int64_t i) {
                                 if (i == 500) throw invalid_parameter("bad");
                             }),
                 invalid_parameter);
}

TEST(Failure, PrintErrorOnceFromThreads)
{
    testing::internal::CaptureStderr();
    printErrorText("");
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([] { printErrorOnce("same text once"); });
    for (auto& t : threads) t.join();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error: same text once\n");
}

TEST(Failure, SystemErrorMessage)
{
    EXPECT_EQ(systemErrorMessage(65535), systemErrorText(65535) + " (65535)");
    EXPECT_EQ(systemErrorMessage(65536), systemErrorText(65536) + " (0x00010000)");
    EXPECT_EQ(systemErrorText(2), "No such file or directory");
    EXPECT_EQ(systemErrorText(99999), "Unknown error");
}

TEST(Failure, FileErrorTexts)
{
    try {
        throwErrnoFileError("Can't open file", 2, "C:/a/b.zip");
        FAIL();
    } catch (const file_io_error& e) {
        EXPECT_STREQ(e.what(), "Can't open file: No such file or directory (2): C:/a/b.zip");
        EXPECT_EQ(e.code(), std::error_code(2, std::generic_category()));
    }
    try {
        throwSystemFileError("Can't read file", 0, "/x");
        FAIL();
    } catch (const file_io_error& e) {
        EXPECT_STREQ(e.what(), "Can't read file: /x");
        EXPECT_EQ(e.code(), std::error_code(0, std::system_category()));
    }
}

namespace {
int gHookCalls = 0;
}

TEST(Failure, CrashHookGuardFiresOnce)
{
    setCrashHook(nullptr);
    {
        CrashHookGuard g;
        g.fire();
        EXPECT_TRUE(g.fired);
    }
    setCrashHook([] {
        ++gHookCalls;
        throw std::runtime_error("hook");
    });
    try {
        CrashHookGuard g;
        g.fire();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(gHookCalls, 1);
    setCrashHook(nullptr);
}

TEST(Progress, AdaptorMapping)
{
    test::ProgressRecorder r;
    ProgressAdaptor a(r, 20, 80);
    for (double p : {0.0, 50.0, 100.0, 110.0}) a.progress(p);
    EXPECT_EQ(r.values, (std::vector<double>{20, 50, 80, 86}));
    EXPECT_FALSE(a.setSubrange(0, 50));
    EXPECT_TRUE(r.ranges.empty());

    test::ProgressRecorder outer;
    ProgressAdaptor x(outer, 50, 100);
    ProgressAdaptor y(x, 0, 50);
    y.progress(50);
    EXPECT_EQ(outer.values.back(), 62.5);

    test::ProgressRecorder accepting;
    accepting.accept = true;
    ProgressAdaptor n(accepting, 40, 100, true);
    EXPECT_TRUE(n.nested());
    n.setSubrange(50, 100);
    ASSERT_EQ(accepting.ranges.size(), 2u);
    EXPECT_EQ(accepting.ranges[1], std::make_pair(70.0, 100.0));

    test::ProgressRecorder refusing;
    ProgressAdaptor m(refusing, 10, 20, true);
    EXPECT_FALSE(m.nested());
    m.progress(50);
    EXPECT_EQ(refusing.values.back(), 15);
}

TEST(Progress, RetryLoop)
{
    int runs = 0;
    struct Retry : ProgressCallback {
        mutable int left = 1;
        void handleError() const override
        {
            if (left-- <= 0) throw;
        }
    } retry;
    runWithRetry(retry, [&] {
        if (++runs == 1) throw std::runtime_error("once");
    });
    EXPECT_EQ(runs, 2);
    runs = 0;
    ProgressCallback plain;
    EXPECT_THROW(runWithRetry(plain,
                              [&] {
                                  ++runs;
                                  throw std::runtime_error("x");
                              }),
                 std::runtime_error);
    EXPECT_EQ(runs, 1);
}
