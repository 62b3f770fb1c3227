#include "image/io/detail/pixel_converter.h"

#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>
#include <type_traits>

namespace omb::detail {

namespace {

bool present(const ChannelLayout& l, int role) { return static_cast<uint64_t>(l.roles[role]) < l.count; }

int64_t greyChannelOf(const ChannelLayout& l) {
    if (present(l, ChannelGrey)) return l.roles[ChannelGrey];
    if (present(l, ChannelRed) && present(l, ChannelGreen) && present(l, ChannelBlue)) return -1;
    return l.firstFreeChannel();
}

template <class T>
constexpr bool isFloat = std::is_floating_point_v<T> || std::is_same_v<T, half>;

template <class T>
constexpr int valueBits() {
    return static_cast<int>(sizeof(T) * 8) - (std::is_signed_v<T> ? 1 : 0);
}

template <class T>
double fullScale() {
    if constexpr (isFloat<T>) return 1.0;
    else return static_cast<double>(std::numeric_limits<T>::max());
}

template <class D, class S>
D convertSample(S v, bool rescale) {
    if constexpr (isFloat<S> && isFloat<D>) {
        return static_cast<D>(static_cast<float>(v));
    } else if constexpr (isFloat<S>) {
        double x = static_cast<double>(static_cast<float>(v));
        if constexpr (!std::is_same_v<S, half>) x = static_cast<double>(v);
        if (rescale) x = x * fullScale<D>() + 0.5;
        if (std::isnan(x)) return D(0);
        const double hi = static_cast<double>(std::numeric_limits<D>::max());
        const double lo = std::is_signed_v<D> ? (rescale ? -hi : static_cast<double>(std::numeric_limits<D>::min()))
                                              : 0.0;
        if (x <= lo) return static_cast<D>(lo);
        if (x >= hi) return std::numeric_limits<D>::max();
        return static_cast<D>(x);
    } else if constexpr (isFloat<D>) {
        const double x = static_cast<double>(v);
        return static_cast<D>(static_cast<float>(rescale ? x / fullScale<S>() : x));
    } else {
        // Integer to integer.
        using Wide = std::conditional_t<std::is_signed_v<S>, __int128, unsigned __int128>;
        __int128 x = static_cast<__int128>(static_cast<Wide>(v));
        if (rescale) {
            const int shift = valueBits<D>() - valueBits<S>();
            if (std::is_unsigned_v<D> && x < 0) return D(0);
            if (shift > 0) {
                x = x * (static_cast<__int128>(1) << shift);
            } else if (shift < 0) {
                x = (x + (static_cast<__int128>(1) << (-shift - 1))) >> (-shift);
            }
        }
        const __int128 hi = static_cast<__int128>(std::numeric_limits<D>::max());
        const __int128 lo = static_cast<__int128>(std::numeric_limits<D>::min());
        if (x > hi) return std::numeric_limits<D>::max();
        if (x < lo) return std::numeric_limits<D>::min();
        return static_cast<D>(x);
    }
}

template <class S>
double lumaOf(const S* p, int64_t r, int64_t g, int64_t b) {
    const double y = 0.299 * static_cast<double>(static_cast<float>(p[r])) +
                     0.587 * static_cast<double>(static_cast<float>(p[g])) +
                     0.114 * static_cast<double>(static_cast<float>(p[b]));
    if constexpr (!isFloat<S>) return std::trunc(y);
    return y;
}

template <class S, class D>
void convertTyped(const PixelConverter& pc, uint64_t sourceChannels, int64_t r, int64_t g, int64_t b,
                  const S* src, D* dst, size_t count, bool rescale) {
    const auto& map = pc.mapping();
    const size_t dc = map.size();
    const D opaque = isFloat<D> ? D(1.0f) : convertSample<D, double>(fullScale<D>(), false);
    for (size_t i = 0; i < count; ++i) {
        const S* p = src + i * sourceChannels;
        D* q = dst + i * dc;
        for (size_t c = 0; c < dc; ++c) {
            switch (map[c].kind) {
            case PixelConverter::Copy: q[c] = convertSample<D, S>(p[map[c].channel], rescale); break;
            case PixelConverter::Opaque: q[c] = opaque; break;
            case PixelConverter::Luma: {
                const double y = lumaOf(p, r, g, b);
                if constexpr (isFloat<S>) {
                    q[c] = convertSample<D, double>(y, rescale);
                } else {
                    // The luma is a value of the source's type, converted like a sample.
                    const double lo = static_cast<double>(std::numeric_limits<S>::min());
                    const double hi = static_cast<double>(std::numeric_limits<S>::max());
                    q[c] = convertSample<D, S>(static_cast<S>(std::clamp(y, lo, hi)), rescale);
                }
                break;
            }
            case PixelConverter::Zero: q[c] = D(0); break;
            }
        }
    }
}

template <class F>
void dispatchType(DataType t, F&& f) {
    switch (t) {
    case DataType8i: f(int8_t{}); break;
    case DataType8u: f(uint8_t{}); break;
    case DataType16i: f(int16_t{}); break;
    case DataType16u: f(uint16_t{}); break;
    case DataType16f: f(half{}); break;
    case DataType32i: f(int32_t{}); break;
    case DataType32u: f(uint32_t{}); break;
    case DataType32f: f(float{}); break;
    case DataType64i: f(int64_t{}); break;
    case DataType64u: f(uint64_t{}); break;
    case DataType64f: f(double{}); break;
    default: throw std::runtime_error("Unsupported data type: " + dataTypeToString(t));
    }
}

} // namespace

PixelConverter::PixelConverter(const ChannelLayout& S, const ChannelLayout& T) : sourceCount_(S.count) {
    map_.assign(T.count, Source{});
    std::set<int64_t> consumed;
    const int64_t sourceGrey = greyChannelOf(S);
    const bool sourceHasRGB = present(S, ChannelRed) && present(S, ChannelGreen) && present(S, ChannelBlue);
    auto below = [&](int64_t v) { return v >= 0 && static_cast<uint64_t>(v) < S.count; };
    auto setCopy = [&](int64_t dest, int64_t src) {
        if (below(src)) {
            map_[dest] = {Copy, src};
            consumed.insert(src);
        }
    };
    std::vector<bool> assigned(T.count, false);
    for (int role : {ChannelRed, ChannelGreen, ChannelBlue}) {
        if (!present(T, role)) continue;
        const int64_t d = T.roles[role];
        assigned[d] = true;
        if (below(T.sourceOverrides[ChannelGrey])) setCopy(d, T.sourceOverrides[ChannelGrey]);
        else if (present(S, role)) setCopy(d, S.roles[role]);
        else setCopy(d, sourceGrey);
    }
    if (present(T, ChannelAlpha)) {
        const int64_t d = T.roles[ChannelAlpha];
        assigned[d] = true;
        if (below(T.sourceOverrides[ChannelAlpha])) setCopy(d, T.sourceOverrides[ChannelAlpha]);
        else if (present(S, ChannelAlpha)) setCopy(d, S.roles[ChannelAlpha]);
        else map_[d] = {Opaque, -1};
    }
    if (present(T, ChannelNearInfrared)) {
        const int64_t d = T.roles[ChannelNearInfrared];
        assigned[d] = true;
        if (present(S, ChannelNearInfrared)) setCopy(d, S.roles[ChannelNearInfrared]);
    }
    if (present(T, ChannelGrey)) {
        const int64_t d = T.roles[ChannelGrey];
        assigned[d] = true;
        if (below(T.sourceOverrides[ChannelGrey])) setCopy(d, T.sourceOverrides[ChannelGrey]);
        else if (!sourceHasRGB) setCopy(d, sourceGrey);
        else {
            map_[d] = {Luma, -1};
            red_ = S.roles[ChannelRed];
            green_ = S.roles[ChannelGreen];
            blue_ = S.roles[ChannelBlue];
            consumed.insert({red_, green_, blue_});
        }
    }
    int64_t next = 0;
    for (uint64_t d = 0; d < T.count; ++d) {
        if (assigned[d]) continue;
        while (static_cast<uint64_t>(next) < S.count && consumed.count(next)) ++next;
        if (static_cast<uint64_t>(next) < S.count) map_[d] = {Copy, next++};
    }
}

bool PixelConverter::isIdentity() const {
    if (map_.size() != sourceCount_) return false;
    for (size_t i = 0; i < map_.size(); ++i)
        if (map_[i].kind != Copy || map_[i].channel != static_cast<int64_t>(i)) return false;
    return true;
}

void PixelConverter::convert(const void* source, DataType sourceType, void* destination, DataType destinationType,
                             size_t count, bool rescale) const {
    if (sourceType == destinationType && isIdentity()) {
        DataTypeInfo info(sourceType);
        if (info.bytes == 0) throw std::runtime_error("Unsupported data type: " + dataTypeToString(sourceType));
        std::memmove(destination, source, count * map_.size() * info.bytes);
        return;
    }
    dispatchType(sourceType, [&](auto s) {
        using S = decltype(s);
        dispatchType(destinationType, [&](auto d) {
            using D = decltype(d);
            convertTyped<S, D>(*this, sourceCount_, red_, green_, blue_, static_cast<const S*>(source),
                               static_cast<D*>(destination), count, rescale);
        });
    });
}

} // namespace omb::detail
