#include "image/io/channel_layout.h"

#include <initializer_list>
#include <utility>

namespace omb {

ChannelLayout ChannelLayout::fromPreset(int code)
{
    ChannelLayout l;
    auto set = [&l](uint64_t count, std::initializer_list<std::pair<ChannelRole, int64_t>> roles) {
        l.count = count;
        for (const auto& [role, index] : roles) l.roles[role] = index;
    };
    switch (code) {
    case PresetGrey: set(1, {{ChannelGrey, 0}}); break;
    case PresetGreyAlpha: set(2, {{ChannelGrey, 0}, {ChannelAlpha, 1}}); break;
    case PresetRGB: set(3, {{ChannelRed, 0}, {ChannelGreen, 1}, {ChannelBlue, 2}}); break;
    case PresetRGBA: set(4, {{ChannelRed, 0}, {ChannelGreen, 1}, {ChannelBlue, 2}, {ChannelAlpha, 3}}); break;
    case PresetRGBNir: set(4, {{ChannelRed, 0}, {ChannelGreen, 1}, {ChannelBlue, 2}, {ChannelNearInfrared, 3}}); break;
    case PresetBGR: set(3, {{ChannelBlue, 0}, {ChannelGreen, 1}, {ChannelRed, 2}}); break;
    case PresetBGRA: set(4, {{ChannelBlue, 0}, {ChannelGreen, 1}, {ChannelRed, 2}, {ChannelAlpha, 3}}); break;
    case PresetAlpha: set(1, {{ChannelAlpha, 0}}); break;
    default: break;
    }
    return l;
}

bool ChannelLayout::operator==(const ChannelLayout& other) const
{
    if (count != other.count) return false;
    for (int i = 0; i < kChannelRoleCount; ++i)
        if (roles[i] != other.roles[i] || sourceOverrides[i] != other.sourceOverrides[i]) return false;
    return true;
}

void ChannelLayout::addAlpha()
{
    if (has(ChannelAlpha)) return;
    roles[ChannelAlpha] = static_cast<int64_t>(count);
    ++count;
}

void ChannelLayout::removeAlpha()
{
    if (!has(ChannelAlpha)) return;
    const int64_t a = roles[ChannelAlpha];
    for (int i = 0; i < kChannelRoleCount; ++i) {
        if (i == ChannelAlpha) continue;
        if (roles[i] > a && static_cast<uint64_t>(roles[i]) < count) --roles[i];
    }
    roles[ChannelAlpha] = -1;
    --count;
}

void ChannelLayout::append(const ChannelLayout& other)
{
    for (int i = 0; i < kChannelRoleCount; ++i) {
        const auto role = static_cast<ChannelRole>(i);
        if (other.has(role) && !has(role)) roles[i] = other.roles[i] + static_cast<int64_t>(count);
    }
    count += other.count;
}

void ChannelLayout::applySourceOverrides(const ChannelLayout& requested)
{
    const uint64_t n = count;
    if (static_cast<uint64_t>(requested.sourceOverrides[ChannelGrey]) < n) {
        roles[ChannelRed] = roles[ChannelGreen] = roles[ChannelBlue] = -1;
        roles[ChannelGrey] = requested.sourceOverrides[ChannelGrey];
    }
    if (static_cast<uint64_t>(requested.sourceOverrides[ChannelAlpha]) < n)
        roles[ChannelAlpha] = requested.sourceOverrides[ChannelAlpha];
}

int64_t ChannelLayout::firstFreeChannel() const
{
    for (uint64_t c = 0; c < count; ++c) {
        bool used = false;
        for (int i = 0; i < kChannelRoleCount && !used; ++i) used = static_cast<uint64_t>(roles[i]) == c;
        if (!used) return static_cast<int64_t>(c);
    }
    return -1;
}

} // namespace omb
