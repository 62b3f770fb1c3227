#include "base/values/variant_text.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

#include "base/numeric_locale.h"
#include "base/values/elements.h"

namespace omb {

namespace {

template <class T>
std::string integerText(T value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof(buf), value);
    return std::string(buf, r.ptr);
}

// atoi under the "C" locale: leading white space, a sign, decimal digits.
// The value is taken modulo 2^64 by strtol's saturation and then wrapped to
// the target by the caller, as the C library's atoi wraps to int.
long atoiC(const std::string& text)
{
    return strtol_l(text.c_str(), nullptr, 10, cNumericLocale());
}

// Formatted stream extraction in the classic locale, one stream reused for
// every element of a conversion.
class IntegerReader {
public:
    IntegerReader() { stream_.imbue(std::locale::classic()); }
    template <class T>
    T read(const std::string& text)
    {
        stream_.clear();
        stream_.str(text);
        T value = 0;
        stream_ >> value;
        return value;
    }

private:
    std::istringstream stream_;
};

float strtofC(const std::string& text)
{
    return strtof_l(text.c_str(), nullptr, cNumericLocale());
}

double strtodC(const std::string& text)
{
    return strtod_l(text.c_str(), nullptr, cNumericLocale());
}

bool boolFromText(const std::string& text)
{
    return text == "yes" || text == "true" || text == "1";
}

template <class T>
void fill(Variant& result, const std::vector<std::string>& texts, T (*parse)(const std::string&))
{
    T* out = static_cast<T*>(result.data());
    for (size_t i = 0; i < texts.size(); ++i) out[i] = parse(texts[i]);
}

template <class T>
void fillFromStream(Variant& result, const std::vector<std::string>& texts)
{
    IntegerReader reader;
    T* out = static_cast<T*>(result.data());
    for (size_t i = 0; i < texts.size(); ++i) out[i] = reader.read<T>(texts[i]);
}

template <class T>
void fillFromAtoi(Variant& result, const std::vector<std::string>& texts)
{
    T* out = static_cast<T*>(result.data());
    for (size_t i = 0; i < texts.size(); ++i) out[i] = static_cast<T>(atoiC(texts[i]));
}

template <class T>
std::string elementText(const void* p)
{
    T v;
    std::memcpy(static_cast<void*>(&v), p, sizeof(T));
    if constexpr (std::is_same_v<T, half>) return detail::formatHalf(v);
    else if constexpr (std::is_same_v<T, float>) return detail::formatFloat(v);
    else if constexpr (std::is_same_v<T, double>) return detail::formatDouble(v);
    else return integerText(v);
}

template <class T>
void appendTexts(std::vector<std::string>& out, const Variant& source)
{
    const auto* p = static_cast<const unsigned char*>(source.data());
    for (uint64_t i = 0; i < source.count(); ++i) out.push_back(elementText<T>(p + i * sizeof(T)));
}

} // namespace

namespace detail {

std::string formatFloat(float value)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof(buf), value);
    return std::string(buf, r.ptr);
}

std::string formatDouble(double value)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof(buf), value);
    return std::string(buf, r.ptr);
}

std::string formatHalf(half value)
{
    // A half reads back as float rounded to the nearest half, so the shortest
    // text is the fewest significant digits (at most 5) that land on it again.
    const float f = value;
    if (value.isFinite()) {
        char buf[32];
        for (int digits = 1; digits <= 5; ++digits) {
            const auto r = std::to_chars(buf, buf + sizeof(buf), f, std::chars_format::general, digits);
            *r.ptr = 0;
            const float back = strtof_l(buf, nullptr, cNumericLocale());
            if (half(back).bits() == value.bits()) return formatFloat(back);
        }
    }
    return formatFloat(f);
}

