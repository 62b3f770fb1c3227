#include "image/io/image_info.h"

#include <utility>

#include "base/text.h"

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

namespace {

// Channel names as files write them; they are read back in any case.
const std::pair<ChannelRole, const char*> kChannelNames[] = {
    {ChannelRed, "Red"},     {ChannelGreen, "Green"},       {ChannelBlue, "Blue"},
    {ChannelAlpha, "Alpha"}, {ChannelNearInfrared, "NIR"}, {ChannelGrey, "Gray"},
};

} // namespace

ChannelLayout channelLayoutFromNames(const std::vector<std::string>& names) {
    ChannelLayout l(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string lower = toLower(names[i]);
        for (const auto& [role, name] : kChannelNames)
            if (lower == toLower(name)) l.roles[role] = static_cast<int64_t>(i);
    }
    return l;
}

void fillChannelNames(std::vector<std::string>& names, const ChannelLayout& layout) {
    names.assign(layout.count, std::string());
    for (const auto& [role, name] : kChannelNames)
        if (layout.has(role)) names[static_cast<size_t>(layout.roles[role])] = name;
}

std::vector<std::string> channelNamesOf(const ChannelLayout& layout) {
    std::vector<std::string> names;
    fillChannelNames(names, layout);
    return names;
}

} // namespace omb
