#include "apps/shell/detail/output_interceptor.h"

#include <ctime>

#include "apps/shell/crash_reporter.h"

namespace omb::detail {

namespace {

std::vector<std::string> splitAtBreaks(const std::string& text)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r') {
            if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') && text[i + 1] != c) ++i;
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

std::string localStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (!localtime_r(&now, &tm)) return std::string();
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm) == 0) return std::string();
    return buf;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

} // namespace

OutputInterceptor::~OutputInterceptor() { restore(); }

void OutputInterceptor::intercept(std::ostream& stream, bool echo, bool timestampEcho)
{
    if (saved_) restore();
    buffer_ = std::make_unique<output_stream>(this);
    buffer_->setTimestampEcho(timestampEcho);
    saved_ = stream.rdbuf(buffer_.get());
    stream_ = &stream;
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

void OutputInterceptor::publish(const std::string& text) const
{
    if (text.empty()) return;
    for (const auto& listener : listeners_) listener(text);
}

void OutputInterceptor::output_stream::setPassThrough(std::streambuf* buffer)
{
    std::lock_guard<std::mutex> lock(lock_);
    passThrough_ = buffer;
}

void OutputInterceptor::output_stream::setTimestampEcho(bool on)
{
    std::lock_guard<std::mutex> lock(lock_);
    timestampEcho_ = on;
}

int OutputInterceptor::output_stream::overflow(int ch)
{
    if (ch == traits_type::eof()) return traits_type::eof();
    std::lock_guard<std::mutex> lock(lock_);
    if (passThrough_ && !timestampEcho_) passThrough_->sputc(static_cast<char>(ch));
    pending_ += static_cast<char>(ch);
    return ch;
}

std::streamsize OutputInterceptor::output_stream::xsputn(const char* s, std::streamsize n)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (passThrough_ && !timestampEcho_) passThrough_->sputn(s, n);
    pending_.append(s, static_cast<size_t>(n));
    return n;
}

int OutputInterceptor::output_stream::sync()
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(lock_);
        crashLogAppend(pending_);
        if (timestampEcho_) stampLines(pending_);
        if (passThrough_) {
            if (timestampEcho_) passThrough_->sputn(pending_.data(), static_cast<std::streamsize>(pending_.size()));
            passThrough_->pubsync();
        }
        if (!timestampEcho_) stampLines(pending_);
        text.swap(pending_);
    }
    if (!text.empty()) owner_->publish(text);
    return 0;
}

void OutputInterceptor::output_stream::stampLines(std::string& text)
{
    if (text.empty()) return;
    std::vector<std::string> parts = splitAtBreaks(text);
    std::string stamp = localStamp();
    if (atLineStart_) {
        parts.front() = stamp + " " + parts.front();
        atLineStart_ = false;
    }
    if (parts.back().empty()) {
        parts.pop_back();
        if (!parts.empty()) parts.back() += '\n';
        atLineStart_ = true;
    }
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) joined += "\n" + stamp + " ";
        joined += parts[i];
    }
    text.swap(joined);
}

bool startsWithTimestamp(const std::string& line)
{
    static const char pattern[] = "yyyy-MM-dd hh:mm:ss";
    if (line.size() < 19) return false;
    for (size_t i = 0; i < 19; ++i) {
        char p = pattern[i];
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
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::string copy;
    for (char c : text)
        if (c != '\r') copy += c;
    size_t start = 0;
    for (;;) {
        size_t end = copy.find('\n', start);
        lines.push_back(copy.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (stripTimestamps) {
        for (auto& line : lines)
            if (startsWithTimestamp(line)) line = line.size() > 20 ? line.substr(20) : std::string();
    }
    return lines;
}

std::string logTextToHtml(const std::string& text, const std::string& color)
{
    std::string out;
    std::vector<std::string> lines = splitLogLines(text, false);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        replaceAll(line, "&", "&amp;");
        replaceAll(line, ">", "&gt;");
        replaceAll(line, "<", "&lt;");
        replaceAll(line, "'", "&#039;");
        replaceAll(line, "\"", "&quot;");
        if (startsWithTimestamp(line))
            line = "<span style=\"color: grey\">" + line.substr(0, 19) + "</span>" + line.substr(19);
        out += color.empty() ? "<span style=\"white-space: pre;\">"
                             : "<span style=\"white-space: pre; color: " + color + "\">";
        out += line;
        if (i + 1 < lines.size()) out += "\n";
        out += "</span>";
    }
    return out;
}

} // namespace omb::detail
