#include "base/text.h"
#include "base/values/elements.h"
#include "base/values/variant.h"
#include "base/values/variant_text.h"

namespace omb {

namespace {

// Code N and its array twin N + 16 hold the same elements.
int32_t elementCode(int32_t type)
{
    return type >= Variant::BoolArray && type <= Variant::DoubleArray ? type - 16 : type;
}

// Elements as stored: Bool elements are bytes 0 or 1 and read as unsigned
// bytes; a Bool destination is written through the non-zero test.
template <class S, class D>
Variant convertElements(const Variant& source, int32_t type)
{
    const uint64_t n = source.count();
    Variant result;
    result.reset(type, n);
    if (n == 0) return result;
    const S* in = static_cast<const S*>(source.data());
    D* out = static_cast<D*>(result.data());
    for (uint64_t i = 0; i < n; ++i) out[i] = elementCast<D>(in[i]);
    return result;
}

template <class D>
Variant convertVariantTo(const Variant& source, int32_t type)
{
    switch (elementCode(source.typeCode())) {
    case Variant::Bool:
    case Variant::UChar: return convertElements<uint8_t, D>(source, type);
    case Variant::Char:
    case Variant::SChar: return convertElements<int8_t, D>(source, type);
    case Variant::Short: return convertElements<int16_t, D>(source, type);
    case Variant::UShort: return convertElements<uint16_t, D>(source, type);
    case Variant::Int:
    case Variant::Long: return convertElements<int32_t, D>(source, type);
    case Variant::UInt:
    case Variant::ULong: return convertElements<uint32_t, D>(source, type);
    case Variant::Int64: return convertElements<int64_t, D>(source, type);
    case Variant::UInt64: return convertElements<uint64_t, D>(source, type);
    case Variant::Half: return convertElements<half, D>(source, type);
    case Variant::Float: return convertElements<float, D>(source, type);
    case Variant::Double: return convertElements<double, D>(source, type);
    default: return Variant(); // String, StringArray, custom values
    }
}

Variant convertNumeric(const Variant& source, int32_t type)
{
    switch (elementCode(type)) {
    case Variant::Bool: return convertVariantTo<bool>(source, type);
    case Variant::Char:
    case Variant::SChar: return convertVariantTo<int8_t>(source, type);
    case Variant::UChar: return convertVariantTo<uint8_t>(source, type);
    case Variant::Short: return convertVariantTo<int16_t>(source, type);
    case Variant::UShort: return convertVariantTo<uint16_t>(source, type);
    case Variant::Int:
    case Variant::Long: return convertVariantTo<int32_t>(source, type);
    case Variant::UInt:
    case Variant::ULong: return convertVariantTo<uint32_t>(source, type);
    case Variant::Int64: return convertVariantTo<int64_t>(source, type);
    case Variant::UInt64: return convertVariantTo<uint64_t>(source, type);
    case Variant::Half: return convertVariantTo<half>(source, type);
    case Variant::Float: return convertVariantTo<float>(source, type);
    case Variant::Double: return convertVariantTo<double>(source, type);
    default: return Variant();
    }
}

} // namespace

Variant Variant::convert(const Variant& source, int32_t type)
{
    if (source.type_ == Empty || type == Empty) return Variant();
    if (type == source.type_) return source;
    if (source.type_ != String && source.type_ != StringArray) {
        if (type == String) return Variant(joinStrings(detail::variantElementTexts(source), ";"));
        if (type == StringArray) return Variant(detail::variantElementTexts(source));
        if (type >= Bool && type <= DoubleArray) return convertNumeric(source, type);
        return Variant();
    }
    const std::vector<std::string> texts =
        source.type_ == String ? splitString(source.toString(), ";", true) : source.toStringArray();
    if (type == StringArray) return Variant(texts);
    if (type == String) return Variant(joinStrings(texts, ";"));
    return detail::variantFromTexts(texts, type);
}

bool Variant::convertTo(int32_t type)
{
    if (type == type_) return true;
    *this = convert(*this, type);
    return type_ != Empty;
}

} // namespace omb
