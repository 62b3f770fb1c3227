#include "image/conversions/channel_mapping.h"

#include <cstring>

#include "image/detail/dispatch.h"

namespace omb {
namespace {

// The role's channel, or -1 when the slot does not name a channel below count.
int32_t present(const ChannelLayout& l, ChannelRole r)
{
    return l.has(r) ? static_cast<int32_t>(l.roles[r]) : -1;
}

// The layout's grey channel; without one, when a colour is missing, its first
// channel that holds none of the colour, alpha and near-infrared roles.
int32_t greyLike(const ChannelLayout& l)
{
    const int32_t grey = present(l, ChannelGrey);
    if (grey >= 0) return grey;
    if (l.has(ChannelRed) && l.has(ChannelGreen) && l.has(ChannelBlue)) return -1;
    for (uint64_t c = 0; c < l.count; ++c) {
        bool taken = false;
        for (ChannelRole r : {ChannelRed, ChannelGreen, ChannelBlue, ChannelAlpha, ChannelNearInfrared})
            taken = taken || present(l, r) == static_cast<int32_t>(c);
        if (!taken) return static_cast<int32_t>(c);
    }
    return -1;
}

} // namespace

void ChannelMapping::buildMap(const ChannelLayout& source, const ChannelLayout& target)
{
    const int32_t sR = present(source, ChannelRed), sG = present(source, ChannelGreen),
                  sB = present(source, ChannelBlue), sA = present(source, ChannelAlpha),
                  sN = present(source, ChannelNearInfrared), sY = greyLike(source);
    const int32_t tR = present(target, ChannelRed), tG = present(target, ChannelGreen),
                  tB = present(target, ChannelBlue), tA = present(target, ChannelAlpha),
                  tN = present(target, ChannelNearInfrared), tY = greyLike(target);
    auto sourceChannel = [&](int64_t slot) {
        return static_cast<uint64_t>(slot) < source.count ? static_cast<int32_t>(slot) : -1;
    };
    const int32_t colourSource = sourceChannel(target.sourceOverrides[ChannelGrey]);
    const int32_t alphaSource = sourceChannel(target.sourceOverrides[ChannelAlpha]);
    const bool sourceRGB = sR >= 0 && sG >= 0 && sB >= 0;

    std::vector<int32_t> spare;
    for (uint64_t c = 0; c < source.count; ++c) {
        const auto i = static_cast<int32_t>(c);
        bool taken = (i == sR && tR >= 0) || (i == sG && tG >= 0) || (i == sB && tB >= 0) || (i == sA && tA >= 0) ||
                     (i == sN && tN >= 0) || (i == sY && tY >= 0);
        taken = taken || ((i == sR || i == sG || i == sB) && sourceRGB && tY >= 0);
        taken = taken || (i == sY && ((tR >= 0 && sR < 0) || (tG >= 0 && sG < 0) || (tB >= 0 && sB < 0)));
        if (!taken) spare.push_back(i);
    }

    std::vector<int32_t> map(target.count, 0);
    size_t nextSpare = 0;
    auto colour = [&](int32_t same) { return colourSource >= 0 ? colourSource : same >= 0 ? same : sY >= 0 ? sY : -1; };
    for (uint64_t j = 0; j < target.count; ++j) {
        const auto t = static_cast<int32_t>(j);
        int32_t code;
        if (t == tR)
            code = colour(sR);
        else if (t == tG)
            code = colour(sG);
        else if (t == tB)
            code = colour(sB);
        else if (t == tA)
            code = alphaSource >= 0 ? alphaSource : sA >= 0 ? sA : MapFull;
        else if (t == tN)
            code = sN >= 0 ? sN : MapZero;
        else if (t == tY)
            code = colourSource >= 0 ? colourSource : sourceRGB ? MapLuminance : sY >= 0 ? sY : MapZero;
        else
            code = nextSpare < spare.size() ? spare[nextSpare++] : MapZero;
        map[j] = code;
    }

    map_ = std::move(map);
    source_ = source;
    target_ = target;
    identity_ = isIdentity();
    reversedWithAlpha_ = source_.count == 3 && target_.count == 4 && map_ == std::vector<int32_t>{2, 1, 0, MapFull};
}

bool ChannelMapping::isIdentity() const
{
    if (static_cast<int32_t>(target_.count) != static_cast<int32_t>(source_.count)) return false;
    for (size_t j = 0; j < map_.size(); ++j)
        if (map_[j] != static_cast<int32_t>(j)) return false;
    return true;
}

void ChannelMapping::convert(const void* src, DataType srcType, void* dst, DataType dstType, uint64_t pixels,
                             bool rescale) const
{
    if (srcType == dstType && identity_) {
        std::memcpy(dst, src, pixels * source_.count * DataTypeInfo(srcType).bytes);
        return;
    }
    dispatchPixelType(dstType, [&](auto tag) {
        using T = typename decltype(tag)::type;
        convertTo<T>(src, srcType, static_cast<T*>(dst), pixels, rescale);
    });
}

} // namespace omb
