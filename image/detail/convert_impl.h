#pragma once
// Template bodies of the pixel-run converters and the typed image conversion.
// Included only by the per-target sources in image/conversions/, each of which
// instantiates the conversions into one type from all eleven.

#include <omp.h>

#include <algorithm>

#include "base/failure.h"
#include "image/conversions/channel_mapping.h"
#include "image/conversions/sample_conversion.h"
#include "image/convert.h"
#include "image/detail/dispatch.h"
#include "image/detail/half_rows.h"
#include "image/detail/team.h"

namespace omb {
namespace detail {

template <class S, class T, bool Rescale>
void convertRun(const S* src, T* dst, uint64_t pixels, uint64_t cs, uint64_t ct, const int32_t* map, bool identity,
                bool reversedWithAlpha, const ChannelLayout& source)
{
    if (identity) {
        const uint64_t n = pixels * cs;
        if constexpr (std::is_same_v<S, float> && std::is_same_v<T, half>) {
            if (floatsToHalfRow(src, dst, n)) return;
        }
        for (uint64_t i = 0; i < n; ++i) dst[i] = convertSample<S, T, Rescale>(src[i]);
        return;
    }
    const T full = fullValue<T>();
    if (Rescale && reversedWithAlpha) {
        for (uint64_t p = 0; p < pixels; ++p, src += 3, dst += 4) {
            dst[0] = convertSample<S, T, Rescale>(src[2]);
            dst[1] = convertSample<S, T, Rescale>(src[1]);
            dst[2] = convertSample<S, T, Rescale>(src[0]);
            dst[3] = full;
        }
        return;
    }
    const int64_t r = source.roles[ChannelRed], g = source.roles[ChannelGreen], b = source.roles[ChannelBlue];
    for (uint64_t p = 0; p < pixels; ++p, src += cs, dst += ct) {
        for (uint64_t j = 0; j < ct; ++j) {
            const int32_t code = map[j];
            if (code >= 0)
                dst[j] = convertSample<S, T, Rescale>(src[code]);
            else if (code == ChannelMapping::MapFull)
                dst[j] = full;
            else if (code == ChannelMapping::MapLuminance)
                dst[j] = convertSample<S, T, Rescale>(luminance(src[r], src[g], src[b]));
            else
                dst[j] = T(0);
        }
    }
}

} // namespace detail

template <class S, class T>
void ChannelMapping::convertPixels(const S* src, T* dst, uint64_t pixels, bool rescale) const
{
    const bool identity = identity_ && source_.count == target_.count;
    if (rescale)
        detail::convertRun<S, T, true>(src, dst, pixels, source_.count, target_.count, map_.data(), identity,
                                       reversedWithAlpha_, source_);
    else
        detail::convertRun<S, T, false>(src, dst, pixels, source_.count, target_.count, map_.data(), identity,
                                        reversedWithAlpha_, source_);
}

template <class T>
void ChannelMapping::convertTo(const void* src, DataType srcType, T* dst, uint64_t pixels, bool rescale) const
{
    dispatchPixelType(srcType, [&](auto tag) {
        using S = typename decltype(tag)::type;
        convertPixels<S, T>(static_cast<const S*>(src), dst, pixels, rescale);
    });
}

template <class S, class T>
void image_convert_typed(const typed_image<S>& source, typed_image<T>& destination, bool rescale)
{
    if (destination.dataType() == source.dataType() && destination.channelLayout() == source.channelLayout()) {
        destination.assign(source.clone());
        return;
    }
    if (source.width() != destination.width()) throwAssertion(int64_t(27865788), 20);
    if (source.height() != destination.height()) throwAssertion(int64_t(27865789), 21);
    const ChannelMapping mapping(source.channelLayout(), destination.channelLayout());

    const int threads = detail::threadCount();
    const auto rows = static_cast<int64_t>(source.height());
    const uint64_t width = source.width();
    const int64_t chunk = std::max<int64_t>(1, (rows + threads - 1) / threads);
    const bool team = detail::useTeam(width * source.height() * source.channels(), source.height());
#pragma omp parallel for num_threads(threads) schedule(static, chunk) if (team)
    for (int64_t y = 0; y < rows; ++y)
        mapping.convertPixels<S, T>(source.row(static_cast<uint64_t>(y)), destination.row(static_cast<uint64_t>(y)),
                                    width, rescale);
}

template <class T>
typed_image<T> image_convert_to(const any_image& source, const ChannelLayout& layout, bool rescale)
{
    typed_image<T> destination(source.width(), source.height(), layout);
    dispatchPixelType(source.dataType(), [&](auto tag) {
        using S = typename decltype(tag)::type;
        image_convert_typed<S, T>(typed_image<S>(source), destination, rescale);
    });
    return destination;
}

template <class T>
void image_convert_into(const any_image& source, typed_image<T>& destination, bool rescale)
{
    dispatchPixelType(source.dataType(), [&](auto tag) {
        using S = typename decltype(tag)::type;
        image_convert_typed<S, T>(typed_image<S>(source), destination, rescale);
    });
}

} // namespace omb

#define OMB_INSTANTIATE_CONVERSION_PAIR(S, T)                                                                          \
    template void ChannelMapping::convertPixels<S, T>(const S*, T*, uint64_t, bool) const;                            \
    template void image_convert_typed<S, T>(const typed_image<S>&, typed_image<T>&, bool);

// All conversions into T: every source type, the per-target steps.
#define OMB_INSTANTIATE_CONVERSIONS_TO(T)                                                                              \
    namespace omb {                                                                                                    \
    OMB_INSTANTIATE_CONVERSION_PAIR(int8_t, T)                                                                         \
    OMB_INSTANTIATE_CONVERSION_PAIR(uint8_t, T)                                                                        \
    OMB_INSTANTIATE_CONVERSION_PAIR(int16_t, T)                                                                        \
    OMB_INSTANTIATE_CONVERSION_PAIR(uint16_t, T)                                                                       \
    OMB_INSTANTIATE_CONVERSION_PAIR(int32_t, T)                                                                        \
    OMB_INSTANTIATE_CONVERSION_PAIR(uint32_t, T)                                                                       \
    OMB_INSTANTIATE_CONVERSION_PAIR(float, T)                                                                          \
    OMB_INSTANTIATE_CONVERSION_PAIR(double, T)                                                                         \
    OMB_INSTANTIATE_CONVERSION_PAIR(half, T)                                                                           \
    OMB_INSTANTIATE_CONVERSION_PAIR(int64_t, T)                                                                        \
    OMB_INSTANTIATE_CONVERSION_PAIR(uint64_t, T)                                                                       \
    template void ChannelMapping::convertTo<T>(const void*, DataType, T*, uint64_t, bool) const;                      \
    template typed_image<T> image_convert_to<T>(const any_image&, const ChannelLayout&, bool);                        \
    template void image_convert_into<T>(const any_image&, typed_image<T>&, bool);                                     \
    }
