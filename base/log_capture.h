#pragma once
// Capture of the standard streams: OutputInterceptor puts a capture buffer
// between a stream (std::cout, std::cerr) and its old buffer. At every flush
// the collected text goes raw to the crash log hook, and with each line that
// begins in it stamped with the local time ("%Y-%m-%d %H:%M:%S" and a space)
// to the listeners of `captured`; optionally it is echoed to the old buffer,
// as written or stamped at the flush.
//
// The crash reporter lives above base; it installs its log appender with
// setCrashLogAppend() rather than being linked from here.

#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "base/signal.h"

namespace omb {

// Receives every flushed chunk as written; null (the default) drops it.
using CrashLogAppend = void (*)(const std::string& text);
void setCrashLogAppend(CrashLogAppend append);
CrashLogAppend crashLogAppendHook();

class OutputInterceptor {
public:
    // The capture buffer: no put area, so every character reaches it under
    // its lock; no input and no positioning.
    class output_stream : public std::streambuf {
    public:
        explicit output_stream(OutputInterceptor* owner) : owner_(owner) {}
        void setPassThrough(std::streambuf* buffer);
        void setTimestampEcho(bool on);

    protected:
        int_type overflow(int_type ch) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

    private:
        // Stamps every line that begins in text; line ends become "\n".
        void stampLines(std::string& text);

        std::mutex lock_;
        std::string pending_;
        std::streambuf* passThrough_ = nullptr;
        bool timestampEcho_ = false;
        bool atLineStart_ = true;
        OutputInterceptor* owner_;
    };

    OutputInterceptor() = default;
    // Gives the stream its old buffer back.
    ~OutputInterceptor();
    OutputInterceptor(const OutputInterceptor&) = delete;
    OutputInterceptor& operator=(const OutputInterceptor&) = delete;

    // Attaches to the stream (detaching first when attached). echo: the old
    // buffer still receives the text; timestampEcho: it receives it stamped
    // at each flush instead of as written.
    void intercept(std::ostream& stream, bool echo, bool timestampEcho);
    // Reinstalls the old buffer; text not yet flushed is dropped.
    void restore();
    void setEcho(bool on);
    void setTimestampEcho(bool on);
    // Delivers a non-empty text to every listener.
    void publish(const std::string& text);

    // Stamped text of each flush, on the flushing thread. Listeners must not throw.
    Signal<const std::string&> captured;

private:
    std::unique_ptr<output_stream> buffer_;
    std::streambuf* saved_ = nullptr;
    std::ostream* stream_ = nullptr;
};

// The line begins with a stamp of the shape "yyyy-MM-dd hh:mm:ss".
bool startsWithTimestamp(const std::string& line);
// Lines of log text (carriage returns dropped); stamps and the character
// after them removed when stripTimestamps. Empty text, no lines.
std::vector<std::string> splitLogLines(const std::string& text, bool stripTimestamps);
// One HTML span per line (escaped, white space kept, optionally coloured)
// with the stamp in a grey span.
std::string logTextToHtml(const std::string& text, const std::string& color);

} // namespace omb
