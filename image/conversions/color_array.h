#pragma once
// ColorArray: one colour per element of a larger structure (mesh vertices,
// point-cloud points, tie points), with any channel count, channel roles and
// any of the eleven sample types. Elements lie back to back in one byte
// vector, so the whole array can be seen as a one-row image and converted by
// the image conversions in one go.
//
// Indices (element i, channel c) are not checked; callers keep them in range.

#include <cstdint>
#include <vector>

#include "base/geom/vector.h"
#include "base/values/data_type.h"
#include "image/any_image.h"
#include "image/io/channel_layout.h"

namespace omb {

class Variant;

class ColorArray {
public:
    // No elements, uint8, three channels, roles red 0, green 1, blue 2.
    ColorArray();

    // The four fields, in this order.
    std::vector<uint8_t> bytes;
    DataType dataType = DataType8u;
    uint64_t channels = 3;
    // Red, green, blue, alpha, near infrared, grey and a seventh slot: the
    // channel holding the role, or -1.
    int64_t roles[kChannelRoleCount] = {0, 1, 2, -1, -1, -1, -1};

    // Sample size times channel count. Throws "Incorrect data type (<code>)"
    // for a code above 11.
    uint64_t elementSize() const;
    // Byte count / element size; 0 without bytes.
    uint64_t size() const;
    bool empty() const { return bytes.empty(); }

    // count elements: new bytes zero, kept bytes unchanged.
    void resize(uint64_t count);
    // New format (layout's count and first seven roles, clamped), then resize;
    // bytes already held stay, reinterpreted.
    void create(uint64_t count, const ChannelLayout& layout, DataType type);
    // Data type, channel count and roles of other; bytes untouched.
    void copyFormat(const ColorArray& other);
    void swap(ColorArray& other) noexcept;

    // Count and roles; the overrides are -1.
    ChannelLayout channelLayout() const;
    // Throws std::runtime_error "Unexpected channel count" (unchanged) when
    // the layout's count differs from channels.
    void setChannelLayout(const ChannelLayout& layout);

    // The first sample of element i, seen as T (T is not compared with the type).
    template <class T>
    T* data(uint64_t i)
    {
        return reinterpret_cast<T*>(bytes.data() + i * elementSize());
    }
    template <class T>
    const T* data(uint64_t i) const
    {
        return reinterpret_cast<const T*>(bytes.data() + i * elementSize());
    }
    // Copies one element from source (in this array's format). Nothing for an
    // element size of 0; std::runtime_error "Null color data" for a null source.
    void setElement(uint64_t i, const void* source);

    // Sample c of element i as a double; code 0 throws "Unsupported data type: undefined".
    double valueAsDouble(uint64_t i, uint64_t c) const;
    // Stores v truncated toward zero (integer types, no clamping: the low bits
    // of the intermediate integer) or rounded (float types).
    void setValue(uint64_t i, uint64_t c, double v);

    // Element i as an array Variant of one value per channel; empty for an
    // element size of 0.
    Variant elementValue(uint64_t i) const;
    // Converts v to this array's element type and copies it into element i;
    // "Invalid color type", "Invalid channel count" or "Null color data".
    void setElementValue(uint64_t i, const Variant& v);

    // Red, green, blue of element i as bytes; (0, 0, 0) when one of the three
    // roles is missing.
    vector3<uint8_t> rgb8(uint64_t i) const;
    // Writes red, green, blue of element i; nothing when one role is missing.
    void setRgb8(uint64_t i, const vector3<uint8_t>& rgb);
    // Every element converted to 8-bit red, green, blue (rescaled by role).
    std::vector<vector3<uint8_t>> toRgb8() const;
    // Becomes uint8 RGB holding exactly the triples.
    void assignRgb8(const std::vector<vector3<uint8_t>>& rgb);

    // A one-row image viewing count elements from first, without owning the
    // bytes (valid until they are reallocated). An empty array gives the
    // default empty image.
    any_image image() const;
    any_image image(uint64_t first, uint64_t count) const;
    // Takes type, channels, roles and the first width x channels samples of a
    // one-row image. An image without samples empties the bytes and keeps
    // the format.
    void assignFromImage(const any_image& img);

    // Appending, converted to this array's format when data type or channel
    // count differ (an empty array first takes the other's format). Nothing
    // when other holds no element; empty_image when the view to append has
    // no samples.
    void append(const ColorArray& other);
    void appendRange(const ColorArray& other, uint64_t first, uint64_t count);
    // Elements j of other whose mask byte j is non-zero, in order.
    void appendMasked(const ColorArray& other, const std::vector<uint8_t>& mask);
    // count elements already in this array's format; "Null color data" for a
    // null source.
    void appendRaw(const void* source, uint64_t count);

    // Keeps, in order and in place, the elements whose mask byte is non-zero
    // (keepMarked) or zero (!keepMarked).
    void filter(const std::vector<uint8_t>& mask, bool keepMarked);

    // Format and bytes equal.
    bool operator==(const ColorArray& other) const;

private:
    void clampRoles();
};

} // namespace omb
