#include "image/conversions/color_array.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <stdexcept>
#include <typeinfo>

#include "base/errors.h"
#include "base/values/variant.h"
#include "image/convert.h"
#include "image/conversions/sample_uint8.h"
#include "image/detail/dispatch.h"

namespace omb {

namespace {

// The role slot names a channel below count (compared unsigned, so -1 never does).
bool namesChannel(int64_t slot, uint64_t count) { return static_cast<uint64_t>(slot) < count; }

template <class T>
double sampleAsDouble(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return toDouble(v);
}

// v truncated toward zero into a 64-bit integer; values beyond its range
// saturate and NaN gives 0, so no conversion leaves the defined range.
int64_t truncToInt64(double v)
{
    if (!(v == v)) return 0;
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(v);
}

int32_t truncToInt32(double v)
{
    const int64_t t = truncToInt64(v);
    return static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

template <class T>
void storeDouble(uint8_t* p, double v)
{
    T out;
    if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> ||
                  std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t>) {
        out = static_cast<T>(truncToInt32(v)); // the low bits of the 32-bit value
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        out = static_cast<T>(truncToInt64(v));
    } else if constexpr (std::is_same_v<T, int64_t>) {
        out = truncToInt64(v);
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        constexpr double two63 = 9223372036854775808.0;
        out = v >= two63 ? static_cast<uint64_t>(truncToInt64(v - two63)) + (uint64_t(1) << 63)
                         : static_cast<uint64_t>(truncToInt64(v));
    } else if constexpr (std::is_same_v<T, double>) {
        out = v;
    } else {
        out = T(static_cast<float>(v));
    }
    std::memcpy(p, &out, sizeof(T));
}

} // namespace

ColorArray::ColorArray() = default;

uint64_t ColorArray::elementSize() const { return DataTypeInfo(dataType).bytes * channels; }

uint64_t ColorArray::size() const
{
    if (bytes.empty()) return 0;
    const uint64_t e = elementSize();
    return e == 0 ? 0 : bytes.size() / e;
}

void ColorArray::resize(uint64_t count) { bytes.resize(count * elementSize(), 0); }

void ColorArray::clampRoles()
{
    for (int64_t& r : roles)
        if (!namesChannel(r, channels)) r = -1;
}

void ColorArray::create(uint64_t count, const ChannelLayout& layout, DataType type)
{
    DataTypeInfo check(type);
    (void)check;
    dataType = type;
    channels = layout.count;
    std::copy(layout.roles, layout.roles + kChannelRoleCount, roles);
    clampRoles();
    resize(count);
}

void ColorArray::copyFormat(const ColorArray& other)
{
    dataType = other.dataType;
    channels = other.channels;
    std::copy(other.roles, other.roles + kChannelRoleCount, roles);
}

void ColorArray::swap(ColorArray& other) noexcept
{
    bytes.swap(other.bytes);
    std::swap(dataType, other.dataType);
    std::swap(channels, other.channels);
    std::swap(roles, other.roles);
}

ChannelLayout ColorArray::channelLayout() const
{
    ChannelLayout layout(channels);
    std::copy(roles, roles + kChannelRoleCount, layout.roles);
    return layout;
}

void ColorArray::setChannelLayout(const ChannelLayout& layout)
{
    if (layout.count != channels) throw std::runtime_error("Unexpected channel count");
    std::copy(layout.roles, layout.roles + kChannelRoleCount, roles);
    clampRoles();
}

void ColorArray::setElement(uint64_t i, const void* source)
{
    const uint64_t e = elementSize();
    if (e == 0) return;
    if (source == nullptr) throw std::runtime_error("Null color data");
    std::memcpy(bytes.data() + i * e, source, e);
}

double ColorArray::valueAsDouble(uint64_t i, uint64_t c) const
{
    return dispatchPixelType(dataType, [&](auto tag) {
        using T = typename decltype(tag)::type;
        return sampleAsDouble<T>(bytes.data() + (i * channels + c) * sizeof(T));
    });
}

void ColorArray::setValue(uint64_t i, uint64_t c, double v)
{
    dispatchPixelType(dataType, [&](auto tag) {
        using T = typename decltype(tag)::type;
        storeDouble<T>(bytes.data() + (i * channels + c) * sizeof(T), v);
    });
}

Variant ColorArray::elementValue(uint64_t i) const
{
    if (dataType < DataType8i || dataType > DataType64f) return Variant();
    const uint64_t e = elementSize();
    if (e == 0) return Variant();
    Variant v(variantArrayType(dataType), channels);
    std::memcpy(v.data(), bytes.data() + i * e, e);
    return v;
}

void ColorArray::setElementValue(uint64_t i, const Variant& v)
{
    const uint64_t e = elementSize();
    if (e == 0) return;
    Variant copy = v;
    if (!copy.convertTo(variantArrayType(dataType)) || !copy.isValid())
        throw std::runtime_error("Invalid color type");
    if (copy.count() != channels) throw std::runtime_error("Invalid channel count");
    if (copy.data() == nullptr) throw std::runtime_error("Null color data");
    std::memcpy(bytes.data() + i * e, copy.data(), e);
}

vector3<uint8_t> ColorArray::rgb8(uint64_t i) const
{
    vector3<uint8_t> out{0, 0, 0};
    if (!namesChannel(roles[0], channels) || !namesChannel(roles[1], channels) || !namesChannel(roles[2], channels))
        return out;
    dispatchPixelType(dataType, [&](auto tag) {
        using T = typename decltype(tag)::type;
        const T* p = data<T>(i);
        for (int k = 0; k < 3; ++k) out[k] = sampleToUInt8<T>(p[roles[k]]);
    });
    return out;
}

void ColorArray::setRgb8(uint64_t i, const vector3<uint8_t>& rgb)
{
    if (!namesChannel(roles[0], channels) || !namesChannel(roles[1], channels) || !namesChannel(roles[2], channels))
        return;
    dispatchPixelType(dataType, [&](auto tag) {
        using T = typename decltype(tag)::type;
        T* p = data<T>(i);
        for (int k = 0; k < 3; ++k) p[roles[k]] = sampleFromUInt8<T>(rgb[k]);
    });
}

std::vector<vector3<uint8_t>> ColorArray::toRgb8() const
{
    std::vector<vector3<uint8_t>> out;
    const any_image converted = image_convert(image(), ChannelLayout::fromPreset(ChannelLayout::PresetRGB), DataType8u);
    if (converted.empty()) return out;
    if (converted.dataType() != DataType8u) throw std::bad_cast();
    out.resize(converted.width());
    std::memcpy(out.data(), converted.bytes(), converted.width() * 3);
    return out;
}

void ColorArray::assignRgb8(const std::vector<vector3<uint8_t>>& rgb)
{
    dataType = DataType8u;
    channels = 3;
    const ChannelLayout rgbLayout = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    std::copy(rgbLayout.roles, rgbLayout.roles + kChannelRoleCount, roles);
    clampRoles();
    bytes.resize(rgb.size() * 3);
    if (!rgb.empty()) std::memcpy(bytes.data(), rgb.data(), rgb.size() * 3);
}

any_image ColorArray::image() const { return image(0, size()); }

any_image ColorArray::image(uint64_t first, uint64_t count) const
{
    if (bytes.empty()) return any_image();
    const uint64_t sampleSize = DataTypeInfo(dataType).bytes;
    const uint64_t rowLength = size() * channels;
    any_image view = any_image::wrap(dataType, count, 1, channels, rowLength,
                                     const_cast<uint8_t*>(bytes.data()) + first * channels * sampleSize);
    for (int r = 0; r < kChannelRoleCount; ++r)
        view.setRole(static_cast<ChannelRole>(r), namesChannel(roles[r], channels) ? roles[r] : -1);
    return view;
}

void ColorArray::assignFromImage(const any_image& img)
{
    if (img.sampleSize() * img.width() * img.height() * img.channels() == 0) {
        std::vector<uint8_t>().swap(bytes);
        return;
    }
    dataType = img.dataType();
    channels = img.channels();
    for (int r = 0; r < kChannelRoleCount; ++r) roles[r] = img.role(static_cast<ChannelRole>(r));
    clampRoles();
    const uint64_t n = img.width() * channels * img.sampleSize();
    bytes.resize(n);
    std::memcpy(bytes.data(), img.bytes(), n);
}

namespace {

// The elements [first, first + count) of other as an image in dst's format.
any_image convertedView(const ColorArray& dst, const ColorArray& other, uint64_t first, uint64_t count)
{
    any_image v = other.image(first, count);
    if (v.dataType() != dst.dataType || v.channels() != dst.channels)
        v = image_convert(v, dst.channelLayout(), dst.dataType);
    if (v.sampleSize() * v.width() * v.height() * v.channels() == 0) throw empty_image();
    return v;
}

} // namespace

void ColorArray::append(const ColorArray& other) { appendRange(other, 0, other.size()); }

void ColorArray::appendRange(const ColorArray& other, uint64_t first, uint64_t count)
{
    if (other.size() == 0) return;
    if (size() == 0) copyFormat(other);
    const any_image v = convertedView(*this, other, first, count);
    const uint64_t n = count * elementSize();
    const uint64_t old = bytes.size();
    bytes.resize(old + n);
    std::memcpy(bytes.data() + old, v.bytes(), n);
}

void ColorArray::appendMasked(const ColorArray& other, const std::vector<uint8_t>& mask)
{
    const uint64_t total = other.size();
    if (total == 0) return;
    if (size() == 0) copyFormat(other);
    const any_image v = convertedView(*this, other, 0, total);
    const uint64_t e = elementSize();
    uint64_t marked = 0;
    for (uint64_t j = 0; j < total; ++j) marked += mask[j] != 0;
    bytes.reserve(bytes.size() + marked * e);
    const uint8_t* src = v.bytes();
    for (uint64_t j = 0; j < total; ++j)
        if (mask[j] != 0) bytes.insert(bytes.end(), src + j * e, src + (j + 1) * e);
}

void ColorArray::appendRaw(const void* source, uint64_t count)
{
    const uint64_t e = elementSize();
    if (count == 0 || e == 0) return;
    if (source == nullptr) throw std::runtime_error("Null color data");
    const uint8_t* p = static_cast<const uint8_t*>(source);
    bytes.insert(bytes.end(), p, p + count * e);
}

void ColorArray::filter(const std::vector<uint8_t>& mask, bool keepMarked)
{
    const uint64_t n = size();
    const uint64_t e = elementSize();
    uint64_t kept = 0;
    for (uint64_t i = 0; i < n; ++i) {
        if ((mask[i] != 0) != keepMarked) continue;
        if (kept != i) std::memmove(bytes.data() + kept * e, bytes.data() + i * e, e);
        ++kept;
    }
    bytes.resize(kept * e);
}

bool ColorArray::operator==(const ColorArray& other) const
{
    return bytes == other.bytes && dataType == other.dataType && channels == other.channels &&
           std::equal(roles, roles + kChannelRoleCount, other.roles);
}

} // namespace omb
