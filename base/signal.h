#pragma once
// A minimal signal: listeners connect a function or a member function of an
// object and receive every emission, in connection order, on the emitting
// thread.

#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// Qt defines emit as an empty macro; the header stays usable after Qt's
// headers (code there calls the signal with operator()).
#pragma push_macro("emit")
#undef emit

namespace omb {

template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Appends a listener; returns its id for disconnect().
    size_t connect(Slot slot)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.emplace_back(next_, std::move(slot));
        return next_++;
    }
    template <class T>
    size_t connect(T* object, void (T::*method)(Args...))
    {
        return connect([object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); });
    }
    void disconnect(size_t id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(slots_, [id](const auto& s) { return s.first == id; });
    }
    void disconnectAll()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.clear();
    }
    size_t size() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return slots_.size();
    }

    // Calls every listener connected at the time of the call.
    void emit(Args... args) const
    {
        std::vector<std::pair<size_t, Slot>> current;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            current = slots_;
        }
        for (const auto& s : current) s.second(args...);
    }
    void operator()(Args... args) const { emit(args...); }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<size_t, Slot>> slots_;
    size_t next_ = 1;
};

} // namespace omb

#pragma pop_macro("emit")
