#include "image/io/image_info.h"

#include <algorithm>
#include <cctype>

namespace omb {

bool ImageInfo::setChannelLayout(const ChannelLayout& layout) {
    channels = layout.count;
    for (int r = 0; r < kChannelRoleCount; ++r)
        roles[r] = static_cast<uint64_t>(layout.roles[r]) < channels ? layout.roles[r] : -1;
    return true;
}

ChannelLayout ImageInfo::channelLayout() const {
    ChannelLayout l(channels);
    for (int r = 0; r < kChannelRoleCount; ++r) l.roles[r] = static_cast<uint64_t>(roles[r]) < channels ? roles[r] : -1;
    return l;
}

ChannelLayout channelLayoutFromNames(const std::vector<std::string>& names) {
    ChannelLayout l(names.size());
    static const std::pair<const char*, ChannelRole> known[] = {
        {"red", ChannelRed},     {"green", ChannelGreen},       {"blue", ChannelBlue},
        {"alpha", ChannelAlpha}, {"nir", ChannelNearInfrared}, {"gray", ChannelGrey},
    };
    for (size_t i = 0; i < names.size(); ++i) {
        std::string lower = names[i];
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const auto& [name, role] : known)
            if (lower == name) l.roles[role] = static_cast<int64_t>(i);
    }
    return l;
}

void fillChannelNames(std::vector<std::string>& names, const ChannelLayout& layout) {
    names.assign(layout.count, std::string());
    static const std::pair<ChannelRole, const char*> known[] = {
        {ChannelRed, "Red"},     {ChannelGreen, "Green"},       {ChannelBlue, "Blue"},
        {ChannelAlpha, "Alpha"}, {ChannelNearInfrared, "NIR"}, {ChannelGrey, "Gray"},
    };
    for (const auto& [role, name] : known)
        if (layout.has(role)) names[static_cast<size_t>(layout.roles[role])] = name;
}

std::vector<std::string> channelNamesOf(const ChannelLayout& layout) {
    std::vector<std::string> names;
    fillChannelNames(names, layout);
    return names;
}

} // namespace omb
