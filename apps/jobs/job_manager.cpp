#include "apps/jobs/job_manager.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMessageBox>

#include <iostream>
#include <stdexcept>

#include "apps/jobs/progress.h"
#include "apps/mainwindow/progress_dialog.h"
#include "apps/shell/application_base.h"
#include "apps/widgets/messages.h"

namespace omb {

JobManager::JobManager()
{
    qRegisterMetaType<JobId>("JobId");
    moveToThread(&thread_);
    thread_.setObjectName("JobManagerThread");
    thread_.start(QThread::InheritPriority);
}

JobManager::~JobManager()
{
    removeJobs(jobIds());
    thread_.exit(0);
    thread_.wait();
}

std::shared_ptr<Job> JobManager::createJob(ProgressWorker* worker)
{
    if (!worker) throw std::runtime_error("JobManager: Null worker");
    JobId id = nextId_++;
    std::shared_ptr<Job> job(new Job(id, worker), [](Job* j) { j->deleteLater(); });
    job->moveToThread(&thread_);
    return job;
}

JobId JobManager::addJob(ProgressWorker* worker)
{
    std::shared_ptr<Job> job = createJob(worker);
    showJob(job);
    return job->id();
}

std::shared_ptr<Job> JobManager::submit(ProgressWorker* worker)
{
    std::shared_ptr<Job> job = createJob(worker);
    enqueue(job);
    return job;
}

void JobManager::showJob(const std::shared_ptr<Job>& job)
{
    if (!job || !setBackground(job, false)) return;
    auto* dialog = new ProgressDialog(ApplicationBase::mainWindow(), 7);
    dialog->setAutoClose(true);
    dialog->setButtonHandler(ProgressDialog::Background, [this, dialog, job] { return onBackgroundRequested(dialog, job); });
    bool queued;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued = queueIndex_.count(job->id()) != 0;
    }
    bool cancelledBeforeStart = !job->isRunning() && job->worker()->progress().isAborted();
    if (!queued && !job->isFinished() && !cancelledBeforeStart) enqueue(job);
    dialog->execWorker(job->worker());
    if (job->background()) {
        delete dialog;
        return;
    }
    removeJob(job);
    delete dialog;
    if (job->failed()) {
        try {
            job->error().rethrowIfSet();
        } catch (const std::exception& e) {
            reportException(e);
        } catch (...) {
            reportErrorText(QCoreApplication::translate("JobManager", "Unexpected error").toUtf8().toStdString());
        }
    }
}

void JobManager::enqueue(const std::shared_ptr<Job>& job)
{
    if (!job) throw std::runtime_error("JobManager: Null job");
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queueIndex_.count(job->id())) return;
        queueIndex_[job->id()] = queue_.insert(queue_.end(), job);
        ++queueTotal_;
        historyIndex_[job->id()] = history_.insert(history_.end(), job->info());
        if (history_.size() > historyLimit_) {
            historyIndex_.erase(history_.front().id);
            history_.pop_front();
        }
    }
    emit jobAdded(job->id());
    processQueue(true);
}

void JobManager::processQueue(bool notify)
{
    if (!processing_) return;
    if (notify) {
        updateProgress();
        bool empty;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            empty = queue_.empty();
        }
        if (empty) emit jobsFinished();
    }
    std::shared_ptr<Job> first;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!queue_.empty()) first = queue_.front();
        if (first && !first->isRunning() && !first->isFinished()) startJob(first);
    }
}

void JobManager::startJob(const std::shared_ptr<Job>& job)
{
    connect(job.get(), &Job::progressChanged, this, &JobManager::onJobProgressChanged, Qt::DirectConnection);
    connect(job.get(), &Job::stateChanged, this, &JobManager::onJobStateChanged, Qt::DirectConnection);
    job->start(QThread::InheritPriority);
}

void JobManager::updateProgress()
{
    double before, p = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        double b = queue_.empty() ? 0 : queue_.front()->worker()->progress().totalProgress();
        size_t n = queue_.size();
        int t = queueTotal_;
        before = progress_;
        if (static_cast<size_t>(t) < n) {
            std::cerr << "JobManager: Incorrent queue total count" << std::endl;
            return;
        }
        if (n >= 1) p = static_cast<double>(t - static_cast<int>(n)) / t * 100.0 + b / t;
        progress_ = p;
    }
    if (p != before) emit progressChanged(p);
}

void JobManager::onJobProgressChanged(QObject* job)
{
    onJobStateChanged(job);
    updateProgress();
}

void JobManager::onJobStateChanged(QObject* object)
{
    auto* job = qobject_cast<Job*>(object);
    if (!job) return;
    emit jobChanged(job->id());
    if (job->isFinished() || (!job->isRunning() && job->worker()->progress().isAborted())) {
        // A job's own thread reports its end stages here too; only a
        // finished thread can be waited for from another thread.
        if (QThread::currentThread() == job) return;
        removeJob(job->id());
    }
}

