#pragma once
// Variant: the tagged value of the program. A type code with a number of
// elements of that type: scalars, arrays, a text, a list of texts, or one value
// of a registered custom type. Up to 8 bytes of elements are held inside the
// value; longer ones and every text live on the heap. Copies are deep.

#include <Imath/half.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "base/values/data_type.h"

namespace omb {

// Registration of a custom type: specialise VariantCustomType<T>, normally by
// deriving from VariantCustomTypeBase<T>, and override defaultValue() or
// equal() where T needs another default or equality. A static
// onRegistered(int32_t code), when present, is called once with the code that
// the type receives on its first use:
//   template <> struct VariantCustomType<BlendingMode> : VariantCustomTypeBase<BlendingMode> {};
template <class T>
struct VariantCustomType {
    static constexpr bool registered = false;
};

template <class T>
struct VariantCustomTypeBase {
    static constexpr bool registered = true;
    // What an empty holder clones and what Variant::value<T>() gives for a
    // Variant that does not hold a T.
    static T defaultValue() { return T{}; }
    static bool equal(const T& a, const T& b) { return a == b; }
};

template <class T>
concept VariantCustom = VariantCustomType<T>::registered;

// The fifteen native element types. On this platform long and unsigned long
// are 64 bits wide and map to Int64 and UInt64, as the fixed-width types do.
template <class T>
concept VariantElement =
    std::is_same_v<T, bool> || std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
    std::is_same_v<T, unsigned char> || std::is_same_v<T, short> || std::is_same_v<T, unsigned short> ||
    std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, long> ||
    std::is_same_v<T, unsigned long> || std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long> ||
    std::is_same_v<T, half> || std::is_same_v<T, float> || std::is_same_v<T, double>;

class Variant {
public:
    enum Type : int32_t {
        Empty = 0,
        Bool = 1,
        Char = 2,
        SChar = 3,
        UChar = 4,
        Short = 5,
        UShort = 6,
        Int = 7,
        UInt = 8,
        Long = 9,   // 32-bit, a code of its own beside Int
        ULong = 10, // 32-bit, a code of its own beside UInt
        Int64 = 11,
        UInt64 = 12,
        Half = 13,
        Float = 14,
        Double = 15,
        String = 16,
        BoolArray = 17,
        CharArray = 18,
        SCharArray = 19,
        UCharArray = 20,
        ShortArray = 21,
        UShortArray = 22,
        IntArray = 23,
        UIntArray = 24,
        LongArray = 25,
        ULongArray = 26,
        Int64Array = 27,
        UInt64Array = 28,
        HalfArray = 29,
        FloatArray = 30,
        DoubleArray = 31,
        StringArray = 32,
        FirstCustom = 65535, // every code from here up is a custom value
    };

    // The holder of a custom value: owns one heap copy of the value.
    class CustomData {
    public:
        virtual ~CustomData() = default;
        // A new holder with its own copy (the type's default when none is held).
        virtual std::unique_ptr<CustomData> clone() const = 0;
        // True when both the held value and *other exist and are equal, or both are absent.
        virtual bool equals(const void* other) const = 0;
        // The held value, through which it may be changed; null when none is held.
        virtual void* get() const = 0;
    };

    template <class T>
    class CustomDataTyped final : public CustomData {
    public:
        explicit CustomDataTyped(const T& value) : value_(std::make_unique<T>(value)) {}
        std::unique_ptr<CustomData> clone() const override
        {
            return std::make_unique<CustomDataTyped>(value_ ? *value_ : VariantCustomType<T>::defaultValue());
        }
        bool equals(const void* other) const override
        {
            if (value_ && other) return VariantCustomType<T>::equal(*value_, *static_cast<const T*>(other));
            return !value_ && !other;
        }
        void* get() const override { return value_.get(); }

    private:
        std::unique_ptr<T> value_;
    };

    // The next code handed to a custom type on its first use; starts at 65536.
    static std::atomic<int32_t> nextCustomTypeCode;

    // The code of a native type, a text (String), a vector of native elements
    // (its array code) or a vector of texts (StringArray).
    template <class T>
    static constexpr Type typeOf();

    // typeOf for native types; for a registered custom type the code given to
    // it on its first use in this run (65536, 65537, ... in order of first use).
    template <class T>
    static int32_t typeCodeOf();

    Variant() noexcept = default;
    ~Variant() { release(); }
    Variant(const Variant& other) { copyFrom(other); }
    Variant(Variant&& other) noexcept { takeFrom(other); }
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;

