#include "apps/jobs/job_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <sstream>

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
    void work() override
    {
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
};

TEST_F(JobManagerTest, RunsJobsOneAtATimeInSubmissionOrder)
{
    std::vector<int> order;
    std::mutex orderMutex;
    QSignalSpy added(manager.get(), &JobManager::jobAdded);
    QSignalSpy removed(manager.get(), &JobManager::jobRemoved);
    QSignalSpy finished(manager.get(), &JobManager::jobsFinished);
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
    EXPECT_EQ(added.size(), 2);
    EXPECT_EQ(manager->jobIds(), (std::vector<JobId>{1, 2}));
    EXPECT_FALSE(jobB->isRunning());
    JobInfo info;
    ASSERT_TRUE(manager->jobInfo(2, info));
    EXPECT_EQ(info.status, "Pending...");
    EXPECT_EQ(info.runState, 0);
    // The second job cannot start before the first is removed.
    b->release();
    a->release();
    while (removed.size() < 2) ASSERT_TRUE(removed.wait(10000));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The manager's thread announces the empty queue right after the last removal.
    if (finished.isEmpty()) ASSERT_TRUE(finished.wait(10000));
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
    QSignalSpy progress(manager.get(), &JobManager::progressChanged);
    submit(a);
    submit(b);
    submit(c);
    while (manager->progress() < 16.6) ASSERT_TRUE(progress.wait(10000));
    EXPECT_NEAR(manager->progress(), 50.0 / 3, 1e-9);
    EXPECT_TRUE(manager->hasBackgroundWork());
    c->release();
    b->release();
    a->release();
    QSignalSpy finished(manager.get(), &JobManager::jobsFinished);
    while (manager->jobCount() > 0) ASSERT_TRUE(finished.wait(10000));
    EXPECT_DOUBLE_EQ(manager->progress(), 0);
}

TEST_F(JobManagerTest, CancellingWaitingAndRunningJobs)
{
    auto* running = gate();
    auto* waiting = gate();
    QSignalSpy changed(manager.get(), &JobManager::jobChanged);
    auto jobRunning = submit(running);
    submit(waiting);
    while (jobRunning->state() != Job::Running) ASSERT_TRUE(changed.wait(10000));
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    // Cancel reaches the running job at its next checkpoint.
    std::thread opener([&] { running->release(); });
    manager->removeAllJobs();
    opener.join();
    std::cout.rdbuf(old);
    EXPECT_NE(out.str().find("Finished processing in "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" sec (exit code 0)\n"), std::string::npos);
    EXPECT_NE(out.str().find("Canceled job\n"), std::string::npos);
    EXPECT_EQ(manager->jobCount(), 0);
    JobInfo info;
    ASSERT_TRUE(manager->jobInfo(1, info));
    EXPECT_TRUE(info.aborted);
    EXPECT_TRUE(info.failed);
}

TEST_F(JobManagerTest, AFailedJobKeepsItsFailure)
{
    auto* w = gate();
    w->fail = true;
    auto job = submit(w);
    QSignalSpy removed(manager.get(), &JobManager::jobRemoved);
    w->release();
    ASSERT_TRUE(removed.wait(10000));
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
    QSignalSpy priority(manager.get(), &JobManager::jobPriorityChanged);
    EXPECT_FALSE(manager->swapJobs(1, 2));
    EXPECT_FALSE(manager->swapJobs(2, 99));
    EXPECT_TRUE(manager->swapJobs(2, 3));
    EXPECT_EQ(manager->jobIds(), (std::vector<JobId>{1, 3, 2}));
    EXPECT_EQ(priority.size(), 1);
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