void JobManager::removeJob(const std::shared_ptr<Job>& job)
{
    if (!job) return;
    const JobId id = job->id();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto it = queueIndex_.find(id);
        if (it == queueIndex_.end()) {
            // Another thread is finishing the job: it has ended only when
            // that thread is done with it, finish line and record included.
            auto f = finishing_.find(id);
            if (f != finishing_.end() && f->second != QThread::currentThread())
                finished_.wait(lock, [&] { return finishing_.count(id) == 0; });
            return;
        }
        queue_.erase(it->second);
        queueIndex_.erase(it);
        if (queue_.empty()) queueTotal_ = 0;
        finishing_[id] = QThread::currentThread();
    }
    try {
        finishJob(job);
    } catch (...) {
        endFinishing(id);
        throw;
    }
    endFinishing(id);
    emit jobRemoved(id);
    processQueue(true);
}

void JobManager::endFinishing(JobId id)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_.erase(id);
    }
    finished_.notify_all();
}

void JobManager::finishJob(const std::shared_ptr<Job>& job)
{
    disconnect(job.get(), nullptr, this, nullptr);
    if (!job->isFinished()) {
        job->cancel();
        job->wait();
    }
    JobInfo info = job->info();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = historyIndex_.find(job->id());
        if (it != historyIndex_.end()) *it->second = info;
    }
    if (!job->isFinished()) {
        std::cout << "Canceled job" << std::endl;
    } else {
        std::cout << (job->kind() == Job::Batch ? "Finished batch processing in " : "Finished processing in ")
                  << job->elapsed() << " sec (exit code " << (job->worker()->succeeded() ? 1 : 0) << ")"
                  << std::endl;
    }
    if (job->background() && job->failed()) {
        try {
            job->error().rethrowIfSet();
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
        } catch (...) {
        }
    }
}

void JobManager::removeJobs(const std::vector<JobId>& ids)
{
    if (ids.empty()) return;
    processing_ = false;
    for (JobId id : ids) {
        try {
            removeJob(id);
        } catch (const std::exception& e) {
            reportException(e);
            break;
        } catch (...) {
            reportErrorText(QCoreApplication::translate("JobManager", "Unexpected error").toUtf8().toStdString());
            break;
        }
    }
    processing_ = true;
    processQueue(true);
}

void JobManager::removeAllJobs() { removeJobs(jobIds()); }

std::shared_ptr<Job> JobManager::findJob(JobId id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = queueIndex_.find(id);
    return it == queueIndex_.end() ? nullptr : *it->second;
}

bool JobManager::jobInfo(JobId id, JobInfo& info) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = queueIndex_.find(id); it != queueIndex_.end()) {
        info = (*it->second)->info();
        return true;
    }
    if (auto it = historyIndex_.find(id); it != historyIndex_.end()) {
        info = *it->second;
        return true;
    }
    return false;
}

std::vector<JobId> JobManager::jobIds() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<JobId> ids;
    for (const auto& job : queue_) ids.push_back(job->id());
    return ids;
}

int JobManager::jobCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(queue_.size());
}

bool JobManager::hasBackgroundWork() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() >= 2 || (queue_.size() == 1 && queue_.front()->background());
}

double JobManager::progress() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
}

bool JobManager::setBackground(const std::shared_ptr<Job>& job, bool background)
{
    if (!job) throw std::runtime_error("JobManager: Null job");
    if (job->background() == background) return true;
    // Only a job with a document saved in a project of its own may leave the
    // foreground; the jobs of this program have none yet.
    return false;
}

bool JobManager::onBackgroundRequested(QDialog* dialog, const std::shared_ptr<Job>& job)
{
    if (!dialog) {
        std::cerr << "JobManager: Null dialog" << std::endl;
        return false;
    }
    if (!job) {
        std::cerr << "JobManager: Null job" << std::endl;
        return false;
    }
    int answer = showQuestion(dialog,
                              QCoreApplication::translate(
                                  "JobManager", "The document will be saved when background job is finished. Continue?"),
                              QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes && setBackground(job, true);
}

void JobManager::pauseJob(JobId id)
{
    if (auto job = findJob(id)) {
        job->worker()->progress().pause();
        emit jobChanged(id);
    }
}

void JobManager::resumeJob(JobId id)
{
    if (auto job = findJob(id)) {
        job->worker()->progress().resume();
        emit jobChanged(id);
    }
}

bool JobManager::swapJobs(JobId job, JobId before)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto a = queueIndex_.find(job), b = queueIndex_.find(before);
        if (a == queueIndex_.end() || b == queueIndex_.end() || queue_.empty()) return false;
        if (a->second == queue_.begin() || b->second == queue_.begin()) return false;
        std::swap(*a->second, *b->second);
        std::swap(a->second, b->second);
    }
    emit jobPriorityChanged(job, before);
    return true;
}

} // namespace omb