    // One element of a native type: its scalar code, count 1.
    template <VariantElement T>
    Variant(T value)
    {
        assign(typeOf<T>(), 1, &value);
    }
    // A text: String, count = length + 1 (the terminating zero is an element).
    Variant(const char* text);
    Variant(const std::string& text);
    // count elements: the array code of T (bool only through the asArray form).
    template <VariantElement T>
        requires(!std::is_same_v<T, bool>)
    Variant(const T* data, uint64_t count)
    {
        assign(arrayCode(typeOf<T>()), count, data);
    }
    // count elements under the array code when asArray, else the scalar code.
    template <VariantElement T>
    Variant(const T* data, uint64_t count, bool asArray)
    {
        assign(asArray ? arrayCode(typeOf<T>()) : typeOf<T>(), count, data);
    }
    template <VariantElement T>
        requires(!std::is_same_v<T, bool>)
    Variant(const std::vector<T>& values)
    {
        assign(arrayCode(typeOf<T>()), values.size(), values.data());
    }
    Variant(const std::vector<std::string>& texts);
    // Room for count elements of the code, contents not set (see reset).
    Variant(Type type, uint64_t count) { reset(type, count); }
    // One value of a registered custom type.
    template <VariantCustom T>
    Variant(const T& value);

    // Releases the value; the Variant is empty afterwards.
    void clear() noexcept { release(); }
    // Releases the value and prepares room for count elements of a code from
    // 1 to 31, to be filled through data(); any other code leaves it empty.
    // A String always gets a heap block, also of zero bytes.
    void reset(int32_t type, uint64_t count);

    // The first element; null when count is 0. For a custom value, the held value.
    void* data() noexcept;
    const void* data() const noexcept;
    uint64_t count() const noexcept { return count_; }
    // Byte size of the elements (for a custom value the size of the held type).
    uint64_t size() const noexcept { return size_; }
    bool isValid() const noexcept { return type_ != Empty; }
    Type typeCode() const noexcept { return static_cast<Type>(type_); }
    // The holder of a custom value, null otherwise.
    CustomData* customData() const noexcept { return isCustom(type_) ? heap_custom() : nullptr; }

    // Same code, count and size, and the same element bytes (floats compare by
    // their bits); custom values through their holder's equals().
    bool operator==(const Variant& other) const;

    // The value converted to another code; an impossible conversion gives an
    // empty Variant. Never throws except for exhausted memory.
    static Variant convert(const Variant& source, int32_t type);
    // Converts in place; true when the value is not empty afterwards.
    bool convertTo(int32_t type);

    // Typed reads: native scalars, vectors of native elements, texts, lists
    // of texts and registered custom types (the type's default when the value
    // holds something else).
    template <class T>
    T value() const;

    // The first element as T (T's scalar code in type); zero when empty.
    template <class T>
    T valueAs(int32_t type) const;
    // Every element as T (T's array code in type); empty when empty.
    template <class T>
    std::vector<T> vectorAs(int32_t type) const;

    bool toBool() const;
    char toChar() const;
    signed char toSChar() const;
    unsigned char toUChar() const;
    int16_t toShort() const;
    uint16_t toUShort() const;
    int32_t toInt() const;
    uint32_t toUInt() const;
    int32_t toLong() const;
    uint32_t toULong() const;
    int64_t toInt64() const;
    uint64_t toUInt64() const;
    size_t toSize() const;
    half toHalf() const;
    float toFloat() const;
    double toDouble() const;
    // The text of a String (up to its first zero byte), or the text form of
    // any other value: elements joined with ";".
    std::string toString() const;
    std::vector<char> toCharArray() const;
    std::vector<signed char> toSCharArray() const;
    std::vector<unsigned char> toUCharArray() const;
    std::vector<int16_t> toShortArray() const;
    std::vector<uint16_t> toUShortArray() const;
    std::vector<int32_t> toIntArray() const;
    std::vector<uint32_t> toUIntArray() const;
    std::vector<int32_t> toLongArray() const;
    std::vector<uint32_t> toULongArray() const;
    std::vector<int64_t> toInt64Array() const;
    std::vector<uint64_t> toUInt64Array() const;
    std::vector<half> toHalfArray() const;
    std::vector<float> toFloatArray() const;
    std::vector<double> toDoubleArray() const;
    // The texts of a StringArray, or the list form of any other value (a
    // String is split at ";").
    std::vector<std::string> toStringArray() const;

    // Element width in bytes of a code from 1 to 31 (0 for any other code).
    static uint32_t elementWidth(int32_t type) noexcept;
    static constexpr bool isCustom(int32_t type) noexcept { return type >= FirstCustom; }
    static constexpr Type arrayCode(Type scalar) noexcept { return static_cast<Type>(scalar + 16); }

private:
    void release() noexcept;
    void copyFrom(const Variant& other);
    void takeFrom(Variant& other) noexcept;
    // Sets code and count and copies count elements from data (width by code).
    void assign(int32_t type, uint64_t count, const void* data);
    // Makes this a StringArray of the texts, each followed by a zero byte.
    void packStrings(const std::vector<std::string>& texts);
    bool isInline() const noexcept { return size_ <= 8 && type_ != String && type_ != StringArray; }
    CustomData* heap_custom() const noexcept { return static_cast<CustomData*>(heap_); }
    template <class T>
    T readFirst() const;
    template <class T>
    std::vector<T> readAll() const;

