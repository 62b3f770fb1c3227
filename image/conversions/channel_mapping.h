#pragma once
// Where each channel of a target pixel comes from when pixels convert from one
// channel layout (and data type) to another, and the conversion of pixel runs
// through it. Built once per pair of layouts, then only read: any number of
// threads may convert runs through one mapping at once.
//
// Map rules, per target channel (first match): red, green and blue take the
// target's colour-source override, else the source's same colour, else the
// source's grey; alpha takes the target's alpha-source override, else the
// source's alpha, else the full value (opaque); near infrared takes the
// source's, else zero; grey takes the override, else the luminance of a source
// with red, green and blue, else the source's grey; any other channel takes
// the next source channel that no role consumed, else zero. A layout without
// grey that lacks a colour treats its first channel without a role as grey.

#include <cstdint>
#include <vector>

#include "base/values/data_type.h"
#include "image/io/channel_layout.h"
#include "image/pixel_types.h"

namespace omb {

class ChannelMapping {
public:
    // Map codes below 0.
    static constexpr int32_t MapZero = -1;
    static constexpr int32_t MapFull = -2;      // the target type's full value
    static constexpr int32_t MapLuminance = -3; // (0.587 G + 0.299 R) + 0.114 B

    // Two empty layouts and an empty map.
    ChannelMapping() = default;
    ChannelMapping(const ChannelLayout& source, const ChannelLayout& target) { buildMap(source, target); }

    void buildMap(const ChannelLayout& source, const ChannelLayout& target);
    // Equal channel counts and every entry naming its own channel (also for
    // two counts of 0): rows of one data type can then be copied unchanged.
    bool isIdentity() const;

    const ChannelLayout& source() const { return source_; }
    const ChannelLayout& target() const { return target_; }
    const std::vector<int32_t>& map() const { return map_; }

    // Converts a run of pixels (interleaved samples; the runs must not
    // overlap). Equal types with an identity map copy the bytes; otherwise the
    // pair's converter runs. Codes outside 1 to 11 throw "Unsupported data
    // type: " (the target's code first).
    void convert(const void* src, DataType srcType, void* dst, DataType dstType, uint64_t pixels, bool rescale) const;
    // The same with the target type fixed.
    template <class T>
    void convertTo(const void* src, DataType srcType, T* dst, uint64_t pixels, bool rescale) const;
    // The converter of one pair of types.
    template <class S, class T>
    void convertPixels(const S* src, T* dst, uint64_t pixels, bool rescale) const;

private:
    ChannelLayout source_;
    ChannelLayout target_;
    std::vector<int32_t> map_;
    bool identity_ = true;
    bool reversedWithAlpha_ = false; // 3 -> 4 channels with the map (2, 1, 0, -2)
};

#define OMB_EXTERN_CONVERT_PIXELS_FROM(S, T)                                                                           \
    extern template void ChannelMapping::convertPixels<S, T>(const S*, T*, uint64_t, bool) const;
#define OMB_EXTERN_CONVERT_PIXELS_TO(T)                                                                                \
    extern template void ChannelMapping::convertTo<T>(const void*, DataType, T*, uint64_t, bool) const;               \
    OMB_EXTERN_CONVERT_PIXELS_FROM(int8_t, T)                                                                          \
    OMB_EXTERN_CONVERT_PIXELS_FROM(uint8_t, T)                                                                         \
    OMB_EXTERN_CONVERT_PIXELS_FROM(int16_t, T)                                                                         \
    OMB_EXTERN_CONVERT_PIXELS_FROM(uint16_t, T)                                                                        \
    OMB_EXTERN_CONVERT_PIXELS_FROM(int32_t, T)                                                                         \
    OMB_EXTERN_CONVERT_PIXELS_FROM(uint32_t, T)                                                                        \
    OMB_EXTERN_CONVERT_PIXELS_FROM(float, T)                                                                           \
    OMB_EXTERN_CONVERT_PIXELS_FROM(double, T)                                                                          \
    OMB_EXTERN_CONVERT_PIXELS_FROM(half, T)                                                                            \
    OMB_EXTERN_CONVERT_PIXELS_FROM(int64_t, T)                                                                         \
    OMB_EXTERN_CONVERT_PIXELS_FROM(uint64_t, T)
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_CONVERT_PIXELS_TO)
#undef OMB_EXTERN_CONVERT_PIXELS_TO
#undef OMB_EXTERN_CONVERT_PIXELS_FROM

} // namespace omb
