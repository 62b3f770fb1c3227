#pragma once
// One piece of long work handed to the job manager: a thread that runs its
// worker, keeps the first failure and reports its progress and state.

#include <QThread>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/failure.h"

namespace omb {

class ProgressWorker;

using JobId = quint64;

struct JobInfo {
    JobId id = 0;
    std::string title;
    std::string documentPath;
    std::string status;
    double progress = 0;
    int runState = 0; // 0 waiting, 1 running, 2 finished
    bool paused = false;
    bool aborted = false;
    bool background = false;
    bool failed = false;
};

class Job : public QThread {
    Q_OBJECT
public:
    enum Kind { Command = 1, Batch = 2, Custom = 3 };
    enum State { None = 0, Pending = 1, Loading = 2, Running = 3, Unloading = 4, Finished = 5 };

    // Takes ownership of the worker; throws "Job: Null worker" for null.
    Job(JobId id, ProgressWorker* worker, QObject* parent = nullptr);
    ~Job() override;

    JobId id() const { return id_; }
    int kind() const { return kind_; }
    ProgressWorker* worker() const { return worker_; }
    int state() const { return state_; }
    void setState(int state);
    ExceptionSlot& error() { return error_; }
    bool failed() const { return error_.failed; }
    double elapsed() const { return elapsed_; }
    bool background() const { return background_; }
    void setBackground(bool on) { background_ = on; }
    std::mutex& runMutex() { return runMutex_; }
    std::mutex& documentMutex() { return documentMutex_; }

    // Asks the work to stop, unless the job is already saving its document.
    void cancel();
    JobInfo info() const;

signals:
    void progressChanged(QObject* job);
    void stateChanged(QObject* job);

protected:
    void run() override;

private slots:
    void onProgressChanged() { emit progressChanged(this); }
    void onStateChanged() { emit stateChanged(this); }

private:
    JobId id_;
    int kind_ = Custom;
    std::string title_;
    std::string documentPath_;
    ProgressWorker* worker_;
    ExceptionSlot error_;
    // Written by the job's thread, read by the manager's while it runs.
    std::atomic<double> elapsed_{0};
    bool background_ = false;
    std::atomic<double> finalProgress_{0};
    std::atomic<bool> finalAborted_{false};
    std::mutex runMutex_;
    std::mutex documentMutex_;
    std::atomic<int> state_{None};
};

} // namespace omb

Q_DECLARE_METATYPE(omb::JobId)
