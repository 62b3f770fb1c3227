#include "base/values/variant.h"

namespace omb {

bool Variant::toBool() const { return valueAs<bool>(Bool); }
char Variant::toChar() const { return valueAs<char>(Char); }
signed char Variant::toSChar() const { return valueAs<signed char>(SChar); }
unsigned char Variant::toUChar() const { return valueAs<unsigned char>(UChar); }
int16_t Variant::toShort() const { return valueAs<int16_t>(Short); }
uint16_t Variant::toUShort() const { return valueAs<uint16_t>(UShort); }
int32_t Variant::toInt() const { return valueAs<int32_t>(Int); }
uint32_t Variant::toUInt() const { return valueAs<uint32_t>(UInt); }
int32_t Variant::toLong() const { return valueAs<int32_t>(Long); }
uint32_t Variant::toULong() const { return valueAs<uint32_t>(ULong); }
int64_t Variant::toInt64() const { return valueAs<int64_t>(Int64); }
uint64_t Variant::toUInt64() const { return valueAs<uint64_t>(UInt64); }
size_t Variant::toSize() const { return valueAs<uint64_t>(UInt64); }
half Variant::toHalf() const { return valueAs<half>(Half); }
float Variant::toFloat() const { return valueAs<float>(Float); }
double Variant::toDouble() const { return valueAs<double>(Double); }

std::vector<char> Variant::toCharArray() const { return vectorAs<char>(CharArray); }
std::vector<signed char> Variant::toSCharArray() const { return vectorAs<signed char>(SCharArray); }
std::vector<unsigned char> Variant::toUCharArray() const { return vectorAs<unsigned char>(UCharArray); }
std::vector<int16_t> Variant::toShortArray() const { return vectorAs<int16_t>(ShortArray); }
std::vector<uint16_t> Variant::toUShortArray() const { return vectorAs<uint16_t>(UShortArray); }
std::vector<int32_t> Variant::toIntArray() const { return vectorAs<int32_t>(IntArray); }
std::vector<uint32_t> Variant::toUIntArray() const { return vectorAs<uint32_t>(UIntArray); }
std::vector<int32_t> Variant::toLongArray() const { return vectorAs<int32_t>(LongArray); }
std::vector<uint32_t> Variant::toULongArray() const { return vectorAs<uint32_t>(ULongArray); }
std::vector<int64_t> Variant::toInt64Array() const { return vectorAs<int64_t>(Int64Array); }
std::vector<uint64_t> Variant::toUInt64Array() const { return vectorAs<uint64_t>(UInt64Array); }
std::vector<half> Variant::toHalfArray() const { return vectorAs<half>(HalfArray); }
std::vector<float> Variant::toFloatArray() const { return vectorAs<float>(FloatArray); }
std::vector<double> Variant::toDoubleArray() const { return vectorAs<double>(DoubleArray); }

std::string Variant::toString() const
{
    if (type_ == Empty) return {};
    if (type_ != String) return convert(*this, String).toString();
    if (count_ == 0) return {};
    const char* p = static_cast<const char*>(data());
    return std::string(p, strnlen(p, count_));
}

std::vector<std::string> Variant::toStringArray() const
{
    if (type_ == Empty) return {};
    if (type_ != StringArray) return convert(*this, StringArray).toStringArray();
    std::vector<std::string> texts;
    texts.reserve(count_);
    const char* p = static_cast<const char*>(heap_);
    uint64_t offset = 0;
    for (uint64_t i = 0; i < count_ && offset < size_; ++i) {
        const size_t length = strnlen(p + offset, size_ - offset);
        texts.emplace_back(p + offset, length);
        offset += length + 1;
    }
    return texts;
}

} // namespace omb
