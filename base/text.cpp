#include "base/text.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "base/digest.h"
#include "base/geom/utf8.h"
#include "base/io/gzip.h"

namespace omb {

std::vector<std::string> splitString(const std::string& text, const std::string& separator, bool keepEmpty)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    for (;;) {
        const size_t p = separator.empty() ? std::string::npos : text.find(separator, pos);
        std::string part = text.substr(pos, p == std::string::npos ? std::string::npos : p - pos);
        if (keepEmpty || !part.empty()) parts.push_back(std::move(part));
        if (p == std::string::npos) break;
        pos = p + separator.size();
    }
    return parts;
}

std::vector<std::string> tokenize(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> tokens;
    size_t pos = text.find_first_not_of(delimiters);
    while (pos != std::string::npos) {
        const size_t end = text.find_first_of(delimiters, pos);
        tokens.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return tokens;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') && text[i + 1] != c) ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

std::string joinStrings(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::string trimString(const std::string& text)
{
    static const char* const kSpace = " \t\r\n";
    const size_t begin = text.find_first_not_of(kSpace);
    if (begin == std::string::npos) return {};
    const size_t end = text.find_last_not_of(kSpace);
    return text.substr(begin, end - begin + 1);
}

std::string toLower(const std::string& text)
{
    std::string out = text;
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string toUpper(const std::string& text)
{
    std::string out = text;
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.starts_with(prefix); }
bool endsWith(const std::string& text, const std::string& suffix) { return text.ends_with(suffix); }

std::string removeSuffix(const std::string& text, const std::string& suffix)
{
    return endsWith(text, suffix) ? text.substr(0, text.size() - suffix.size()) : text;
}

size_t replaceAll(std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty()) return 0;
    size_t count = 0;
    size_t pos = 0;
    while ((pos = text.find(search, pos)) != std::string::npos) {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
        ++count;
    }
    return count;
}

std::string replacedAll(const std::string& text, const std::string& search, const std::string& replacement)
{
    std::string out = text;
    replaceAll(out, search, replacement);
    return out;
}

std::string stringArg(const std::string& text, const std::string& value)
{
    std::string out = text;
    replaceAll(out, "%1", value);
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i - 1] == '%' && out[i] >= '2' && out[i] <= '9') --out[i];
    return out;
}

std::istream& getlineAnyEol(std::istream& stream, std::string& line)
{
    const std::istream::sentry sentry(stream, true);
    if (!sentry) {
        stream.setstate(std::ios::failbit);
        return stream;
    }
    line.clear();
    std::streambuf* sb = stream.rdbuf();
    using Traits = std::streambuf::traits_type;
    bool any = false;
    for (;;) {
        const auto c = sb->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            stream.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
            break;
        }
        any = true;
        const char ch = Traits::to_char_type(c);
        if (ch == '\n' || ch == '\r') {
            const auto next = sb->sgetc();
            const char other = ch == '\n' ? '\r' : '\n';
            if (Traits::eq_int_type(next, Traits::to_int_type(other))) sb->sbumpc();
            break;
        }
        line += ch;
    }
    return stream;
}

int naturalCompare(const char* a, const char* b)
{
    for (;;) {
        while (utf8::isBlankOrControl(*a)) ++a;
        while (utf8::isBlankOrControl(*b)) ++b;
        if (utf8::isAsciiDigit(*a) && utf8::isAsciiDigit(*b)) {
            const int r = (*a == '0' || *b == '0') ? utf8::compareDigitRunsAsFraction(a, b)
                                                   : utf8::compareDigitRunsByValue(a, b);
            if (r != 0) return r;
        }
        if (*a == 0 && *b == 0) return 0;
        const auto ca = static_cast<signed char>(*a), cb = static_cast<signed char>(*b);
        if (ca < cb) return -1;
        if (ca > cb) return 1;
        ++a;
        ++b;
    }
}

std::string percentEncode(const std::string& text, const std::string& keep, const std::string& force)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (keep.find(c) != std::string::npos) {
            out += c;
            continue;
        }
        const bool unreserved = (u < 0x80 && std::isalnum(u)) || c == '-' || c == '.' || c == '_' || c == '~';
        if (!unreserved || force.find(c) != std::string::npos) {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

namespace {
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
} // namespace

std::string base64Encode(const std::string& bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                           uint8_t(bytes[i + 2]);
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64Decode(const std::string& text)
{
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isspace(u)) continue;
        const int v = base64Value(u);
        if (v < 0) break;
        bits = (bits << 6) | uint32_t(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

std::string formatColorHex(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() != 3 && bytes.size() != 4) return {};
    std::string ordered;
    if (bytes.size() == 4) ordered += static_cast<char>(bytes[3]);
    ordered.append(bytes.begin(), bytes.begin() + 3);
    return "#" + toHex(ordered);
}

namespace {
// The colour number of "#rrggbb" / "#aarrggbb", or nothing for another form.
bool parseColorNumber(const std::string& text, uint32_t& value)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    value = static_cast<uint32_t>(std::strtoul(text.c_str() + 1, nullptr, 16));
    return true;
}
} // namespace

std::array<uint8_t, 3> parseColorRgb(const std::string& text)
{
    const auto rgba = parseColorRgba(text);
    return {rgba[0], rgba[1], rgba[2]};
}

std::array<uint8_t, 4> parseColorRgba(const std::string& text)
{
    uint32_t v = 0;
    if (!parseColorNumber(text, v)) return {0, 0, 0, 0};
    const uint8_t alpha = text.size() == 9 ? uint8_t(v >> 24) : uint8_t(255);
    return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), alpha};
}

uint32_t readUint24Le(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }
uint32_t readUint32Le(const uint8_t* p) { return readUint24Le(p) | (uint32_t(p[3]) << 24); }

uint8_t* writeUint24Le(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    return p;
}

uint8_t* writeUint32Le(uint8_t* p, uint32_t value)
{
    writeUint24Le(p, value);
    p[3] = uint8_t(value >> 24);
    return p;
}

std::string compressData(const std::string& bytes, bool gzip)
{
    GzipCompressor compressor;
    compressor.setGzipHeader(gzip);
    compressor.compress(bytes.data(), bytes.size());
    return compressor.takeResult();
}

std::string decompressData(const std::string& bytes, bool gzip)
{
    GzipDecompressor decompressor;
    decompressor.setGzipHeader(gzip);
    decompressor.uncompress(bytes.data(), bytes.size());
    return decompressor.takeResult();
}

} // namespace omb
