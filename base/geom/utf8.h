#pragma once
// UTF-8 text routines: conversion to and from wide strings, case mapping of
// paths through an exchangeable codec, repair of invalid UTF-8, character
// counting and the digit-run comparisons of the natural text order.
//
// Wide strings are std::wstring; on Linux a wchar_t holds one Unicode code
// point, so no surrogate pairs appear in them.

#include <cstdint>
#include <string>

namespace omb {

class DownloadManager;

namespace utf8 {

// The process-wide case-mapping codec. The application installs one at
// start-up so that the whole program follows its user-interface library's
// case rules; without one the C library's per-character rules apply.
class Codec {
public:
    virtual ~Codec() = default;
    virtual void toLower(std::string& out, const std::string& in) const = 0;
    virtual void toUpper(std::string& out, const std::string& in) const = 0;
};

// Stores the codec (not owned; null removes it) and returns the previous one.
Codec* installCodec(Codec* codec);
Codec* installedCodec();

// Lower / upper case through the installed codec, else per character with
// towlower / towupper of the current C locale.
std::string toLowerPath(const std::string& text);
std::string toUpperPath(const std::string& text);

// Conversions that never fail: the text ends at its first NUL; invalid UTF-8
// sequences and code points that cannot be encoded become U+FFFD.
std::wstring utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::wstring& text);

// A copy in which every byte that is not part of a well-formed sequence (only
// the lead byte's range is checked) is '?'.
std::string sanitizeUtf8(const std::string& text);
// Number of characters; stray continuation bytes count as one each.
uint64_t utf8Length(const std::string& text);

// The URL reader installed by installUrlReader(); null when none.
DownloadManager* installedUrlReader();

// Compare the runs of ASCII digits that begin at a and b (NUL-terminated):
// by value, the longer run being larger (runs not starting with '0'), or
// digit by digit as fractions (runs starting with '0'). -1, 0 or 1.
int compareDigitRunsByValue(const char* a, const char* b);
int compareDigitRunsAsFraction(const char* a, const char* b);

inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// Codes 1 to 32: control characters and the blank.
inline bool isBlankOrControl(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

} // namespace utf8
} // namespace omb
