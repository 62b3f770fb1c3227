#include "base/log_capture.h"

#include <atomic>
#include <ctime>

#include "base/number_format.h"
#include "base/text.h"

namespace omb {
namespace {

std::atomic<CrashLogAppend> gCrashLogAppend{nullptr};

using Traits = std::char_traits<char>;

} // namespace

void setCrashLogAppend(CrashLogAppend append) { gCrashLogAppend.store(append); }
CrashLogAppend crashLogAppendHook() { return gCrashLogAppend.load(); }

// ------------------------------------------------------------ output_stream

void OutputInterceptor::output_stream::setPassThrough(std::streambuf* buffer)
{
    std::lock_guard<std::mutex> guard(lock_);
    passThrough_ = buffer;
}

void OutputInterceptor::output_stream::setTimestampEcho(bool on)
{
    std::lock_guard<std::mutex> guard(lock_);
    timestampEcho_ = on;
}

OutputInterceptor::output_stream::int_type OutputInterceptor::output_stream::overflow(int_type ch)
{
    if (Traits::eq_int_type(ch, Traits::eof())) return Traits::eof();
    std::lock_guard<std::mutex> guard(lock_);
    if (passThrough_ && !timestampEcho_) passThrough_->sputc(Traits::to_char_type(ch));
    pending_ += Traits::to_char_type(ch);
    return ch;
}

std::streamsize OutputInterceptor::output_stream::xsputn(const char* s, std::streamsize n)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (passThrough_ && !timestampEcho_) passThrough_->sputn(s, n);
    pending_.append(s, static_cast<size_t>(n));
    return n;
}

int OutputInterceptor::output_stream::sync()
{
    std::string text;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (CrashLogAppend append = crashLogAppendHook()) append(pending_);
        if (timestampEcho_) stampLines(pending_);
        if (passThrough_) {
            if (timestampEcho_) passThrough_->sputn(pending_.data(), static_cast<std::streamsize>(pending_.size()));
            passThrough_->pubsync();
        }
        if (!timestampEcho_) stampLines(pending_);
        text.swap(pending_);
    }
    if (!text.empty()) owner_->captured.emit(text);
    return 0;
}

void OutputInterceptor::output_stream::stampLines(std::string& text)
{
    if (text.empty()) return;
    std::vector<std::string> parts = splitLines(text);
    const std::string stamp = formatLocalTime(static_cast<int64_t>(std::time(nullptr)), "%Y-%m-%d %H:%M:%S");
    if (atLineStart_) {
        parts.front() = stamp + " " + parts.front();
        atLineStart_ = false;
    }
    if (parts.back().empty()) {
        parts.pop_back();
        if (!parts.empty()) parts.back() += '\n';
        atLineStart_ = true;
    }
    text = joinStrings(parts, "\n" + stamp + " ");
}

// ------------------------------------------------------------ interceptor

OutputInterceptor::~OutputInterceptor()
{
    restore();
    captured.disconnectAll();
}

void OutputInterceptor::intercept(std::ostream& stream, bool echo, bool timestampEcho)
{
    if (saved_) restore();
    auto buffer = std::make_unique<output_stream>(this);
    buffer->setTimestampEcho(timestampEcho);
    saved_ = stream.rdbuf(buffer.get());
    stream_ = &stream;
    buffer_ = std::move(buffer);
    if (echo) buffer_->setPassThrough(saved_);
}

void OutputInterceptor::restore()
{
    if (!saved_) return;
    stream_->rdbuf(saved_);
    buffer_.reset();
    saved_ = nullptr;
}

void OutputInterceptor::setEcho(bool on)
{
    if (saved_) buffer_->setPassThrough(on ? saved_ : nullptr);
}

void OutputInterceptor::setTimestampEcho(bool on)
{
    if (saved_) buffer_->setTimestampEcho(on);
}

void OutputInterceptor::publish(const std::string& text)
{
    if (!text.empty()) captured.emit(text);
}

// ------------------------------------------------------------ log text

bool startsWithTimestamp(const std::string& line)
{
    static const char kShape[] = "yyyy-MM-dd hh:mm:ss";
    if (line.size() < 19) return false;
    for (size_t i = 0; i < 19; ++i) {
        const char p = kShape[i];
        if (p == '-' || p == ' ' || p == ':') {
            if (line[i] != p) return false;
        } else if (line[i] < '0' || line[i] > '9') {
            return false;
        }
    }
    return true;
}

std::vector<std::string> splitLogLines(const std::string& text, bool stripTimestamps)
{
    if (text.empty()) return {};
    std::vector<std::string> lines = splitString(replacedAll(text, "\r", ""), "\n", true);
    if (stripTimestamps)
        for (auto& line : lines)
            if (startsWithTimestamp(line)) line.erase(0, std::min<size_t>(20, line.size()));
    return lines;
}

std::string logTextToHtml(const std::string& text, const std::string& color)
{
    const std::vector<std::string> lines = splitLogLines(text, false);
    const std::string opening = color.empty() ? "<span style=\"white-space: pre;\">"
                                              : "<span style=\"white-space: pre; color: " + color + "\">";
    std::string html;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        replaceAll(line, "&", "&amp;");
        replaceAll(line, ">", "&gt;");
        replaceAll(line, "<", "&lt;");
        replaceAll(line, "'", "&#039;");
        replaceAll(line, "\"", "&quot;");
        if (startsWithTimestamp(line))
            line = "<span style=\"color: grey\">" + line.substr(0, 19) + "</span>" + line.substr(19);
        html += opening + line;
        if (i + 1 < lines.size()) html += '\n';
        html += "</span>";
    }
    return html;
}

} // namespace omb
