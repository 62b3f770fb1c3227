#pragma once
// Capture of standard output and standard error until the core library has
// its own log-capture stream: a stream buffer that collects what is written,
// hands it raw to the crash log, time-stamped to listeners, and optionally
// echoes it to the stream's previous buffer.

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace omb::detail {

class OutputInterceptor {
public:
    using Listener = std::function<void(const std::string&)>;

    OutputInterceptor() = default;
    ~OutputInterceptor();
    OutputInterceptor(const OutputInterceptor&) = delete;
    OutputInterceptor& operator=(const OutputInterceptor&) = delete;

    void intercept(std::ostream& stream, bool echo, bool timestampEcho);
    // Gives the stream its previous buffer back; unflushed text is dropped.
    void restore();
    void setEcho(bool on);
    void setTimestampEcho(bool on);
    // Listeners run on the flushing thread, in connection order.
    void connect(Listener listener) { listeners_.push_back(std::move(listener)); }
    void publish(const std::string& text) const;

    class output_stream;

private:
    std::vector<Listener> listeners_;
    std::streambuf* saved_ = nullptr;
    std::ostream* stream_ = nullptr;
    std::unique_ptr<output_stream> buffer_;
};

class OutputInterceptor::output_stream : public std::streambuf {
public:
    explicit output_stream(OutputInterceptor* owner) : owner_(owner) {}
    void setPassThrough(std::streambuf* buffer);
    void setTimestampEcho(bool on);

protected:
    int overflow(int ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void stampLines(std::string& text);

    std::mutex lock_;
    std::string pending_;
    std::streambuf* passThrough_ = nullptr;
    bool timestampEcho_ = false;
    bool atLineStart_ = true;
    OutputInterceptor* owner_;
};

// True when the line starts with "yyyy-MM-dd hh:mm:ss".
bool startsWithTimestamp(const std::string& line);
// Lines of log text (carriage returns dropped, empty pieces kept), optionally
// without their 20-character stamps.
std::vector<std::string> splitLogLines(const std::string& text, bool stripTimestamps);
// One HTML span per line, the stamp in grey; color may be empty.
std::string logTextToHtml(const std::string& text, const std::string& color);

} // namespace omb::detail
