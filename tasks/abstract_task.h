#pragma once
// AbstractTask: the base of every processing task. A task holds its
// parameter record and does its own work on one target (the document, a
// chunk or a frame); the base runs that work by the record's scope, times it,
// tracks the peak memory, retries it when the progress's error hook asks,
// and runs the subtasks that the work queues, each within its share of the
// progress bar.

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/memory_status.h"
#include "base/progress/progress_callback.h"
#include "tasks/task_params.h"

namespace omb {

class Chunk;
class Frame;
class Workspace;
class AbstractTask;

// Elapsed wall time of a run, from a steady clock.
class Stopwatch {
public:
    // Accumulated seconds plus the running stretch; never below 0.
    double seconds() const;
    void start();
    bool isRunning() const { return running_; }
    // Sets the accumulated seconds and stops.
    void set(double seconds);

private:
    double accumulated_ = 0;
    std::chrono::steady_clock::time_point started_{};
    bool running_ = false;
};

// One queued subtask: parts run on the chunks, else on the frames, else on
// the parent's own target.
struct SubtaskEntry {
    std::shared_ptr<AbstractTask> task;
    uint64_t partCount = 1;
    double weight = 0;
    std::vector<std::shared_ptr<Chunk>> chunks;
    std::vector<std::shared_ptr<Frame>> frames;
};

class AbstractTask {
public:
    AbstractTask() = default;
    virtual ~AbstractTask() = default;
    AbstractTask(const AbstractTask&) = delete;
    AbstractTask& operator=(const AbstractTask&) = delete;

    virtual const AbstractTaskParams& params() const = 0;
    virtual AbstractTaskParams& params() = 0;

    // Fresh runs (new stopwatch and memory tracker) on a target.
    virtual void runDocument(const std::shared_ptr<Workspace>& document, const ProgressCallback& progress);
    // A frame-scope task over the frames with the keys, one after another:
    // a failing frame does not stop the others and the last failure is
    // rethrown at the end; a cancel stops at once.
    virtual void runFrames(const std::shared_ptr<Chunk>& chunk, const std::set<int>& keys,
                           const ProgressCallback& progress);
    // A frame-scope task runs over all frames of the chunk.
    virtual void runChunk(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress);
    virtual void runFrame(const std::shared_ptr<Frame>& frame, const ProgressCallback& progress);
    // The own work alone, continuing the current stopwatch and tracker.
    virtual void stepDocument(const std::shared_ptr<Workspace>& document, const ProgressCallback& progress);
    virtual void stepChunk(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress);
    virtual void stepFrame(const std::shared_ptr<Frame>& frame, const ProgressCallback& progress);

    virtual bool canRunOnDocument(const std::shared_ptr<Workspace>& document);
    // A frame-scope task can when one of the chunk's frames can.
    virtual bool canRunOnChunk(const std::shared_ptr<Chunk>& chunk);
    virtual bool canRunOnFrame(const std::shared_ptr<Frame>& frame);

    std::string name() const { return params().name(); }
    TaskScope scope() const { return params().scope(); }

    uint64_t partIndex() const { return partIndex_; }
    uint64_t partCount() const { return partCount_; }
    void setPartIndex(uint64_t index) { partIndex_ = index; }
    void setPartCount(uint64_t count) { partCount_ = count; }
    size_t subtaskCount() const { return subtasks_.size(); }

    // Queue work after the own step; an entry with 0 parts is dropped.
    void addSubtask(const std::shared_ptr<AbstractTask>& task, uint64_t partCount, double weight);
    void addSubtasksOnChunks(const std::shared_ptr<AbstractTask>& task,
                             const std::vector<std::shared_ptr<Chunk>>& chunks, double weight);
    void addSubtasksOnFrames(const std::shared_ptr<AbstractTask>& task,
                             const std::vector<std::shared_ptr<Frame>>& frames, double weight);
    void addSubtaskEntry(const SubtaskEntry& entry);

    double elapsedSeconds() const { return stopwatch_.seconds(); }
    void setElapsedSeconds(double seconds) { stopwatch_.set(seconds); }
    // (peak bytes above the start, seconds since 1970 of the peak); zeros without a tracker.
    std::pair<uint64_t, uint64_t> peakMemory() const;
    uint64_t peakMemoryBytes() const { return peakMemory().first; }
    void printPeakMemory() const;
    void setPeakMemory(const MemoryPeak& peak);
    void resetRun();
    void startRun();

protected:
    // The own work; the base throws std::runtime_error "Not implemented".
    virtual void applyToDocument(const std::shared_ptr<Workspace>& document, const ProgressCallback& progress);
    virtual void applyToChunk(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress);
    virtual void applyToFrame(const std::shared_ptr<Frame>& frame, const ProgressCallback& progress);

private:
    // One of the three kinds of target.
    struct Target {
        TaskScope kind;
        std::shared_ptr<Workspace> document;
        std::shared_ptr<Chunk> chunk;
        std::shared_ptr<Frame> frame;
    };
    void runWithSubtasks(const Target& target, const ProgressCallback& progress);
    void applyWithRetry(const Target& target, const ProgressCallback& progress);

    uint64_t partIndex_ = 0;
    uint64_t partCount_ = 1;
    Stopwatch stopwatch_;
    std::vector<SubtaskEntry> subtasks_;
    std::shared_ptr<MemoryTracker> memoryTracker_;
};

} // namespace omb
