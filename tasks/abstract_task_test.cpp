#include "tasks/abstract_task.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "base/errors.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/null_object.h"

namespace omb {
namespace {

class RecordingProgress : public ProgressCallback {
public:
    void progress(double percent) const override { reports.push_back(percent); }
    void handleError() const override
    {
        if (retriesLeft-- > 0) return;
        throw;
    }
    mutable std::vector<double> reports;
    mutable int retriesLeft = 0;
};

class StepParams : public AbstractTaskParams {
public:
    TaskScope taskScope = TaskScope::Chunk;
    bool cleanup = false;
    std::string name() const override { return "Step"; }
    TaskScope scope() const override { return taskScope; }
    bool isCleanupSubtask() const override { return cleanup; }
};

// A task whose own step is a function given by the test.
class StepTask : public AbstractTask {
public:
    explicit StepTask(TaskScope scope = TaskScope::Chunk) { params_.taskScope = scope; }
    const AbstractTaskParams& params() const override { return params_; }
    AbstractTaskParams& params() override { return params_; }

    StepParams params_;
    std::function<void(StepTask&, const ProgressCallback&)> step;
    std::vector<std::pair<uint64_t, uint64_t>> parts; // (index, count) of each run
    std::vector<std::shared_ptr<Frame>> framesSeen;
    int runs = 0;

protected:
    void applyToChunk(const std::shared_ptr<Chunk>&, const ProgressCallback& progress) override { run(progress); }
    void applyToFrame(const std::shared_ptr<Frame>& frame, const ProgressCallback& progress) override
    {
        framesSeen.push_back(frame);
        run(progress);
    }

private:
    void run(const ProgressCallback& progress)
    {
        ++runs;
        parts.emplace_back(partIndex(), partCount());
        if (step) step(*this, progress);
    }
};

std::shared_ptr<Chunk> chunkWithFrames(int n)
{
    auto chunk = makeChunk();
    for (int i = 0; i < n; ++i) chunk->addFrame();
    return chunk;
}

TEST(AbstractTask, SubtaskRangesFollowTheirWeights)
{
    struct Case {
        double a, b;
        std::vector<double> expected; // the 100 % report of each subtask
    };
    for (const Case& c : {Case{30, 50, {50, 100}}, Case{70, 50, {70, 120}}}) {
        auto first = std::make_shared<StepTask>();
        auto second = std::make_shared<StepTask>();
        first->step = second->step = [](StepTask&, const ProgressCallback& p) { p.progress(100); };
        StepTask parent;
        parent.step = [&](StepTask& self, const ProgressCallback&) {
            self.addSubtask(first, 1, c.a);
            self.addSubtask(second, 1, c.b);
        };
        RecordingProgress progress;
        parent.runChunk(makeChunk(), progress);
        EXPECT_EQ(progress.reports, c.expected);
    }
}

TEST(AbstractTask, EntriesWithoutPartsAreDropped)
{
    StepTask parent;
    auto sub = std::make_shared<StepTask>();
    parent.addSubtask(sub, 0, 10);
    EXPECT_EQ(parent.subtaskCount(), 0u);
    parent.addSubtasksOnFrames(sub, {}, 10);
    EXPECT_EQ(parent.subtaskCount(), 0u);
}

TEST(AbstractTask, PartsRunOnTheirFrames)
{
    auto chunk = chunkWithFrames(3);
    auto sub = std::make_shared<StepTask>();
    StepTask parent;
    parent.step = [&](StepTask& self, const ProgressCallback&) { self.addSubtasksOnFrames(sub, chunk->frames(), 100); };
    parent.runChunk(chunk, ProgressCallback());
    EXPECT_EQ(sub->parts, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(sub->framesSeen, chunk->frames());
}

TEST(AbstractTask, AfterAFailureOnlyCleanupStepsRunAndTheLastFailureIsRethrown)
{
    auto a = std::make_shared<StepTask>();
    a->step = [](StepTask& self, const ProgressCallback&) {
        if (self.partIndex() == 1) throw std::runtime_error("a failed");
    };
    auto b = std::make_shared<StepTask>();
    auto cleanup = std::make_shared<StepTask>();
    cleanup->params_.cleanup = true;
    StepTask parent;
    parent.step = [&](StepTask& self, const ProgressCallback&) {
        self.addSubtask(a, 3, 10);
        self.addSubtask(b, 1, 10);
        self.addSubtask(cleanup, 1, 10);
    };
    try {
        parent.runChunk(makeChunk(), ProgressCallback());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "a failed");
    }
    EXPECT_EQ(a->runs, 2); // part 2 does not run
    EXPECT_EQ(b->runs, 0);
    EXPECT_EQ(cleanup->runs, 1);

    cleanup->step = [](StepTask&, const ProgressCallback&) { throw std::runtime_error("cleanup failed"); };
    try {
        parent.runChunk(makeChunk(), ProgressCallback());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cleanup failed");
    }
}

// A retried step must not leave the subtasks queued by the failed attempt
// to run as well.
TEST(AbstractTask, RetryRunsTheStepAgainAndItsSubtasksOnce)
{
    auto sub = std::make_shared<StepTask>();
    StepTask parent;
    parent.step = [&](StepTask& self, const ProgressCallback&) {
        self.addSubtask(sub, 1, 10);
        if (self.runs < 3) throw std::runtime_error("try again");
    };
    RecordingProgress progress;
    progress.retriesLeft = 2;
    parent.runChunk(makeChunk(), progress);
    EXPECT_EQ(parent.runs, 3);
    EXPECT_EQ(sub->runs, 1);
}

TEST(AbstractTask, WithoutRetryTheFailurePassesThrough)
{
    StepTask parent;
    parent.step = [](StepTask&, const ProgressCallback&) { throw std::runtime_error("no"); };
    EXPECT_THROW(parent.runChunk(makeChunk(), ProgressCallback()), std::runtime_error);
    EXPECT_EQ(parent.runs, 1);
}

TEST(AbstractTask, FramesGoOnAfterAFailureAndCancelStops)
{
    auto chunk = chunkWithFrames(3);
    StepTask task(TaskScope::Frame);
    task.step = [&](StepTask& self, const ProgressCallback&) {
        if (self.framesSeen.back() == chunk->frames()[1]) throw std::runtime_error("frame 1");
    };
    testing::internal::CaptureStderr();
    EXPECT_THROW(task.runChunk(chunk, ProgressCallback()), std::runtime_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: frame 1\n");
    EXPECT_EQ(task.runs, 3);

    auto single = chunkWithFrames(1);
    StepTask one(TaskScope::Frame);
    one.step = [](StepTask&, const ProgressCallback&) { throw std::runtime_error("only"); };
    testing::internal::CaptureStderr();
    EXPECT_THROW(one.runChunk(single, ProgressCallback()), std::runtime_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    StepTask cancelled(TaskScope::Frame);
    cancelled.step = [](StepTask&, const ProgressCallback&) { throw aborted(); };
    EXPECT_THROW(cancelled.runChunk(chunk, ProgressCallback()), aborted);
    EXPECT_EQ(cancelled.runs, 1);
}

TEST(AbstractTask, ScopeErrors)
{
    StepTask chunkTask(TaskScope::Chunk);
    try {
        chunkTask.runFrames(makeChunk(), {}, ProgressCallback());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not implemented");
    }
    StepTask frameTask(TaskScope::Frame);
    EXPECT_THROW(frameTask.runChunk(nullptr, ProgressCallback()), null_chunk);
    frameTask.runChunk(makeChunk(), ProgressCallback()); // no frames: nothing runs
    EXPECT_EQ(frameTask.runs, 0);

    StepTask documentTask(TaskScope::Document);
    try {
        documentTask.runDocument(nullptr, ProgressCallback());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not implemented");
    }
}

TEST(AbstractTask, SubtasksContinueTheParentsClockAndTracker)
{
    auto sub = std::make_shared<StepTask>();
    StepTask parent;
    parent.setElapsedSeconds(5);
    parent.step = [&](StepTask& self, const ProgressCallback&) { self.addSubtask(sub, 1, 10); };
    parent.stepChunk(makeChunk(), ProgressCallback());
    EXPECT_GE(parent.elapsedSeconds(), 5.0); // a step keeps the clock
    parent.runChunk(makeChunk(), ProgressCallback());
    EXPECT_LT(parent.elapsedSeconds(), 5.0); // a run starts afresh
    EXPECT_EQ(parent.peakMemory().first == 0, sub->peakMemory().first == 0);
    MemoryPeak peak;
    peak.bytes = 1234;
    peak.time = 99;
    parent.setPeakMemory(peak);
    EXPECT_EQ(parent.peakMemory(), (std::pair<uint64_t, uint64_t>{1234, 99}));
    EXPECT_EQ(sub->peakMemoryBytes(), 1234u); // shared with the subtask
    parent.resetRun();
    EXPECT_EQ(parent.peakMemory(), (std::pair<uint64_t, uint64_t>{0, 0}));
}

} // namespace
} // namespace omb
