#include "base/geom/utf8.h"

#include <atomic>
#include <cwctype>

namespace omb::utf8 {
namespace {

std::atomic<Codec*> gCodec{nullptr};

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

template <class Map>
std::string mapCase(const std::string& text, Map map)
{
    std::wstring wide = utf8ToWide(text);
    for (auto& c : wide) c = static_cast<wchar_t>(map(static_cast<wint_t>(c)));
    return wideToUtf8(wide);
}

} // namespace

Codec* installCodec(Codec* codec) { return gCodec.exchange(codec); }
Codec* installedCodec() { return gCodec.load(); }

std::string toLowerPath(const std::string& text)
{
    if (Codec* codec = installedCodec()) {
        std::string out;
        codec->toLower(out, text);
        return out;
    }
    return mapCase(text, [](wint_t c) { return std::towlower(c); });
}

std::string toUpperPath(const std::string& text)
{
    if (Codec* codec = installedCodec()) {
        std::string out;
        codec->toUpper(out, text);
        return out;
    }
    return mapCase(text, [](wint_t c) { return std::towupper(c); });
}

std::wstring utf8ToWide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && s[i] != 0) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        // Lead byte: continuation count and the allowed range of the second
        // byte, which rules out overlong forms, surrogates and values above
        // U+10FFFF.
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        int got = 0;
        for (; got < need && j < n; ++got, ++j) {
            const unsigned char c = s[j];
            if (c < lo || c > hi) break;
            cp = (cp << 6) | (c & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        // A broken sequence becomes one replacement for its valid prefix.
        out += static_cast<wchar_t>(got == need ? cp : kReplacement);
        i = j;
    }
    return out;
}

std::string wideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        auto cp = static_cast<char32_t>(text[i]);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            const auto low = static_cast<char32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
        appendUtf8(out, cp);
    }
    return out;
}

std::string sanitizeUtf8(const std::string& text)
{
    std::string out = text;
    const size_t n = out.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(out[k]); };
    size_t i = 0;
    while (i < n) {
        const unsigned char b = byte(i);
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t need = 0;
        if (b >= 0xC2 && b <= 0xDF)
            need = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            need = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            need = 3;
        if (need == 0) {
            out[i++] = '?';
            continue;
        }
        size_t j = i + 1;
        while (j < n && j - i - 1 < need && (byte(j) & 0xC0) == 0x80) ++j;
        if (j - i - 1 < need)
            for (size_t k = i; k < j; ++k) out[k] = '?';
        i = j;
    }
    return out;
}

uint64_t utf8Length(const std::string& text)
{
    uint64_t count = 0;
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xE0) == 0xC0)
            i += 2;
        else if ((b & 0xF0) == 0xE0)
            i += 3;
        else if ((b & 0xF8) == 0xF0)
            i += 4;
        else
            i += 1;
        ++count;
    }
    return count;
}

int compareDigitRunsByValue(const char* a, const char* b)
{
    int bias = 0;
    for (;; ++a, ++b) {
        const bool da = isAsciiDigit(*a), db = isAsciiDigit(*b);
        if (!da && !db) return bias;
        if (!da) return -1;
        if (!db) return 1;
        if (bias == 0 && *a != *b) bias = *a < *b ? -1 : 1;
    }
}

int compareDigitRunsAsFraction(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const bool da = isAsciiDigit(*a), db = isAsciiDigit(*b);
        if (!da && !db) return 0;
        if (!da) return -1;
        if (!db) return 1;
        if (*a != *b) return *a < *b ? -1 : 1;
    }
}

} // namespace omb::utf8
