#pragma once
// Signal<Args...>: a list of connections called synchronously, oldest first,
// on the emitting thread. Connecting and disconnecting may happen on any
// thread while other threads emit: an emit works on the list as it was when
// the emit began (a connection removed meanwhile may still get that call).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace omb {

template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;
    using ConnectionId = uint64_t;

    Signal() : slots_(std::make_shared<const List>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Appends a connection; returns its id (never 0).
    ConnectionId connect(Slot slot)
    {
        auto shared = std::make_shared<const Slot>(std::move(slot));
        std::lock_guard<std::mutex> lock(mutex_);
        auto list = std::make_shared<List>(*slots_);
        const ConnectionId id = ++lastId_;
        list->emplace_back(id, std::move(shared));
        slots_ = std::move(list);
        return id;
    }

    // Removes the connection; false when no connection has that id.
    bool disconnect(ConnectionId id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto list = std::make_shared<List>();
        list->reserve(slots_->size());
        bool found = false;
        for (const auto& entry : *slots_) {
            if (entry.first == id)
                found = true;
            else
                list->push_back(entry);
        }
        if (found) slots_ = std::move(list);
        return found;
    }

    void disconnectAll()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_ = std::make_shared<const List>();
    }

    size_t connectionCount() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return slots_->size();
    }

    // Calls every connection in connection order; an exception of a listener
    // ends the emit and reaches the caller.
    void emit(Args... args) const
    {
        std::shared_ptr<const List> list;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            list = slots_;
        }
        for (const auto& entry : *list) (*entry.second)(args...);
    }

private:
    using List = std::vector<std::pair<ConnectionId, std::shared_ptr<const Slot>>>;

    mutable std::mutex mutex_;
    std::shared_ptr<const List> slots_;
    ConnectionId lastId_ = 0;
};

// Disconnects on destruction; for listeners that live shorter than the signal.
template <class... Args>
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Signal<Args...>& signal, typename Signal<Args...>::Slot slot)
        : signal_(&signal), id_(signal.connect(std::move(slot)))
    {
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ScopedConnection(ScopedConnection&& other) noexcept
        : signal_(std::exchange(other.signal_, nullptr)), id_(std::exchange(other.id_, 0))
    {
    }
    ScopedConnection& operator=(ScopedConnection&& other) noexcept
    {
        if (this != &other) {
            reset();
            signal_ = std::exchange(other.signal_, nullptr);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ~ScopedConnection() { reset(); }

    void reset()
    {
        if (signal_) signal_->disconnect(id_);
        signal_ = nullptr;
        id_ = 0;
    }

private:
    Signal<Args...>* signal_ = nullptr;
    typename Signal<Args...>::ConnectionId id_ = 0;
};

} // namespace omb
