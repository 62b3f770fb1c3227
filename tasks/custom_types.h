#pragma once
// Values that travel inside a Variant as registered custom types: the
// enumerations of task parameters with their display names, and the small
// value classes (vectors, matrices, a box, a viewpoint, compression settings).
// Codes are handed out by Variant::typeCodeOf<T>() on first use; an
// enumeration additionally enters a process-wide table on that first use, so
// that enumToInt, enumFromInt and the display texts find it by its code.

#include <cstdint>
#include <string>

#include "base/geom/bbox.h"
#include "base/geom/matrix.h"
#include "base/geom/vector.h"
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

// A viewpoint of the 3D view.
struct GLViewpoint {
    int32_t cx = 100;
    int32_t cy = 100;
    vector3<double> O{0, 0, 0};
    matrix3x3<double> R = matrix3x3<double>::identity();
    double scale = 1.0;
    double angle = 30.0;

    friend bool operator==(const GLViewpoint&, const GLViewpoint&) = default;
};

// Compression settings of raster output written as TIFF or JPEG.
struct ImageCompression {
    bool tiff_big = false;
    bool tiff_tiled = false;
    bool tiff_planar = false;
    bool tiff_overviews = false;
    int32_t tiff_compression = 5; // TIFF Compression tag number (5 LZW)
    int32_t jpeg_quality = 90;

    friend bool operator==(const ImageCompression&, const ImageCompression&) = default;
};

template <>
struct VariantCustomType<vector2<double>> : VariantCustomTypeBase<vector2<double>> {};
template <>
struct VariantCustomType<vector3<double>> : VariantCustomTypeBase<vector3<double>> {};
template <>
struct VariantCustomType<vector4<double>> : VariantCustomTypeBase<vector4<double>> {};
template <>
struct VariantCustomType<matrix3x3<double>> : VariantCustomTypeBase<matrix3x3<double>> {};
template <>
struct VariantCustomType<matrix4x4<double>> : VariantCustomTypeBase<matrix4x4<double>> {};
// Default: the empty box.
template <>
struct VariantCustomType<bbox2<double>> : VariantCustomTypeBase<bbox2<double>> {};
template <>
struct VariantCustomType<GLViewpoint> : VariantCustomTypeBase<GLViewpoint> {};
template <>
struct VariantCustomType<ImageCompression> : VariantCustomTypeBase<ImageCompression> {};

} // namespace omb
