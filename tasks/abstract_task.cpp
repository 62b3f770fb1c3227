#include "tasks/abstract_task.h"

#include <exception>
#include <iostream>
#include <stdexcept>

#include "base/errors.h"
#include "crs/coordinate_operation_context.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/null_object.h"
#include "document/workspace/workspace.h"

namespace omb {

// ---- Stopwatch ----

double Stopwatch::seconds() const
{
    double s = accumulated_;
    if (running_) s += std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    return s < 0 ? 0 : s;
}

void Stopwatch::start()
{
    if (running_) return;
    started_ = std::chrono::steady_clock::now();
    running_ = true;
}

void Stopwatch::set(double seconds)
{
    accumulated_ = seconds;
    running_ = false;
}

// ---- runs ----

void AbstractTask::runDocument(const std::shared_ptr<Workspace>& document, const ProgressCallback& progress)
{
    resetRun();
    startRun();
    runWithSubtasks(Target{TaskScope::Document, document, nullptr, nullptr}, progress);
}

void AbstractTask::runFrame(const std::shared_ptr<Frame>& frame, const ProgressCallback& progress)
{
    resetRun();
    startRun();
    runWithSubtasks(Target{TaskScope::Frame, nullptr, nullptr, frame}, progress);
}

void AbstractTask::runChunk(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress)
{
    if (scope() != TaskScope::Frame) {
        resetRun();
        startRun();
        runWithSubtasks(Target{TaskScope::Chunk, nullptr, chunk, nullptr}, progress);
        return;
    }
    if (!chunk) throw null_chunk();
    runFrames(chunk, chunk->frameKeys(), progress);
}

void AbstractTask::runFrames(const std::shared_ptr<Chunk>& chunk, const std::set<int>& keys,
                             const ProgressCallback& progress)
{
    if (!chunk) throw null_chunk();
    if (scope() != TaskScope::Frame) throw std::runtime_error("Not implemented");
    std::vector<std::shared_ptr<Frame>> frames = chunk->loadedFramesWithKeys(keys);
    const size_t n = frames.size();
    std::exception_ptr failure;
    for (size_t i = 0; i < n; ++i) {
        const ProgressAdaptor adaptor(progress, 100.0 * i / n, 100.0 * (i + 1) / n, true);
        try {
            runFrame(frames[i], adaptor);
        } catch (const aborted&) {
            throw;
        } catch (const std::exception& e) {
            if (n >= 2) std::cerr << "Error: " << e.what() << std::endl;
            failure = std::current_exception();
        }
        adaptor.progress(100);
    }
    if (failure) std::rethrow_exception(failure);
}

void AbstractTask::stepDocument(const std::shared_ptr<Workspace>& document, const ProgressCallback& progress)
{
    startRun();
    applyWithRetry(Target{TaskScope::Document, document, nullptr, nullptr}, progress);
}

void AbstractTask::stepChunk(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress)
{
    startRun();
    applyWithRetry(Target{TaskScope::Chunk, nullptr, chunk, nullptr}, progress);
}

void AbstractTask::stepFrame(const std::shared_ptr<Frame>& frame, const ProgressCallback& progress)
{
    startRun();
    applyWithRetry(Target{TaskScope::Frame, nullptr, nullptr, frame}, progress);
}

bool AbstractTask::canRunOnDocument(const std::shared_ptr<Workspace>&)
{
    return false;
}

bool AbstractTask::canRunOnChunk(const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || scope() != TaskScope::Frame) return false;
    for (const auto& frame : chunk->loadedFrames())
        if (canRunOnFrame(frame)) return true;
    return false;
}

bool AbstractTask::canRunOnFrame(const std::shared_ptr<Frame>&)
{
    return false;
}

void AbstractTask::applyToDocument(const std::shared_ptr<Workspace>&, const ProgressCallback&)
{
    throw std::runtime_error("Not implemented");
}

void AbstractTask::applyToChunk(const std::shared_ptr<Chunk>&, const ProgressCallback&)
{
    throw std::runtime_error("Not implemented");
}

void AbstractTask::applyToFrame(const std::shared_ptr<Frame>&, const ProgressCallback&)
{
    throw std::runtime_error("Not implemented");
}

// ---- subtasks ----

void AbstractTask::addSubtask(const std::shared_ptr<AbstractTask>& task, uint64_t partCount, double weight)
{
    addSubtaskEntry({task, partCount, weight, {}, {}});
}

void AbstractTask::addSubtasksOnChunks(const std::shared_ptr<AbstractTask>& task,
                                       const std::vector<std::shared_ptr<Chunk>>& chunks, double weight)
{
    addSubtaskEntry({task, chunks.size(), weight, chunks, {}});
}

