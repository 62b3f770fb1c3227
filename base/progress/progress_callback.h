#pragma once
// The one progress interface of the system. Every long operation takes a
// const reference to a ProgressCallback; every operation has a harmless
// default, so a plain ProgressCallback can always be passed.

#include <functional>
#include <string>

namespace omb {

class ProgressCallback {
public:
    virtual ~ProgressCallback() = default;
    // percent of the receiver's current range (0 to 100).
    virtual void progress(double /*percent*/) const {}
    // Announces the stage [begin, end] of the receiver's scale; true when the
    // receiver has taken the range and maps the following percents itself.
    virtual bool setSubrange(double /*begin*/, double /*end*/) const { return false; }
    virtual void setStatus(const std::string& text) const { setStatus(text.c_str()); }
    virtual void setStatus(const char* /*text*/) const {}
    // May block while paused; throws aborted when the work was cancelled.
    virtual void checkpoint() const {}
    // Only inside a catch block: rethrows (give up) or returns (retry the step).
    virtual void handleError() const { throw; }

    // A function of one double that reports to this callback.
    std::function<void(double)> asFunction() const
    {
        return [this](double p) { progress(p); };
    }
};

// Maps a sub-operation's 0..100 into [begin, end] of the parent's scale.
// A nested adaptor hands its range to the parent instead, when the parent takes it.
class ProgressAdaptor : public ProgressCallback {
public:
    ProgressAdaptor(const ProgressCallback& parent, double begin, double end, bool nested = false)
        : parent_(&parent), begin_(begin), end_(end), nested_(nested ? parent.setSubrange(begin, end) : false)
    {
    }

    void progress(double percent) const override
    {
        parent_->progress(nested_ ? percent : begin_ + (end_ - begin_) * percent / 100.0);
    }
    bool setSubrange(double a, double b) const override
    {
        if (!nested_) return false;
        return parent_->setSubrange(begin_ + (end_ - begin_) * a / 100.0, begin_ + (end_ - begin_) * b / 100.0);
    }
    void setStatus(const std::string& text) const override { parent_->setStatus(text); }
    void setStatus(const char* text) const override { parent_->setStatus(text); }
    void checkpoint() const override { parent_->checkpoint(); }
    void handleError() const override { parent_->handleError(); }

    const ProgressCallback& parent() const { return *parent_; }
    double begin() const { return begin_; }
    double end() const { return end_; }
    bool nested() const { return nested_; }

private:
    const ProgressCallback* parent_;
    double begin_;
    double end_;
    bool nested_;
};

// Runs step() until it returns; after a failure asks progress.handleError()
// whether to give up (it rethrows) or to run the step again.
template <class F>
auto runWithRetry(const ProgressCallback& progress, F&& step) -> decltype(step())
{
    for (;;) {
        try {
            return step();
        } catch (...) {
            progress.handleError();
        }
    }
}

} // namespace omb
