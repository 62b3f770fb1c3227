#include "document/signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace omb {
namespace {

TEST(Signal, CallsConnectionsInOrderAndStopsAtAThrowingListener)
{
    Signal<int, const std::string&> signal;
    std::vector<std::string> calls;
    auto first = signal.connect([&](int v, const std::string& s) { calls.push_back("a" + std::to_string(v) + s); });
    signal.connect([&](int v, const std::string& s) { calls.push_back("b" + std::to_string(v) + s); });
    EXPECT_NE(first, 0u);
    signal.emit(1, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x"}));

    EXPECT_TRUE(signal.disconnect(first));
    EXPECT_FALSE(signal.disconnect(first));
    calls.clear();
    signal.emit(2, "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"b2y"}));

    signal.connect([](int, const std::string&) { throw std::runtime_error("listener"); });
    signal.connect([&](int, const std::string&) { calls.push_back("late"); });
    calls.clear();
    EXPECT_THROW(signal.emit(3, "z"), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"b3z"}));
}

TEST(Signal, ScopedConnectionDisconnectsAndListenersMayConnectDuringEmit)
{
    Signal<> signal;
    int count = 0;
    {
        ScopedConnection<> scoped(signal, [&] { ++count; });
        EXPECT_EQ(signal.connectionCount(), 1u);
        signal.emit();
    }
    EXPECT_EQ(signal.connectionCount(), 0u);
    signal.emit();
    EXPECT_EQ(count, 1);

    // A listener that connects another: the new one sees the next emit only.
    signal.connect([&] {
        if (signal.connectionCount() < 3) signal.connect([&] { count += 10; });
    });
    signal.emit();
    EXPECT_EQ(count, 1);
    signal.emit();
    EXPECT_EQ(count, 11);
}

// Emitting on worker threads while the main thread connects and disconnects
// (run under ThreadSanitizer as well).
TEST(Signal, EmitWhileConnecting)
{
    Signal<int> signal;
    std::atomic<long> seen{0}, extra{0};
    signal.connect([&](int v) { seen += v; });
    std::vector<std::thread> emitters;
    for (int t = 0; t < 3; ++t)
        emitters.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) signal.emit(1);
        });
    for (int i = 0; i < 2000; ++i) {
        auto id = signal.connect([&](int v) { extra += v; });
        signal.disconnect(id);
    }
    for (auto& t : emitters) t.join();
    EXPECT_EQ(signal.connectionCount(), 1u);
    EXPECT_EQ(seen.load(), 6000); // the lasting listener saw every emit
    EXPECT_LE(extra.load(), 6000);
}

} // namespace
} // namespace omb
