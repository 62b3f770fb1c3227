#pragma once
// Numbers and times as text and back, always with the classic conventions
// (decimal point ".", no grouping) except where grouping is the point.

#include <cstdint>
#include <ctime>
#include <locale>
#include <string>

namespace omb {

// Numeric punctuation with "," as thousands separator in groups of three.
class LocalizedNumPunct : public std::numpunct<char> {
protected:
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

// x written with notation 'f' (fixed), 'e' (scientific) or any other
// character (general) and the precision: 1.5, 'f', 2 gives "1.50".
std::string numberToString(double x, char notation, int precision);
// For 'g': x with `digits` significant digits in fixed notation ("0.000123",
// "10.0" for 9.9996 to 3 digits), or in general notation when that would need
// more than maxDigits digits before or after the point. Other notations as
// numberToString(x, notation, digits).
std::string formatSignificantDigits(double x, char notation, int digits, int maxDigits);
// "1.500" -> "1.5", "2.000" -> "2"; texts without "." unchanged.
std::string stripTrailingZeros(const std::string& text);
// Decimal, left-padded with "0" to width (before a sign: -5 at 4 is "00-5").
std::string zeroPadded(int64_t value, int width);
// "1,234,567".
std::string formatWithThousands(uint64_t value);
// "1023 B", "1.50 KB", ... up to "TB" in steps of 1024.
std::string formatMemorySize(uint64_t bytes);
// Rounded percentage of part in total; "0" when total is 0.
std::string formatPercent(double part, double total);

// The number at the start of the text (after white space); 0 when none.
double parseDouble(const std::string& text);
int32_t parseInt(const std::string& text);
int64_t parseInt64(const std::string& text);

// Seconds since 1970 in local or UTC time with a strftime pattern; "" when
// the time cannot be converted.
std::string formatLocalTime(int64_t seconds, const std::string& pattern);
std::string formatUtcTime(int64_t seconds, const std::string& pattern);
std::string formatTime(const std::tm& time, const std::string& pattern);
// Reads the text with the pattern into time (zeroed first); false when it
// does not match.
bool parseTime(const std::string& text, std::tm& time, const std::string& pattern);
// As parseTime, converted to seconds since 1970; seconds is left unchanged
// on failure.
bool parseUtcTime(const std::string& text, int64_t& seconds, const std::string& pattern);
bool parseLocalTime(const std::string& text, int64_t& seconds, const std::string& pattern);

// A random identifier "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" (y one of 8-b).
std::string makeUuid();

} // namespace omb
