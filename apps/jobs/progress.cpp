#include "apps/jobs/progress.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

#include "base/failure.h"

namespace omb {

Progress::Progress(QObject* parent) : QObject(parent), start_(std::chrono::steady_clock::now()) {}

Progress::~Progress()
{
    std::lock_guard<std::mutex> lock(gateMutex_);
    paused_ = false;
    gate_.notify_all();
}

double Progress::stopwatch() const
{
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return t < 0 ? 0 : t;
}

void Progress::progress(double percent) const
{
    bool pass = false;
    double total = 0;
    std::function<void(double)> callback;
    {
        std::lock_guard<std::mutex> lock(dataLock_);
        double t = stopwatch();
        if (lastEmission_ > t) lastEmission_ = 0;
        if (std::trunc(percent) != std::trunc(current_) || t - lastEmission_ >= minimumInterval_) {
            pass = true;
            current_ = percent;
            lastEmission_ = t;
        }
        total = begin_ + (end_ - begin_) * percent / 100.0;
        callback = totalCallback_;
    }
    if (pass) {
        emit progressChanged(percent);
        emit totalProgressChanged(total);
        if (callback) callback(total);
    }
    checkpoint();
}

bool Progress::setSubrange(double begin, double end) const
{
    {
        std::lock_guard<std::mutex> lock(dataLock_);
        begin_ = begin;
        end_ = end;
    }
    emit subrangeChanged(begin, end);
    return true;
}

void Progress::setStatus(const char* text) const
{
    std::string s = text ? text : "";
    {
        std::lock_guard<std::mutex> lock(dataLock_);
        status_ = s;
    }
    emit statusChanged(QString::fromUtf8(s.c_str()));
}

void Progress::checkpoint() const
{
    if (paused_ && !aborted_) {
        emit paused();
        {
            std::unique_lock<std::mutex> lock(gateMutex_);
            gate_.wait(lock, [this] { return !paused_ || aborted_; });
        }
        emit resumed();
    }
    if (aborted_) throw ::omb::aborted();
}

void Progress::handleError() const
{
    std::exception_ptr e = std::current_exception();
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const permanent_error&) {
        throw;
    } catch (const ::omb::aborted&) {
        throw;
    } catch (const std::exception& ex) {
        bool answer = false;
        emit retryRequested(&ex, &answer);
        if (!answer) throw;
        printError(ex);
    }
}

double Progress::currentProgress() const
{
    std::lock_guard<std::mutex> lock(dataLock_);
    return current_;
}

double Progress::subrangeMin() const
{
    std::lock_guard<std::mutex> lock(dataLock_);
    return begin_;
}

double Progress::subrangeMax() const
{
    std::lock_guard<std::mutex> lock(dataLock_);
    return end_;
}

double Progress::totalProgress() const
{
    std::lock_guard<std::mutex> lock(dataLock_);
    return begin_ + (end_ - begin_) * current_ / 100.0;
}

std::string Progress::status() const
{
    std::lock_guard<std::mutex> lock(dataLock_);
    return status_;
}

void Progress::setTotalCallback(std::function<void(double)> callback)
{
    std::lock_guard<std::mutex> lock(dataLock_);
    totalCallback_ = std::move(callback);
}

void Progress::setMinimumInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(dataLock_);
    minimumInterval_ = seconds;
}

void Progress::pause()
{
    if (paused_ || aborted_) return;
    std::lock_guard<std::mutex> lock(gateMutex_);
    paused_ = true;
}

void Progress::resume()
{
    if (!paused_) return;
    std::lock_guard<std::mutex> lock(gateMutex_);
    paused_ = false;
    gate_.notify_all();
}

void Progress::abort()
{
    if (aborted_) return;
    {
        std::lock_guard<std::mutex> lock(gateMutex_);
        aborted_ = true;
        gate_.notify_all();
    }
    emit aborted();
    if (paused_) resume();
}

void Progress::reset()
{
    {
        std::lock_guard<std::mutex> lock(dataLock_);
        current_ = 0;
        begin_ = 0;
        end_ = 100;
        status_.clear();
        lastEmission_ = 0;
    }
    aborted_ = false;
    resume();
}

void Progress::resetAbort() { aborted_ = false; }

ProgressWorker::ProgressWorker()
{
    connect(&progress_, &Progress::totalProgressChanged, this, &ProgressWorker::onTotalProgressChanged);
    connect(&progress_, &Progress::statusChanged, this, &ProgressWorker::onStatusChanged);
}

ProgressWorker::~ProgressWorker()
{
    if (thread_) {
        thread_->wait();
        thread_->deleteLater();
    }
}

bool ProgressWorker::isRunning() const { return running_ || (thread_ && thread_->isRunning()); }
bool ProgressWorker::isFinished() const { return finished_ || (thread_ && thread_->isFinished()); }

void ProgressWorker::runWork()
{
    succeeded_ = false;
    elapsed_ = 0;
    exception_ = nullptr;
    auto start = std::chrono::steady_clock::now();
    try {
        work();
    } catch (...) {
        exception_ = std::current_exception();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    elapsed_ = seconds < 0 ? 0 : seconds;
}

void ProgressWorker::run()
{
    if (isRunning()) return;
    running_ = true;
    finished_ = false;
    emit started();
    runWork();
    running_ = false;
    finished_ = true;
    emit finished();
}

void ProgressWorker::runAsync()
{
    if (isRunning()) return;
    auto* thread = new ProgressWorkerThread(this);
    thread_ = thread;
    thread->start(QThread::InheritPriority);
}

void ProgressWorker::wait()
{
    if (thread_) thread_->wait();
}

void ProgressWorker::reset()
{
    progress_.abort();
    wait();
    progress_.reset();
}

void ProgressWorker::onStatusChanged(QString status)
{
    if (isRunning()) std::cout << status.toStdString() << std::endl;
}

void RunnableProgressWorker::work()
{
    if (function_) function_(progress());
    setSucceeded(true);
}

ProgressWorkerThread::ProgressWorkerThread(ProgressWorker* worker) : worker_(worker)
{
    if (!worker) throw std::runtime_error("ProgressWorkerThread: Null worker");
    connect(this, &QThread::started, worker, &ProgressWorker::started, Qt::DirectConnection);
    connect(this, &QThread::finished, worker, &ProgressWorker::finished, Qt::DirectConnection);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void ProgressWorkerThread::run()
{
    try {
        worker_->runWork();
    } catch (const std::exception& e) {
        std::cerr << "Uncaught exception in worker thread: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Uncaught exception in worker thread" << std::endl;
    }
}

} // namespace omb
