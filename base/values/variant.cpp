#include "base/values/variant.h"

#include <new>

namespace omb {

std::atomic<int32_t> Variant::nextCustomTypeCode{65536};

uint32_t Variant::elementWidth(int32_t type) noexcept
{
    switch (type) {
    case Bool: case Char: case SChar: case UChar: case String:
    case BoolArray: case CharArray: case SCharArray: case UCharArray:
        return 1;
    case Short: case UShort: case Half: case ShortArray: case UShortArray: case HalfArray:
        return 2;
    case Int64: case UInt64: case Double: case Int64Array: case UInt64Array: case DoubleArray:
        return 8;
    case Int: case UInt: case Long: case ULong: case Float:
    case IntArray: case UIntArray: case LongArray: case ULongArray: case FloatArray:
        return 4;
    default:
        return 0;
    }
}

void Variant::release() noexcept
{
    if (heap_) {
        if (isCustom(type_)) delete heap_custom();
        else ::operator delete(heap_);
    }
    type_ = Empty;
    count_ = 0;
    heap_ = nullptr;
    size_ = 0;
}

void Variant::copyFrom(const Variant& other)
{
    if (other.heap_) {
        // Allocate before touching any field, so a failure leaves this empty.
        void* block = nullptr;
        if (isCustom(other.type_)) {
            block = other.heap_custom()->clone().release();
        } else if (other.size_ != 0) {
            block = ::operator new(other.size_);
            std::memcpy(block, other.heap_, other.size_);
        }
        heap_ = block;
    }
    type_ = other.type_;
    count_ = other.count_;
    size_ = other.size_;
    std::memcpy(inline_, other.inline_, sizeof(inline_));
}

void Variant::takeFrom(Variant& other) noexcept
{
    type_ = other.type_;
    count_ = other.count_;
    heap_ = other.heap_;
    size_ = other.size_;
    std::memcpy(inline_, other.inline_, sizeof(inline_));
    other.type_ = Empty;
    other.count_ = 0;
    other.heap_ = nullptr;
    other.size_ = 0;
}

Variant& Variant::operator=(const Variant& other)
{
    if (this != &other) {
        release();
        copyFrom(other);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    if (this != &other) {
        release();
        takeFrom(other);
    }
    return *this;
}

Variant::Variant(const char* text)
{
    assign(String, std::strlen(text) + 1, text);
}

Variant::Variant(const std::string& text)
{
    // The text and its terminating zero, read from c_str().
    assign(String, text.size() + 1, text.c_str());
}

Variant::Variant(const std::vector<std::string>& texts)
{
    packStrings(texts);
}

void Variant::reset(int32_t type, uint64_t count)
{
    release();
    if (type < Bool || type > DoubleArray) return;
    uint64_t size = 0;
    if (__builtin_mul_overflow(count, uint64_t(elementWidth(type)), &size)) throw std::bad_alloc();
    if (size > 8 || type == String) heap_ = ::operator new(size);
    type_ = type;
    count_ = count;
    size_ = size;
}

void Variant::assign(int32_t type, uint64_t count, const void* data)
{
    reset(type, count);
    if (size_ != 0) std::memcpy(this->data(), data, size_);
}

void Variant::packStrings(const std::vector<std::string>& texts)
{
    release();
    uint64_t size = 0;
    for (const std::string& t : texts) size += t.size() + 1;
    unsigned char* block = static_cast<unsigned char*>(::operator new(size));
    unsigned char* p = block;
    for (const std::string& t : texts) {
        std::memcpy(p, t.data(), t.size());
        p += t.size();
        *p++ = 0;
    }
    heap_ = block;
    type_ = StringArray;
    count_ = texts.size();
    size_ = size;
}

void* Variant::data() noexcept
{
    return const_cast<void*>(static_cast<const Variant*>(this)->data());
}

const void* Variant::data() const noexcept
{
    if (count_ == 0) return nullptr;
    if (isCustom(type_)) return heap_ ? heap_custom()->get() : nullptr;
    return isInline() ? static_cast<const void*>(inline_) : heap_;
}

bool Variant::operator==(const Variant& other) const
{
    if (type_ != other.type_ || count_ != other.count_ || size_ != other.size_) return false;
    if (isCustom(type_)) {
        if (heap_ && other.heap_) return heap_custom()->equals(other.heap_custom()->get());
        return !heap_ && !other.heap_;
    }
    if (size_ == 0) return true;
    return std::memcmp(data(), other.data(), size_) == 0;
}

Variant::Type variantArrayType(DataType type)
{
    switch (type) {
    case DataType8i: return Variant::SCharArray;
    case DataType8u: return Variant::UCharArray;
    case DataType16i: return Variant::ShortArray;
    case DataType16u: return Variant::UShortArray;
    case DataType16f: return Variant::HalfArray;
    case DataType32i: return Variant::IntArray;
    case DataType32u: return Variant::UIntArray;
    case DataType32f: return Variant::FloatArray;
    case DataType64i: return Variant::Int64Array;
    case DataType64u: return Variant::UInt64Array;
    case DataType64f: return Variant::DoubleArray;
    default: return Variant::Empty;
    }
}

} // namespace omb
