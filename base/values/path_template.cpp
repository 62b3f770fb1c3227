#include "base/values/path_template.h"

#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>

#include "base/fs/path.h"
#include "base/text.h"

namespace omb {

namespace {

int32_t readDigits(const std::string& s, size_t& p)
{
    int64_t v = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        v = v * 10 + (s[p++] - '0');
        if (v > INT32_MAX) v = INT32_MAX;
    }
    return static_cast<int32_t>(v);
}

template <class T>
std::string formatValue(const FormatSpec& options, const T& value, bool number)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    if (options.width >= 0) {
        out.fill(options.fill);
        out.width(options.width);
        if (options.align == '<') out << std::left;
        else if (options.align == '>' || options.align == '=') out << std::right;
    }
    if (options.precision >= 0) out << std::fixed << std::setprecision(options.precision);
    if (options.sign == '+' || options.sign == ' ') out << std::showpos;
    if (number) {
        if (options.type == 'o') out << std::oct;
        else if (options.type == 'x' || options.type == 'X') out << std::hex;
    }
    out << value;
    return out.str();
}

template <class V>
void replaceAllForms(std::string& text, const std::string& name, const V& value)
{
    FormatSpec plain;
    replaceAll(text, "{" + name + "}", plain.format(value));
    const std::string opening = "{" + name + ":";
    size_t p = 0;
    for (;;) {
        const size_t at = text.find(opening, p);
        if (at == std::string::npos) return;
        const size_t optionsStart = at + opening.size();
        if (optionsStart >= text.size()) return;
        const size_t close = text.find('}', optionsStart);
        if (close == std::string::npos) return;
        FormatSpec options;
        options.parse(text.substr(optionsStart, close - optionsStart));
        const std::string formatted = options.format(value);
        text.replace(at, close + 1 - at, formatted);
        p = at + formatted.size();
    }
}

} // namespace

bool FormatSpec::parse(const std::string& s)
{
    size_t p = 0;
    const size_t k = s.find_first_of("<>=^");
    if (k != std::string::npos) {
        align = s[k];
        if (k > 0) fill = s[k - 1];
        p = k + 1;
    }
    if (p < s.size()) {
        if (s[p] == '+' || s[p] == '-' || s[p] == ' ') sign = s[p++];
        if (p < s.size() && s[p] == '#') alternate = true, ++p;
        if (p < s.size() && s[p] == '0') fill = '0', align = '=', ++p;
    }
    if (p < s.size()) {
        if (s[p] >= '0' && s[p] <= '9') width = readDigits(s, p);
        if (p < s.size() && s[p] == ',') thousands = true, ++p;
    }
    if (p < s.size() && s[p] == '.') {
        ++p;
        precision = readDigits(s, p);
    }
    if (p >= s.size()) return true;
    type = s[p];
    return p + 1 == s.size();
}

std::string FormatSpec::format(const std::string& value) const
{
    return formatValue(*this, value, false);
}

std::string FormatSpec::format(uint64_t value) const
{
    return formatValue(*this, value, true);
}

void replacePlaceholder(std::string& text, const std::string& name, const std::string& value)
{
    replaceAllForms(text, name, value);
}

void replacePlaceholder(std::string& text, const std::string& name, uint64_t value)
{
    replaceAllForms(text, name, value);
}

bool hasPlaceholder(const std::string& text, const std::string& name)
{
    if (text.find("{" + name + "}") != std::string::npos) return true;
    const size_t at = text.find("{" + name + ":");
    return at != std::string::npos && text.find('}', at + name.size() + 2) != std::string::npos;
}

std::pair<std::string, std::string> splitPhotoFileName(const std::string& path)
{
    const std::string name = fileName(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {name, std::string()};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

} // namespace omb
