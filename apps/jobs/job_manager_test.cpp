#include "apps/jobs/job_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>

#include "apps/jobs/detail/queued_signal_counter.h"
#include "apps/jobs/progress.h"
#include "apps/shell/application.h"

namespace omb {
namespace {

// A worker whose work waits until the test opens its gate.
struct GateWorker : ProgressWorker {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    bool fail = false;
    std::vector<int>* order = nullptr;
    int tag = 0;
    std::mutex* orderMutex = nullptr;
    std::atomic<bool> started{false};
    void work() override
    {
        started = true;
        progress().progress(50);
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [this] { return open; });
        }
        if (orderMutex) {
            std::lock_guard<std::mutex> lock(*orderMutex);
            order->push_back(tag);
        }
        progress().checkpoint();
        if (fail) throw std::runtime_error("work failed");
        setSucceeded(true);
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

// The manager's signals, counted in the test's thread.
struct SignalLog {
    explicit SignalLog(JobManager* m) : manager(m) {}
    bool waitUntil(const std::function<bool()>& done) { return counter.waitUntil(done); }
    JobManager* manager;
    detail::QueuedSignalCounter counter;
    const int& added = counter.add(manager, &JobManager::jobAdded);
    const int& removed = counter.add(manager, &JobManager::jobRemoved);
    const int& changed = counter.add(manager, &JobManager::jobChanged);
    const int& priority = counter.add(manager, &JobManager::jobPriorityChanged);
    const int& finished = counter.add(manager, &JobManager::jobsFinished);
    const int& progress = counter.add(manager, &JobManager::progressChanged);
};

class JobManagerTest : public testing::Test {
protected:
    void SetUp() override { manager = std::make_unique<JobManager>(); }
    void TearDown() override
    {
        // A worker left waiting at its gate would hold its job forever.
        for (GateWorker* w : workers) w->release();
        manager.reset();
        jobs.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only now that no thread of the manager can emit any more.
        log_.reset();
    }
    // Starts counting the manager's signals; the counts outlive the manager,
    // so that no signal crosses to a counter that is going away.
    SignalLog& signalLog()
    {
        log_ = std::make_unique<SignalLog>(manager.get());
        return *log_;
    }
    GateWorker* gate()
    {
        workers.push_back(new GateWorker);
        return workers.back();
    }
    // Keeps the job, and so its worker, alive until the test has ended.
    std::shared_ptr<Job> submit(GateWorker* w)
    {
        jobs.push_back(manager->submit(w));
        return jobs.back();
    }
    std::unique_ptr<JobManager> manager;
    std::vector<GateWorker*> workers;
    std::vector<std::shared_ptr<Job>> jobs;
    std::unique_ptr<SignalLog> log_;
};

TEST_F(JobManagerTest, RunsJobsOneAtATimeInSubmissionOrder)
{
    std::vector<int> order;
    std::mutex orderMutex;
    SignalLog& log = signalLog();
    auto* a = gate();
    auto* b = gate();
    for (auto [w, tag] : {std::pair{a, 1}, {b, 2}}) {
        w->order = &order;
        w->orderMutex = &orderMutex;
        w->tag = tag;
    }
    auto jobA = submit(a);
    auto jobB = submit(b);
    EXPECT_EQ(jobA->id(), 1u);
    EXPECT_EQ(jobB->id(), 2u);
    EXPECT_EQ(manager->jobIds(), (std::vector<JobId>{1, 2}));
    EXPECT_FALSE(jobB->isRunning());
    JobInfo info;
    ASSERT_TRUE(manager->jobInfo(2, info));
    EXPECT_EQ(info.status, "Pending...");
    EXPECT_EQ(info.runState, 0);
    // The second job cannot start before the first is removed.
    b->release();
    a->release();
    ASSERT_TRUE(log.waitUntil([&] { return log.removed == 2 && log.finished >= 1; }));
    EXPECT_EQ(log.added, 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(manager->jobCount(), 0);
    ASSERT_TRUE(manager->jobInfo(1, info));
    EXPECT_EQ(info.runState, 2);
    EXPECT_EQ(info.title, "Custom");
    EXPECT_DOUBLE_EQ(manager->progress(), 0);
}

TEST_F(JobManagerTest, OverallProgressWeighsEveryQueuedJob)
{
    auto* a = gate();
    auto* b = gate();
    auto* c = gate();
    SignalLog& log = signalLog();
    submit(a);
    submit(b);
    submit(c);
    ASSERT_TRUE(log.waitUntil([&] { return manager->progress() >= 16.6; }));
    EXPECT_NEAR(manager->progress(), 50.0 / 3, 1e-9);
    EXPECT_TRUE(manager->hasBackgroundWork());
    c->release();
    b->release();
    a->release();
    ASSERT_TRUE(log.waitUntil([&] { return log.removed == 3 && log.finished >= 1; }));
    EXPECT_EQ(manager->jobCount(), 0);
    EXPECT_DOUBLE_EQ(manager->progress(), 0);
}

TEST_F(JobManagerTest, CancellingWaitingAndRunningJobs)
{
    auto* running = gate();
    auto* waiting = gate();
    // The running job's gate opens only once the cancel has reached it, so
    // that its next checkpoint stops it.
    QObject::connect(&running->progress(), &Progress::aborted, [running] { running->release(); });
    SignalLog& log = signalLog();
    auto jobRunning = submit(running);
    submit(waiting);
    ASSERT_TRUE(log.waitUntil([&] { return jobRunning->state() == Job::Running; }));
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    // Returns only once every job is finished off, lines written.
    manager->removeAllJobs();
    std::cout.rdbuf(old);
    EXPECT_NE(out.str().find("Finished processing in "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" sec (exit code 0)\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Canceled job\n"), std::string::npos) << out.str();
    EXPECT_EQ(manager->jobCount(), 0);
    JobInfo info;
    ASSERT_TRUE(manager->jobInfo(1, info));
    EXPECT_TRUE(info.aborted);
    EXPECT_TRUE(info.failed);
    // No job started between the removals, and the empty queue is announced once.
    ASSERT_TRUE(log.waitUntil([&] { return log.removed == 2 && log.finished >= 1; }));
    EXPECT_FALSE(waiting->started);
    EXPECT_EQ(log.finished, 1);
}

TEST_F(JobManagerTest, AFailedJobKeepsItsFailure)
{
    auto* w = gate();
    w->fail = true;
    SignalLog& log = signalLog();
    auto job = submit(w);
    w->release();
    ASSERT_TRUE(log.waitUntil([&] { return log.removed == 1; }));
    EXPECT_TRUE(job->failed());
    EXPECT_THROW(job->error().rethrowIfSet(), std::runtime_error);
}

TEST_F(JobManagerTest, RefusesNullWorkersAndSwapsOnlyWaitingJobs)
{
    EXPECT_THROW(manager->addJob(nullptr), std::runtime_error);
    auto* a = gate();
    auto* b = gate();
    auto* c = gate();
    submit(a);
    submit(b);
    submit(c);
    SignalLog& log = signalLog();
    EXPECT_FALSE(manager->swapJobs(1, 2));
    EXPECT_FALSE(manager->swapJobs(2, 99));
    EXPECT_TRUE(manager->swapJobs(2, 3));
    EXPECT_EQ(manager->jobIds(), (std::vector<JobId>{1, 3, 2}));
    ASSERT_TRUE(log.waitUntil([&] { return log.priority >= 1; }));
    EXPECT_EQ(log.priority, 1);
    for (auto* w : {a, b, c}) w->release();
}

// The full road: addJob shows the modal progress dialog, which closes by
// itself when the work ends; a failure reaches the user after the dialog.
TEST(JobManagerDialog, AddJobReturnsWhenTheWorkIsDone)
{
    JobManager* manager = Application::jobManager();
    ASSERT_NE(manager, nullptr);
    auto* w = new RunnableProgressWorker;
    std::atomic<bool> ran{false};
    w->setFunction([&](const ProgressCallback& p) {
        p.setStatus("Removing lighting...");
        p.progress(100);
        ran = true;
    });
    JobId id = manager->addJob(w);
    EXPECT_TRUE(ran);
    JobInfo info;
    ASSERT_TRUE(manager->jobInfo(id, info));
    EXPECT_EQ(info.runState, 2);
    EXPECT_FALSE(info.failed);
}

} // namespace
} // namespace omb
