#pragma once
// One deferred call per event-loop turn however many requests arrive.

#include <QObject>

#include <functional>

namespace omb {

class PendingCallback : public QObject {
    Q_OBJECT
public:
    PendingCallback() = default;
    explicit PendingCallback(std::function<void()> function) : function_(std::move(function)) {}
    template <class T>
    PendingCallback(T* target, void (T::*member)()) : function_([target, member] { (target->*member)(); })
    {
    }
    bool isPending() const { return pending_; }

public slots:
    virtual void schedule();
    virtual void cancel();

public:
    virtual void run();

protected:
    void post();

    std::function<void()> function_;
    bool pending_ = false;
};

class PendingUpdate : public PendingCallback {
    Q_OBJECT
public:
    using PendingCallback::PendingCallback;
    int flags() const { return flags_; }

public slots:
    void schedule() override;
    void schedule(int flags);
    void cancel() override;

public:
    void run() override;

private:
    int flags_ = 0;
};

} // namespace omb
