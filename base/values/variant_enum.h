#pragma once
// Enumerations held in a Variant as registered custom types: their name
// tables for display, and a process-wide table, filled when an enumeration
// receives its type code, through which enumToInt and enumFromInt find an
// enumeration by its code.

#include <cstdint>
#include <string>

#include "base/values/variant.h"

namespace omb {

// One row of an enumeration's name table; a row with a null name ends it.
struct EnumName {
    int32_t value;
    const char* name;
};

// The name table of an enumeration, or null when it has none. Specialised
// beside each enumeration that has one.
template <class E>
const EnumName* enumNames()
{
    return nullptr;
}

// Text of a value from a name table: the name of the first row holding it,
// else the value's decimal digits (also without a table).
std::string enumText(const EnumName* names, int32_t value);

namespace detail {

struct EnumerationInfo {
    const EnumName* names = nullptr;
    bool convertible = true; // enumToInt and enumFromInt handle it
    Variant (*make)(int32_t value) = nullptr;
    int32_t (*read)(const Variant& value) = nullptr;
};

void registerEnumeration(int32_t code, const EnumerationInfo& info);
// Null for a code that no enumeration received.
const EnumerationInfo* findEnumeration(int32_t code);

} // namespace detail

// Registration of an enumeration held as a 32-bit value: default 0, equal
// when the integers are equal. Convertible = false keeps it out of
// enumToInt/enumFromInt (its values are not stored as integers anywhere).
//   template <> struct VariantCustomType<DataSource> : VariantEnumType<DataSource> {};
template <class E, bool Convertible = true>
struct VariantEnumType : VariantCustomTypeBase<E> {
    static_assert(sizeof(E) == sizeof(int32_t));
    static E defaultValue() { return static_cast<E>(0); }
    static bool equal(const E& a, const E& b) { return static_cast<int32_t>(a) == static_cast<int32_t>(b); }
    static void onRegistered(int32_t code)
    {
        detail::EnumerationInfo info;
        info.names = enumNames<E>();
        info.convertible = Convertible;
        info.make = [](int32_t value) { return Variant(static_cast<E>(value)); };
        info.read = [](const Variant& v) { return static_cast<int32_t>(v.value<E>()); };
        detail::registerEnumeration(code, info);
    }
};

// When v holds a registered convertible enumeration: its integer in out, true.
// Otherwise false and out untouched. Throws "Variant: incorrectly registered
// default type" for a code below the custom range that claims to be custom.
bool enumToInt(const Variant& v, int& out);
// A Variant of the enumeration with that code holding value (unchecked
// against its names); empty when the code is no convertible enumeration.
Variant enumFromInt(int value, int32_t code);

} // namespace omb
