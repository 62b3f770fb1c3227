#pragma once
// A signal connection that a test drops when it leaves the scope.

#include <cstddef>
#include <utility>

#include "base/signal.h"

namespace omb::testing {

template <class... Args>
class ScopedConnection {
public:
    ScopedConnection(Signal<Args...>& signal, typename Signal<Args...>::Slot slot)
        : signal_(signal), id_(signal.connect(std::move(slot)))
    {
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { signal_.disconnect(id_); }

private:
    Signal<Args...>& signal_;
    size_t id_;
};

} // namespace omb::testing