std::vector<std::string> variantElementTexts(const Variant& source)
{
    std::vector<std::string> out;
    out.reserve(source.count());
    const int32_t code = source.typeCode();
    if (Variant::isCustom(code)) {
        out.assign(source.count(), std::string());
        return out;
    }
    switch (code >= Variant::BoolArray && code <= Variant::DoubleArray ? code - 16 : code) {
    case Variant::Bool: {
        const auto* p = static_cast<const unsigned char*>(source.data());
        for (uint64_t i = 0; i < source.count(); ++i) out.emplace_back(p[i] != 0 ? "true" : "false");
        break;
    }
    case Variant::Char: case Variant::SChar: appendTexts<int8_t>(out, source); break;
    case Variant::UChar: appendTexts<uint8_t>(out, source); break;
    case Variant::Short: appendTexts<int16_t>(out, source); break;
    case Variant::UShort: appendTexts<uint16_t>(out, source); break;
    case Variant::Int: case Variant::Long: appendTexts<int32_t>(out, source); break;
    case Variant::UInt: case Variant::ULong: appendTexts<uint32_t>(out, source); break;
    case Variant::Int64: appendTexts<int64_t>(out, source); break;
    case Variant::UInt64: appendTexts<uint64_t>(out, source); break;
    case Variant::Half: appendTexts<half>(out, source); break;
    case Variant::Float: appendTexts<float>(out, source); break;
    case Variant::Double: appendTexts<double>(out, source); break;
    default: break;
    }
    return out;
}

Variant variantFromTexts(const std::vector<std::string>& texts, int32_t type)
{
    Variant result;
    if (type == Variant::String) return result;
    result.reset(type, texts.size());
    if (!result.isValid() || texts.empty()) return result;
    switch (type >= Variant::BoolArray ? type - 16 : type) {
    case Variant::Bool: fill<bool>(result, texts, boolFromText); break;
    case Variant::Char: case Variant::SChar: fillFromAtoi<int8_t>(result, texts); break;
    case Variant::UChar: fillFromAtoi<uint8_t>(result, texts); break;
    case Variant::Short: fillFromAtoi<int16_t>(result, texts); break;
    case Variant::UShort: fillFromAtoi<uint16_t>(result, texts); break;
    case Variant::Int: fillFromAtoi<int32_t>(result, texts); break;
    case Variant::UInt: case Variant::ULong: fillFromStream<uint32_t>(result, texts); break;
    case Variant::Long: fillFromStream<int32_t>(result, texts); break;
    case Variant::Int64: fillFromStream<int64_t>(result, texts); break;
    case Variant::UInt64: fillFromStream<uint64_t>(result, texts); break;
    case Variant::Half: fill<half>(result, texts, [](const std::string& t) { return half(strtofC(t)); }); break;
    case Variant::Float: fill<float>(result, texts, strtofC); break;
    case Variant::Double: fill<double>(result, texts, strtodC); break;
    default: break;
    }
    return result;
}

} // namespace detail

template <class T>
T parseElement(const std::string& text)
{
    if constexpr (std::is_same_v<T, bool>) return boolFromText(text);
    else if constexpr (std::is_same_v<T, int>) return static_cast<int>(atoiC(text));
    else if constexpr (std::is_same_v<T, half>) return half(strtofC(text));
    else if constexpr (std::is_same_v<T, float>) return strtofC(text);
    else if constexpr (std::is_same_v<T, double>) return strtodC(text);
    else return IntegerReader().read<T>(text);
}

template bool parseElement<bool>(const std::string&);
template int parseElement<int>(const std::string&);
template unsigned int parseElement<unsigned int>(const std::string&);
template long parseElement<long>(const std::string&);
template unsigned long parseElement<unsigned long>(const std::string&);
template long long parseElement<long long>(const std::string&);
template unsigned long long parseElement<unsigned long long>(const std::string&);
template half parseElement<half>(const std::string&);
template float parseElement<float>(const std::string&);
template double parseElement<double>(const std::string&);

} // namespace omb
