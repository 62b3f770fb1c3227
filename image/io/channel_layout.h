#pragma once
// How many channels a pixel has and which channel plays which role. Images
// carry the count and the seven role slots; a layout used as a conversion
// target may also name source channels to take for a role (overrides).

#include <cstdint>

namespace omb {

// Role slots, in slot order.
enum ChannelRole : int {
    ChannelRed = 0,
    ChannelGreen = 1,
    ChannelBlue = 2,
    ChannelAlpha = 3,
    ChannelNearInfrared = 4,
    ChannelGrey = 5,
    ChannelDepth = 6,
};
inline constexpr int kChannelRoleCount = 7;

struct ChannelLayout {
    // Presets of fromPreset().
    enum Preset : int {
        PresetGrey = 0,
        PresetGreyAlpha = 1,
        PresetRGB = 2,
        PresetRGBA = 3,
        PresetRGBNir = 4,
        PresetBGR = 5,
        PresetBGRA = 6,
        PresetAlpha = 7,
    };

    // Number of channels; 0 in a requested layout means the source's channels.
    uint64_t count = 0;
    // Channel index of each role; -1, or any value not below count, means none.
    int64_t roles[kChannelRoleCount] = {-1, -1, -1, -1, -1, -1, -1};
    // Source channel to take for a role in a conversion; only the alpha and
    // grey overrides are acted on.
    int64_t sourceOverrides[kChannelRoleCount] = {-1, -1, -1, -1, -1, -1, -1};

    // The empty layout: count 0, every slot -1.
    ChannelLayout() = default;
    // A layout of count channels without roles.
    explicit ChannelLayout(uint64_t channelCount) : count(channelCount) {}

    // One of the eight presets; any other code gives the empty layout.
    static ChannelLayout fromPreset(int code);

    // True when the role's slot names a channel below count (compared unsigned,
    // so -1 is absent).
    bool has(ChannelRole role) const { return static_cast<uint64_t>(roles[role]) < count; }
    int64_t role(ChannelRole role) const { return roles[role]; }

    // Equal when the counts and all fourteen slots are equal as stored.
    bool operator==(const ChannelLayout& other) const;
    bool operator!=(const ChannelLayout& other) const { return !(*this == other); }

    // Without alpha: alpha becomes the old count and the count grows by one.
    void addAlpha();
    // With alpha a: roles above a (and below the count) move down by one, alpha
    // becomes -1 and the count shrinks by one. Overrides are not touched.
    void removeAlpha();
    // For each role that other has and this layout lacks, the slot becomes
    // other's index plus this count; then the count grows by other's count.
    void append(const ChannelLayout& other);
    // The requested grey override (below count) replaces red, green and blue by
    // grey; the requested alpha override (below count) becomes alpha.
    void applySourceOverrides(const ChannelLayout& requested);
    // The lowest channel that no role names; -1 when there is none.
    int64_t firstFreeChannel() const;
};

} // namespace omb
