#include "base/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <sstream>

namespace omb {
namespace {

std::ostringstream classicOut()
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

template <class T>
T parseNumber(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value = 0;
    in >> value;
    return value;
}

} // namespace

std::string numberToString(double x, char notation, int precision)
{
    auto out = classicOut();
    if (notation == 'f')
        out << std::fixed;
    else if (notation == 'e')
        out << std::scientific;
    out << std::setprecision(precision) << x;
    return out.str();
}

std::string formatSignificantDigits(double x, char notation, int digits, int maxDigits)
{
    if (notation != 'g') return numberToString(x, notation, digits);
    const double k = std::floor(std::log10(std::fabs(x))) + 1;
    // Zero, infinities and NaN take the general notation as well.
    if (!std::isfinite(k) || k > maxDigits || digits - k > maxDigits) return numberToString(x, 'g', digits);
    const int decimals = std::max(digits - static_cast<int>(k), 0);
    std::string text = numberToString(x, 'f', decimals);
    if (decimals > 0) {
        int significant = 0;
        bool started = false;
        for (const char c : text) {
            if (c < '0' || c > '9') continue;
            if (c != '0') started = true;
            if (started) ++significant;
        }
        if (significant > std::max(digits, 0)) {
            text.pop_back();
            if (!text.empty() && (text.back() < '0' || text.back() > '9')) text.pop_back();
        }
    }
    return text;
}

std::string stripTrailingZeros(const std::string& text)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return text;
    size_t end = text.size();
    while (end > dot + 1 && text[end - 1] == '0') --end;
    if (end == dot + 1) --end;
    return text.substr(0, end);
}

std::string zeroPadded(int64_t value, int width)
{
    auto out = classicOut();
    out << std::setfill('0') << std::setw(width) << value;
    return out.str();
}

std::string formatWithThousands(uint64_t value)
{
    std::ostringstream out;
    out.imbue(std::locale(std::locale::classic(), new LocalizedNumPunct));
    out << value;
    return out.str();
}

std::string formatMemorySize(uint64_t bytes)
{
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return numberToString(value, 'f', 2) + " " + kUnits[unit];
}

std::string formatPercent(double part, double total)
{
    if (total == 0) return "0";
    const double r = std::floor(part * 100.0 / total + 0.5);
    // Out-of-range and NaN results are clamped rather than converted blindly.
    int32_t percent = 0;
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        percent = std::numeric_limits<int32_t>::max();
    else if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        percent = std::numeric_limits<int32_t>::min();
    else if (!std::isnan(r))
        percent = static_cast<int32_t>(r);
    return std::to_string(percent);
}

double parseDouble(const std::string& text) { return parseNumber<double>(text); }
int32_t parseInt(const std::string& text) { return parseNumber<int32_t>(text); }
int64_t parseInt64(const std::string& text) { return parseNumber<int64_t>(text); }

std::string formatTime(const std::tm& time, const std::string& pattern)
{
    auto out = classicOut();
    out << std::put_time(&time, pattern.c_str());
    return out.str();
}

std::string formatLocalTime(int64_t seconds, const std::string& pattern)
{
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) return {};
    return formatTime(tm, pattern);
}

std::string formatUtcTime(int64_t seconds, const std::string& pattern)
{
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!::gmtime_r(&t, &tm)) return {};
    return formatTime(tm, pattern);
}

bool parseTime(const std::string& text, std::tm& time, const std::string& pattern)
{
    time = std::tm{};
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> std::get_time(&time, pattern.c_str());
    return !in.fail() && !in.bad();
}

bool parseUtcTime(const std::string& text, int64_t& seconds, const std::string& pattern)
{
    std::tm tm{};
    if (!parseTime(text, tm, pattern)) return false;
    seconds = static_cast<int64_t>(::timegm(&tm));
    return true;
}

bool parseLocalTime(const std::string& text, int64_t& seconds, const std::string& pattern)
{
    std::tm tm{};
    if (!parseTime(text, tm, pattern)) return false;
    tm.tm_isdst = -1; // let the library tell summer time from winter time
    seconds = static_cast<int64_t>(std::mktime(&tm));
    return true;
}

std::string makeUuid()
{
    // Groups of four digits from the C library's 15-bit random range.
    auto group = [](unsigned value) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04x", value & 0xFFFF);
        return std::string(buf);
    };
    auto r = [] { return static_cast<unsigned>(std::rand()) & 0x7FFF; };
    std::string out = group(r());
    out += group(r());
    for (unsigned value : {r(), (r() & 0x0FFFu) | 0x4000u, (r() % 0x3FFFu) + 0x8000u, r()}) {
        out += '-';
        out += group(value);
    }
    out += group(r());
    out += group(r());
    return out;
}

} // namespace omb
