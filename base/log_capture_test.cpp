#include "base/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <mutex>
// GCC 12 flags a std::function in libstdc++'s regex automaton as maybe uninitialized: a false positive there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <sstream>
#include <thread>

using namespace omb;

namespace {

struct Listener {
    std::vector<std::string> chunks;
    void receive(const std::string& text) { chunks.push_back(text); }
    std::string all() const
    {
        std::string out;
        for (const auto& c : chunks) out += c;
        return out;
    }
};

std::string crashLog;
void appendToCrashLog(const std::string& text) { crashLog += text; }

struct CrashLogScope {
    CrashLogScope()
    {
        crashLog.clear();
        setCrashLogAppend(&appendToCrashLog);
    }
    ~CrashLogScope() { setCrashLogAppend(nullptr); }
};

// Replaces every stamp by "<T>" after checking its shape.
std::string unstamped(const std::string& text)
{
    static const std::regex stamp("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
    return std::regex_replace(text, stamp, "<T>");
}

} // namespace

TEST(LogCapture, StampsLinesAtEachFlush)
{
    CrashLogScope crash;
    std::ostringstream console;
    Listener listener;
    OutputInterceptor interceptor;
    interceptor.captured.connect(&listener, &Listener::receive);
    interceptor.intercept(console, true, false);

    console << "first\nsecond\n" << std::flush;
    console << "abc" << std::flush;
    console << "def\n" << std::flush;
    console << std::flush;
    console << "x\r\ny\rz\n\r" << std::flush;
    console << "\n" << std::flush;
    ASSERT_EQ(listener.chunks.size(), 5u);
    EXPECT_EQ(unstamped(listener.chunks[0]), "<T> first\n<T> second\n");
    EXPECT_EQ(unstamped(listener.chunks[1]), "<T> abc");
    EXPECT_EQ(listener.chunks[2], "def\n");
    EXPECT_EQ(unstamped(listener.chunks[3]), "<T> x\n<T> y\n<T> z\n");
    EXPECT_EQ(unstamped(listener.chunks[4]), "<T> \n");
    EXPECT_EQ(crashLog, "first\nsecond\nabcdef\nx\r\ny\rz\n\r\n");
    EXPECT_EQ(console.str(), crashLog);

    // One clock reading serves every line of a flush.
    const std::string& first = listener.chunks[0];
    EXPECT_EQ(first.substr(0, 19), first.substr(first.find('\n') + 1, 19));
}

TEST(LogCapture, EchoModes)
{
    std::ostringstream console;
    Listener listener;
    OutputInterceptor interceptor;
    interceptor.captured.connect(&listener, &Listener::receive);
    std::ostream stream(console.rdbuf());

    interceptor.intercept(stream, true, true);
    stream << "a\n";
    EXPECT_EQ(console.str(), "");
    stream << std::flush;
    EXPECT_EQ(unstamped(console.str()), "<T> a\n");

    interceptor.setTimestampEcho(false);
    stream << "b";
    EXPECT_EQ(unstamped(console.str()), "<T> a\nb");
    interceptor.setEcho(false);
    stream << "c\n" << std::flush;
    EXPECT_EQ(unstamped(console.str()), "<T> a\nb");
    EXPECT_EQ(unstamped(listener.all()), "<T> a\n<T> bc\n");

    // Restoring drops unflushed text and gives the stream its buffer back.
    interceptor.setEcho(true);
    stream << "lost";
    interceptor.restore();
    EXPECT_EQ(stream.rdbuf(), console.rdbuf());
    stream << "direct" << std::flush;
    EXPECT_EQ(unstamped(console.str()), "<T> a\nblostdirect");
    EXPECT_EQ(listener.chunks.size(), 2u);
    interceptor.restore();
    interceptor.setEcho(true);

    // A second interception replaces the first; destruction restores.
    {
        OutputInterceptor other;
        other.intercept(stream, false, false);
        other.intercept(stream, false, false);
        stream << "hidden" << std::flush;
    }
    EXPECT_EQ(stream.rdbuf(), console.rdbuf());
    EXPECT_EQ(unstamped(console.str()), "<T> a\nblostdirect");
}

TEST(LogCapture, ListenersInOrderAndPublish)
{
    std::vector<std::string> order;
    OutputInterceptor interceptor;
    interceptor.captured.connect([&](const std::string& t) { order.push_back("1:" + t); });
    interceptor.captured.connect([&](const std::string& t) { order.push_back("2:" + t); });
    interceptor.publish("");
    interceptor.publish("x");
    EXPECT_EQ(order, (std::vector<std::string>{"1:x", "2:x"}));
}

TEST(LogCapture, ConcurrentWritersKeepLinesWhole)
{
    std::mutex mutex;
    std::string all;
    OutputInterceptor interceptor;
    interceptor.captured.connect([&](const std::string& text) {
        std::lock_guard<std::mutex> guard(mutex);
        all += text;
    });
    // The standard streams may be written from several threads at once.
    std::ostream& stream = std::cout;
    interceptor.intercept(stream, false, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
                stream << ("thread " + std::to_string(t) + " line " + std::to_string(i) + "\n") << std::flush;
        });
    for (auto& th : threads) th.join();
    interceptor.restore();
    auto lines = splitLogLines(all, true);
    ASSERT_EQ(lines.size(), 2001u);
    EXPECT_EQ(lines.back(), "");
    lines.pop_back();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end());
    for (const auto& line : lines) {
        int t = -1, i = -1;
        EXPECT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        EXPECT_EQ(line, "thread " + std::to_string(t) + " line " + std::to_string(i));
    }
}

TEST(LogCapture, LogTextFunctions)
{
    EXPECT_TRUE(startsWithTimestamp("2024-03-05 14:07:09"));
    EXPECT_TRUE(startsWithTimestamp("2024-03-05 14:07:09x"));
    EXPECT_FALSE(startsWithTimestamp("2024-03-05 14:07:0"));
    EXPECT_FALSE(startsWithTimestamp("2024-03-05T14:07:09"));
    EXPECT_FALSE(startsWithTimestamp("2024-0a-05 14:07:09"));
    EXPECT_FALSE(startsWithTimestamp("2024-03-05 14:07:0x rest"));

    using Lines = std::vector<std::string>;
    EXPECT_EQ(splitLogLines("", true), Lines{});
    EXPECT_EQ(splitLogLines("2024-03-05 14:07:0x rest", true), (Lines{"2024-03-05 14:07:0x rest"}));
    EXPECT_EQ(splitLogLines("2024-03-05 14:07:09 first\r\n2024-03-05 14:07:09 second", true),
              (Lines{"first", "second"}));
    EXPECT_EQ(splitLogLines("2024-03-05 14:07:09 a\n", false), (Lines{"2024-03-05 14:07:09 a", ""}));
    EXPECT_EQ(splitLogLines("2024-03-05 14:07:09\nshort\n2024-0x-05 14:07:09 b", true),
              (Lines{"", "short", "2024-0x-05 14:07:09 b"}));

    EXPECT_EQ(logTextToHtml("", ""), "");
    EXPECT_EQ(logTextToHtml("a<b>&'\"", ""),
              "<span style=\"white-space: pre;\">a&lt;b&gt;&amp;&#039;&quot;</span>");
    EXPECT_EQ(logTextToHtml("2024-03-05 14:07:09 one\ntwo", "red"),
              "<span style=\"white-space: pre; color: red\"><span style=\"color: grey\">2024-03-05 14:07:09</span> "
              "one\n</span><span style=\"white-space: pre; color: red\">two</span>");
}
