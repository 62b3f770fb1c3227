#include "base/values/data_type.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace omb {

namespace {

// Sizes and limits from the standard's numeric limits: for the floating types
// the smallest positive normal value and the largest finite one.
template <class T>
void fill(DataTypeInfo& info, const char* name, const char* shortName)
{
    info.bytes = sizeof(T);
    info.minValue = static_cast<double>(std::numeric_limits<T>::min());
    info.maxValue = static_cast<double>(std::numeric_limits<T>::max());
    info.isInteger = std::numeric_limits<T>::is_integer;
    info.name = name;
    info.shortName = shortName;
}

const char* const longNames[12] = {"undefined", "int8",  "uint8",  "int16", "uint16", "float16",
                                   "int32",     "uint32", "float32", "int64", "uint64", "float64"};

} // namespace

DataTypeInfo::DataTypeInfo(DataType code)
    : type(code), bytes(0), minValue(0), maxValue(0), isInteger(false), name("undefined"), shortName("undefined")
{
    switch (static_cast<uint32_t>(code)) {
    case DataTypeUndefined: return;
    case DataType8i: fill<int8_t>(*this, "int8", "8i"); return;
    case DataType8u: fill<uint8_t>(*this, "uint8", "8u"); return;
    case DataType16i: fill<int16_t>(*this, "int16", "16i"); return;
    case DataType16u: fill<uint16_t>(*this, "uint16", "16u"); return;
    case DataType16f:
        bytes = 2;
        // Not exactly 2^-24: the nearest double to this decimal, kept as it is.
        minValue = 5.96046448e-08;
        maxValue = 65504.0;
        name = "float16";
        shortName = "16f";
        return;
    case DataType32i: fill<int32_t>(*this, "int32", "32i"); return;
    case DataType32u: fill<uint32_t>(*this, "uint32", "32u"); return;
    case DataType32f: fill<float>(*this, "float32", "32f"); return;
    case DataType64i: fill<int64_t>(*this, "int64", "64i"); return;
    case DataType64u: fill<uint64_t>(*this, "uint64", "64u"); return;
    case DataType64f: fill<double>(*this, "float64", "64f"); return;
    default:
        throw std::runtime_error("Incorrect data type (" + std::to_string(static_cast<int32_t>(code)) + ")");
    }
}

std::string dataTypeName(DataType type)
{
    return DataTypeInfo(type).name;
}

std::string dataTypeToString(DataType type)
{
    const auto code = static_cast<uint32_t>(type);
    if (code < 1 || code > 11) return {};
    return longNames[code];
}

bool dataTypeFromName(const std::string& text, DataType& type)
{
    type = DataTypeUndefined;
    for (int32_t code = 1; code <= 11; ++code) {
        const char* name = longNames[code];
        if (text.size() == std::strlen(name) && std::memcmp(text.data(), name, text.size()) == 0) {
            type = static_cast<DataType>(code);
            return true;
        }
    }
    return false;
}

} // namespace omb
