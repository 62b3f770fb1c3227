#include "apps/jobs/progress.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <atomic>
#include <future>
#include <thread>

#include "apps/jobs/detail/queued_signal_counter.h"

namespace omb {
namespace {

TEST(Progress, MapsReportsIntoTheStage)
{
    Progress p;
    p.setMinimumInterval(1e9);
    QSignalSpy total(&p, &Progress::totalProgressChanged);
    QSignalSpy partial(&p, &Progress::progressChanged);
    EXPECT_TRUE(p.setSubrange(0, 50));
    p.progress(50);
    ASSERT_EQ(total.size(), 1);
    EXPECT_DOUBLE_EQ(partial.at(0).at(0).toDouble(), 50);
    EXPECT_DOUBLE_EQ(total.at(0).at(0).toDouble(), 25);
    p.setSubrange(20, 80);
    EXPECT_DOUBLE_EQ(p.totalProgress(), 50);
    EXPECT_DOUBLE_EQ(p.subrangeMin(), 20);
}

TEST(Progress, PassesOnOnlyNewWholePercentsWithinTheInterval)
{
    Progress p;
    p.setMinimumInterval(1e9);
    QSignalSpy spy(&p, &Progress::progressChanged);
    p.progress(0.2);
    p.progress(0.4);
    p.progress(0.6);
    EXPECT_EQ(spy.size(), 0);
    p.progress(1.0);
    p.progress(1.5);
    EXPECT_EQ(spy.size(), 1);
    Progress q;
    q.setMinimumInterval(0);
    QSignalSpy all(&q, &Progress::progressChanged);
    q.progress(0.2);
    q.progress(0.4);
    EXPECT_EQ(all.size(), 2);
}

TEST(Progress, StatusAndNullStatus)
{
    Progress p;
    QSignalSpy spy(&p, &Progress::statusChanged);
    p.setStatus(std::string("Removing lighting..."));
    p.setStatus(static_cast<const char*>(nullptr));
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Removing lighting...");
    EXPECT_EQ(spy.at(1).at(0).toString(), "");
    EXPECT_EQ(p.status(), "");
}

TEST(Progress, PauseHoldsTheWorkingThreadUntilResumed)
{
    Progress p;
    // The working thread announces the pause and the resumption itself.
    detail::QueuedSignalCounter counter;
    const int& pausedCount = counter.add(&p, &Progress::paused);
    const int& resumedCount = counter.add(&p, &Progress::resumed);
    p.pause();
    p.pause();
    std::atomic<bool> passed{false};
    std::thread worker([&] {
        p.checkpoint();
        passed = true;
    });
    // The worker is joined before any check can end the test.
    const bool paused = counter.waitUntil([&] { return pausedCount == 1; });
    const bool passedWhilePaused = passed;
    p.resume();
    worker.join();
    ASSERT_TRUE(paused);
    EXPECT_FALSE(passedWhilePaused);
    EXPECT_TRUE(passed);
    ASSERT_TRUE(counter.waitUntil([&] { return resumedCount == 1; }));
}

TEST(Progress, AbortWakesAPausedWorkerWhichThrows)
{
    Progress p;
    detail::QueuedSignalCounter counter;
    const int& pausedCount = counter.add(&p, &Progress::paused);
    QSignalSpy abortedSpy(&p, &Progress::aborted);
    p.pause();
    std::atomic<bool> threw{false};
    std::thread worker([&] {
        try {
            p.checkpoint();
        } catch (const aborted&) {
            threw = true;
        }
    });
    const bool paused = counter.waitUntil([&] { return pausedCount == 1; });
    p.abort();
    p.abort();
    worker.join();
    ASSERT_TRUE(paused);
    EXPECT_TRUE(threw);
    EXPECT_EQ(abortedSpy.size(), 1);
    EXPECT_THROW(p.progress(10), aborted);
    p.reset();
    EXPECT_NO_THROW(p.checkpoint());
    EXPECT_DOUBLE_EQ(p.subrangeMax(), 100);
}

TEST(Progress, RetryIsAskedForOrdinaryFailuresOnly)
{
    Progress p;
    int asked = 0;
    bool answer = true;
    QObject::connect(&p, &Progress::retryRequested, [&](const std::exception*, bool* result) {
        ++asked;
        *result = answer;
    });
    int runs = 0;
    runWithRetry(p, [&] {
        if (++runs == 1) throw std::runtime_error("transient");
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(asked, 1);
    answer = false;
    EXPECT_THROW(runWithRetry(p, [&] { throw std::runtime_error("again"); }), std::runtime_error);
    EXPECT_THROW(runWithRetry(p, [&] { throw permanent_error("Empty mesh"); }), permanent_error);
    EXPECT_THROW(runWithRetry(p, [&] { throw aborted(); }), aborted);
    EXPECT_EQ(asked, 2);
    EXPECT_NO_THROW(p.handleError());
}

struct CountingWorker : ProgressWorker {
    std::function<void(ProgressWorker&)> body;
    void work() override
    {
        body(*this);
        setSucceeded(true);
    }
};

TEST(ProgressWorker, StoresTheFailureAndStillFinishes)
{
    CountingWorker w;
    w.body = [](ProgressWorker&) { throw std::runtime_error("boom"); };
    QSignalSpy finished(&w, &ProgressWorker::finished);
    w.run();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(w.succeeded());
    ASSERT_TRUE(w.exception());
    EXPECT_THROW(std::rethrow_exception(w.exception()), std::runtime_error);
    EXPECT_TRUE(w.isFinished());
    EXPECT_GE(w.elapsed(), 0);
}

TEST(ProgressWorker, RunsAsynchronouslyOnceAndResets)
{
    RunnableProgressWorker w;
    std::atomic<int> runs{0};
    // The work holds until both calls were made, so the second one meets a
    // running worker.
    std::promise<void> both;
    std::shared_future<void> gate = both.get_future().share();
    w.setFunction([&](const ProgressCallback& progress) {
        ++runs;
        gate.wait();
        for (int i = 0; i <= 100; ++i) progress.progress(i);
    });
    QSignalSpy finished(&w, &ProgressWorker::finished);
    w.runAsync();
    w.runAsync();
    both.set_value();
    w.wait();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(w.succeeded());
    EXPECT_EQ(finished.size(), 1);
    w.reset();
    EXPECT_FALSE(w.progress().isAborted());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ProgressWorkerThread, RefusesANullWorker)
{
    try {
        ProgressWorkerThread t(nullptr);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ProgressWorkerThread: Null worker");
    }
}

} // namespace
} // namespace omb
