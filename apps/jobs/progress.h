#pragma once
// The Qt side of the progress interface and the workers that run a piece of
// work on a thread of their own.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

#include "base/errors.h"
#include "base/progress/progress_callback.h"

namespace omb {

// Reports of a long operation turned into Qt signals, thinned out to one per
// whole percent or per 0.1 s; pause, resume and abort act at checkpoints.
class Progress : public QObject, public ProgressCallback {
    Q_OBJECT
public:
    explicit Progress(QObject* parent = nullptr);
    ~Progress() override;

    void progress(double percent) const override;
    bool setSubrange(double begin, double end) const override;
    using ProgressCallback::setStatus;
    void setStatus(const char* text) const override;
    void checkpoint() const override;
    void handleError() const override;

    double currentProgress() const;
    double subrangeMin() const;
    double subrangeMax() const;
    double totalProgress() const;
    std::string status() const;
    bool isPaused() const { return paused_; }
    bool isAborted() const { return aborted_; }

    void setTotalCallback(std::function<void(double)> callback);
    void setMinimumInterval(double seconds);

signals:
    void totalProgressChanged(double progress) const;
    void progressChanged(double progress) const;
    void subrangeChanged(double min_val, double max_val) const;
    void statusChanged(QString status) const;
    void paused() const;
    void resumed() const;
    void aborted() const;
    void retryRequested(const std::exception* e, bool* result) const;

public slots:
    void pause();
    void resume();
    void abort();
    void reset();
    void resetAbort();

private:
    double stopwatch() const;

    mutable double current_ = 0;
    mutable double begin_ = 0;
    mutable double end_ = 100;
    mutable std::string status_;
    std::atomic<bool> aborted_{false};
    std::atomic<bool> paused_{false};
    std::function<void(double)> totalCallback_;
    double minimumInterval_ = 0.1;
    mutable double lastEmission_ = 0;
    std::chrono::steady_clock::time_point start_;
    // The pause gate: the working thread waits here while paused.
    mutable std::mutex gateMutex_;
    mutable std::condition_variable gate_;
    mutable std::mutex dataLock_;
};

class ProgressWorkerThread;

// Runs one piece of work, synchronously or on a thread of its own, and keeps
// whether it reached its end, what stopped it and how long it took.
class ProgressWorker : public QObject {
    Q_OBJECT
public:
    ProgressWorker();
    ~ProgressWorker() override;

    bool isRunning() const;
    bool isFinished() const;
    bool succeeded() const { return succeeded_; }
    void setSucceeded(bool on) { succeeded_ = on; }
    double elapsed() const { return elapsed_; }
    std::exception_ptr exception() const { return exception_; }
    void setTotalProgressCallback(std::function<void(double)> callback) { progress_.setTotalCallback(std::move(callback)); }
    Progress& progress() { return progress_; }
    const Progress& progress() const { return progress_; }

    // The work itself; it sets succeeded when it reaches its end.
    virtual void work() = 0;

signals:
    void started();
    void finished();

public slots:
    void run();
    void runAsync();
    void wait();
    void pause() { progress_.pause(); }
    void resume() { progress_.resume(); }
    void abort() { progress_.abort(); }
    void reset();

protected slots:
    virtual void onTotalProgressChanged(double) {}
    virtual void onStatusChanged(QString status);

private:
    friend class ProgressWorkerThread;
    void runWork();

    QPointer<QThread> thread_;
    Progress progress_;
    std::exception_ptr exception_;
    double elapsed_ = 0;
    bool succeeded_ = false;
    bool running_ = false;
    bool finished_ = false;
};

// The worker of a stored function.
class RunnableProgressWorker : public ProgressWorker {
    Q_OBJECT
public:
    RunnableProgressWorker() = default;
    void setFunction(std::function<void(const ProgressCallback&)> function) { function_ = std::move(function); }
    void work() override;

private:
    std::function<void(const ProgressCallback&)> function_;
};

class ProgressWorkerThread : public QThread {
    Q_OBJECT
public:
    explicit ProgressWorkerThread(ProgressWorker* worker);

protected:
    void run() override;

private:
    ProgressWorker* worker_;
};

} // namespace omb