void AbstractTask::addSubtasksOnFrames(const std::shared_ptr<AbstractTask>& task,
                                       const std::vector<std::shared_ptr<Frame>>& frames, double weight)
{
    addSubtaskEntry({task, frames.size(), weight, {}, frames});
}

void AbstractTask::addSubtaskEntry(const SubtaskEntry& entry)
{
    if (entry.partCount == 0) return;
    if (entry.task) entry.task->subtasks_.clear();
    subtasks_.push_back(entry);
}

void AbstractTask::runWithSubtasks(const Target& target, const ProgressCallback& progress)
{
    subtasks_.clear();
    applyWithRetry(target, progress);

    double total = 0;
    for (const SubtaskEntry& e : subtasks_) total += e.weight;
    double start = total > 100 ? 0 : 100 - total;
    std::exception_ptr failure;
    // The list is read again at every step: a subtask's run never adds to
    // this task's list, but the count is not cached all the same.
    for (size_t i = 0; i < subtasks_.size(); ++i) {
        const SubtaskEntry entry = subtasks_[i];
        const ProgressAdaptor range(progress, start, start + entry.weight);
        start += entry.weight;
        if (!entry.task) continue;
        AbstractTask& sub = *entry.task;
        for (uint64_t j = 0; j < entry.partCount; ++j) {
            if (failure && !sub.params().isCleanupSubtask()) continue;
            const ProgressAdaptor part(range, 100.0 * j / entry.partCount, 100.0 * (j + 1) / entry.partCount);
            sub.partIndex_ = j;
            sub.partCount_ = entry.partCount;
            sub.stopwatch_ = stopwatch_;
            sub.memoryTracker_ = memoryTracker_;
            Target subTarget = target;
            if (!entry.chunks.empty()) subTarget = Target{TaskScope::Chunk, nullptr, entry.chunks[j], nullptr};
            else if (!entry.frames.empty()) subTarget = Target{TaskScope::Frame, nullptr, nullptr, entry.frames[j]};
            try {
                sub.runWithSubtasks(subTarget, part);
            } catch (const std::exception&) {
                failure = std::current_exception();
                break;
            }
        }
    }
    if (failure) std::rethrow_exception(failure);
}

namespace {

std::shared_ptr<CoordinateOperationContext> contextOfDocument(const std::shared_ptr<Workspace>& document)
{
    return document ? document->coordinateOperationContext() : nullptr;
}

std::shared_ptr<CoordinateOperationContext> contextOfChunk(const std::shared_ptr<Chunk>& chunk)
{
    return chunk ? contextOfDocument(chunk->workspace()) : nullptr;
}

} // namespace

void AbstractTask::applyWithRetry(const Target& target, const ProgressCallback& progress)
{
    std::shared_ptr<CoordinateOperationContext> context;
    switch (target.kind) {
    case TaskScope::Document: context = contextOfDocument(target.document); break;
    case TaskScope::Chunk: context = contextOfChunk(target.chunk); break;
    case TaskScope::Frame: context = target.frame ? contextOfChunk(target.frame->chunk()) : nullptr; break;
    }
    if (!context) context = std::make_shared<CoordinateOperationContext>();
    const CoordinateOperationContextScope scope(context);
    const size_t queuedBefore = subtasks_.size();
    for (;;) {
        // Work queued by a failed attempt is dropped before the retry, so
        // that its subtasks do not run twice.
        subtasks_.resize(queuedBefore);
        try {
            switch (target.kind) {
            case TaskScope::Document: applyToDocument(target.document, progress); break;
            case TaskScope::Chunk: applyToChunk(target.chunk, progress); break;
            case TaskScope::Frame: applyToFrame(target.frame, progress); break;
            }
            return;
        } catch (...) {
            progress.handleError();
        }
    }
}

// ---- timing and memory ----

std::pair<uint64_t, uint64_t> AbstractTask::peakMemory() const
{
    if (!memoryTracker_) return {0, 0};
    const MemoryPeak peak = memoryTracker_->peak();
    return {peak.bytes, static_cast<uint64_t>(peak.time)};
}

void AbstractTask::printPeakMemory() const
{
    if (memoryTracker_) memoryTracker_->report();
}

void AbstractTask::setPeakMemory(const MemoryPeak& peak)
{
    if (!memoryTracker_) memoryTracker_ = std::make_shared<MemoryTracker>();
    memoryTracker_->stop();
    memoryTracker_->setPeak(peak);
}

void AbstractTask::resetRun()
{
    stopwatch_.set(0);
    memoryTracker_.reset();
}

void AbstractTask::startRun()
{
    stopwatch_.start();
    if (!memoryTracker_) memoryTracker_ = std::make_shared<MemoryTracker>();
    memoryTracker_->start();
}

} // namespace omb