    int32_t type_ = Empty;
    uint64_t count_ = 0;
    void* heap_ = nullptr;
    uint64_t size_ = 0;
    alignas(8) unsigned char inline_[8] = {};
};

// The Variant array code whose elements have the sample type of a DataType
// code (DataType16f gives HalfArray); Empty for DataTypeUndefined and any
// unknown value.
Variant::Type variantArrayType(DataType type);

// ---- implementation of the templates ----

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using Element = T;
};
} // namespace detail

template <class T>
constexpr Variant::Type Variant::typeOf()
{
    if constexpr (std::is_same_v<T, bool>) return Bool;
    else if constexpr (std::is_same_v<T, char>) return Char;
    else if constexpr (std::is_same_v<T, signed char>) return SChar;
    else if constexpr (std::is_same_v<T, unsigned char>) return UChar;
    else if constexpr (std::is_same_v<T, short>) return Short;
    else if constexpr (std::is_same_v<T, unsigned short>) return UShort;
    else if constexpr (std::is_same_v<T, int>) return Int;
    else if constexpr (std::is_same_v<T, unsigned int>) return UInt;
    else if constexpr (std::is_same_v<T, long> || std::is_same_v<T, long long>) {
        static_assert(sizeof(T) == 8);
        return Int64;
    } else if constexpr (std::is_same_v<T, unsigned long> || std::is_same_v<T, unsigned long long>) {
        static_assert(sizeof(T) == 8);
        return UInt64;
    } else if constexpr (std::is_same_v<T, half>) return Half;
    else if constexpr (std::is_same_v<T, float>) return Float;
    else if constexpr (std::is_same_v<T, double>) return Double;
    else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, const char*>) return String;
    else if constexpr (std::is_same_v<T, std::vector<std::string>>) return StringArray;
    else if constexpr (detail::IsVector<T>::value) {
        using E = typename detail::IsVector<T>::Element;
        static_assert(VariantElement<E> && !std::is_same_v<E, bool>, "no Variant code for this vector");
        return arrayCode(typeOf<E>());
    } else {
        static_assert(sizeof(T) == 0, "no Variant code for this type");
        return Empty;
    }
}

template <class T>
int32_t Variant::typeCodeOf()
{
    if constexpr (VariantCustom<T>) {
        // One cell per type, filled once (thread-safe static initialisation).
        // A type may watch its registration through a static onRegistered(code).
        static const int32_t code = [] {
            const int32_t assigned = nextCustomTypeCode.fetch_add(1);
            if constexpr (requires { VariantCustomType<T>::onRegistered(assigned); })
                VariantCustomType<T>::onRegistered(assigned);
            return assigned;
        }();
        return code;
    } else {
        return typeOf<T>();
    }
}

template <VariantCustom T>
Variant::Variant(const T& value)
{
    const int32_t code = typeCodeOf<T>();
    if (code < FirstCustom) throw std::runtime_error("Variant: incorrectly registered default type");
    heap_ = new CustomDataTyped<T>(value);
    type_ = code;
    count_ = 1;
    size_ = sizeof(T);
}

template <class T>
T Variant::readFirst() const
{
    if (count_ == 0) return T(0);
    if constexpr (std::is_same_v<T, bool>) {
        return *static_cast<const unsigned char*>(data()) != 0;
    } else {
        T v;
        std::memcpy(static_cast<void*>(&v), data(), sizeof(T));
        return v;
    }
}

template <class T>
std::vector<T> Variant::readAll() const
{
    std::vector<T> out(count_);
    if (count_ != 0) std::memcpy(static_cast<void*>(out.data()), data(), count_ * sizeof(T));
    return out;
}

template <class T>
T Variant::valueAs(int32_t type) const
{
    if (type_ == Empty) return T(0);
    if (type_ == type) return readFirst<T>();
    return convert(*this, type).template readFirst<T>();
}

template <class T>
std::vector<T> Variant::vectorAs(int32_t type) const
{
    if (type_ != Empty && type_ != type) return convert(*this, type).template vectorAs<T>(type);
    if (type_ == Empty || count_ == 0) return {};
    return readAll<T>();
}

template <class T>
T Variant::value() const
{
    if constexpr (VariantCustom<T>) {
        const int32_t code = typeCodeOf<T>();
        if (code < FirstCustom) throw std::runtime_error("Variant: incorrectly registered default type");
        if (heap_ && type_ != Empty && type_ == code) return *static_cast<const T*>(heap_custom()->get());
        return VariantCustomType<T>::defaultValue();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return toString();
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        return toStringArray();
    } else if constexpr (detail::IsVector<T>::value) {
        return vectorAs<typename detail::IsVector<T>::Element>(typeOf<T>());
    } else {
        return valueAs<T>(typeOf<T>());
    }
}

} // namespace omb
