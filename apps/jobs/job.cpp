#include "apps/jobs/job.h"

#include <QCoreApplication>

#include <chrono>
#include <stdexcept>

#include "apps/commands/abstract_command.h"
#include "apps/jobs/command_progress_worker.h"
#include "apps/jobs/progress.h"
#include "document/workspace/workspace.h"

namespace omb {

Job::Job(JobId id, ProgressWorker* worker, QObject* parent) : QThread(parent), id_(id), worker_(worker)
{
    if (!worker) throw std::runtime_error("Job: Null worker");
    if (auto* command = dynamic_cast<CommandProgressWorker*>(worker)) {
        kind_ = Command;
        if (command->command()) title_ = command->command()->title().toStdString();
        if (command->workspace()) documentPath_ = command->workspace()->path();
    }
    worker->moveToThread(this);
    Progress& p = worker->progress();
    connect(&p, &Progress::totalProgressChanged, this, &Job::onProgressChanged);
    connect(&p, &Progress::statusChanged, this, &Job::onStateChanged);
    connect(&p, &Progress::paused, this, &Job::onStateChanged);
    connect(&p, &Progress::resumed, this, &Job::onStateChanged);
    connect(&p, &Progress::aborted, this, &Job::onStateChanged);
    connect(this, &QThread::started, this, &Job::onStateChanged);
    connect(this, &QThread::finished, this, &Job::onStateChanged);
    setState(Pending);
}

Job::~Job() { delete worker_; }

void Job::setState(int state)
{
    Progress& p = worker_->progress();
    if (state_ == Running) {
        finalProgress_ = p.totalProgress();
        finalAborted_ = p.isAborted();
        p.resetAbort();
    }
    state_ = state;
    if (state == Pending) p.setStatus(QCoreApplication::translate("Operations", "Pending...").toUtf8().toStdString());
    else if (state == Loading) p.setStatus("");
    emit stateChanged(this);
}

void Job::run()
{
    auto start = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> runLock(runMutex_);
        try {
            setState(Loading);
            setState(Running);
            try {
                worker_->run();
                if (std::exception_ptr e = worker_->exception()) std::rethrow_exception(e);
            } catch (...) {
                error_.capture(std::current_exception());
            }
            std::lock_guard<std::mutex> documentLock(documentMutex_);
            setState(Unloading);
            setState(Finished);
        } catch (...) {
            error_.capture(std::current_exception());
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    elapsed_ = seconds < 0 ? 0 : seconds;
}

void Job::cancel()
{
    bool taken = documentMutex_.try_lock();
    if (taken && state_ < Unloading) worker_->progress().abort();
    else worker_->progress().resume();
    if (taken) documentMutex_.unlock();
}

JobInfo Job::info() const
{
    JobInfo i;
    const Progress& p = worker_->progress();
    i.id = id_;
    i.title = kind_ == Command ? title_ : QCoreApplication::translate("Job", "Custom").toUtf8().toStdString();
    i.documentPath = documentPath_;
    i.status = p.status();
    i.progress = isFinished() ? finalProgress_.load() : p.totalProgress();
    if (isRunning()) i.runState = 1;
    else if (isFinished() || p.isAborted()) i.runState = 2;
    i.paused = p.isPaused();
    i.aborted = p.isAborted() || finalAborted_;
    i.background = background_;
    i.failed = error_.failed;
    return i;
}

} // namespace omb
