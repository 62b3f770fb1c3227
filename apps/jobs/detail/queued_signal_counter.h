#pragma once
// For tests: counts signals in the thread that made the counter. Signals
// emitted on other threads reach it queued through that thread's event loop,
// the way they reach the user interface, so the counts are only ever touched
// by one thread.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

namespace omb::detail {

class QueuedSignalCounter {
public:
    QueuedSignalCounter() = default;
    QueuedSignalCounter(const QueuedSignalCounter&) = delete;
    QueuedSignalCounter& operator=(const QueuedSignalCounter&) = delete;

    // Starts counting a signal; the count stays valid as long as the counter.
    template <class Sender, class Signal>
    const int& add(const Sender* sender, Signal signal)
    {
        int& count = counts_.emplace_back(0);
        QObject::connect(
            sender, signal, &receiver_,
            [this, &count] {
                ++count;
                if (loop_) loop_->quit();
            },
            Qt::QueuedConnection);
        return count;
    }

    // Runs the event loop until done() holds; false when it still does not
    // after the given time.
    bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000)
    {
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(milliseconds);
        while (!done()) {
            if (!limit.isActive()) return false;
            QEventLoop loop;
            QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
            loop_ = &loop;
            loop.exec();
            loop_ = nullptr;
        }
        return true;
    }

private:
    QObject receiver_;
    QEventLoop* loop_ = nullptr;
    std::deque<int> counts_;
};

} // namespace omb::detail
