#pragma once
// Runs the application's long work as jobs, one at a time in submission
// order, on threads of their own, shown in a modal progress dialog while in
// the foreground; keeps their history and one overall progress.

#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "apps/jobs/job.h"

class QDialog;

namespace omb {

class ProgressWorker;

class JobManager : public QObject {
    Q_OBJECT
public:
    JobManager();
    ~JobManager() override;

    // Takes ownership of the worker; returns when the job has ended or went
    // to the background. Throws "JobManager: Null worker" for null.
    JobId addJob(ProgressWorker* worker);
    void showJob(const std::shared_ptr<Job>& job);
    void showJob(JobId id) { showJob(findJob(id)); }
    std::shared_ptr<Job> findJob(JobId id) const;
    bool jobInfo(JobId id, JobInfo& info) const;
    std::vector<JobId> jobIds() const;
    int jobCount() const;
    bool hasBackgroundWork() const;
    double progress() const;
    void removeJob(const std::shared_ptr<Job>& job);
    void removeJob(JobId id) { removeJob(findJob(id)); }
    void removeJobs(const std::vector<JobId>& ids);
    void removeAllJobs();
    // Jobs without a saved project of their own cannot go to the background.
    bool setBackground(const std::shared_ptr<Job>& job, bool background);
    bool onBackgroundRequested(QDialog* dialog, const std::shared_ptr<Job>& job);
    void pauseJob(JobId id);
    void resumeJob(JobId id);
    bool swapJobs(JobId job, JobId before);

    // Creates, queues and starts a job without showing it (the dialog-less
    // part of addJob, for callers that follow the job through the signals).
    std::shared_ptr<Job> submit(ProgressWorker* worker);

signals:
    void jobAdded(JobId job);
    void jobRemoved(JobId job);
    void jobChanged(JobId job);
    void jobPriorityChanged(JobId job, JobId before);
    void jobsFinished();
    void progressChanged(double progress);

private slots:
    void onJobProgressChanged(QObject* job);
    void onJobStateChanged(QObject* job);

private:
    void enqueue(const std::shared_ptr<Job>& job);
    void finishJob(const std::shared_ptr<Job>& job);
    void endFinishing(JobId id);
    void processQueue(bool notify);
    void updateProgress();
    void startJob(const std::shared_ptr<Job>& job);
    std::shared_ptr<Job> createJob(ProgressWorker* worker);

    std::list<std::shared_ptr<Job>> queue_;
    std::unordered_map<JobId, std::list<std::shared_ptr<Job>>::iterator> queueIndex_;
    int queueTotal_ = 0;
    std::atomic<bool> processing_{true};
    std::list<JobInfo> history_;
    std::unordered_map<JobId, std::list<JobInfo>::iterator> historyIndex_;
    uint64_t historyLimit_ = 1000;
    JobId nextId_ = 1;
    double progress_ = 0;
    mutable std::mutex mutex_;
    // Jobs taken out of the queue whose end is still being waited for, with
    // the thread that finishes them; a second remover waits for that end.
    std::unordered_map<JobId, QThread*> finishing_;
    std::condition_variable finished_;
    QThread thread_;
};

} // namespace omb
