#pragma once
// What an image reader knows of a page before decoding pixels, and what an
// image writer is told before writing: size, channels and their roles, sample
// type, tiling, and the metadata map (fields of the file and options).

#include <cstdint>
#include <string>
#include <vector>

#include "base/values/data_type.h"
#include "image/io/channel_layout.h"
#include "image/io/metadata.h"

namespace omb {

struct ImageInfo {
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t channels = 0;
    DataType dataType = DataTypeUndefined;
    uint64_t tileWidth = 0;   // 0 when the page is not tiled
    uint64_t tileHeight = 0;
    uint64_t stripRows = 0;   // rows per strip, a block-size hint; 0 for tiled pages
    int64_t roles[kChannelRoleCount] = {-1, -1, -1, -1, -1, -1, -1};
    MetadataMap metadata;

    // A page is tiled only when both tile sizes are non-zero.
    bool isTiled() const { return tileWidth != 0 && tileHeight != 0; }
    // channels becomes the layout's count, the roles the layout's (slots at or
    // beyond the count become -1). Always true.
    bool setChannelLayout(const ChannelLayout& layout);
    // The count and the seven roles; no overrides.
    ChannelLayout channelLayout() const;
};

// A layout of one channel per name: "red", "green", "blue", "alpha", "nir"
// and "gray" (any case) give their roles; a later name of a role wins.
ChannelLayout channelLayoutFromNames(const std::vector<std::string>& names);
// One name per channel: "Red", "Green", "Blue", "Alpha", "NIR", "Gray" for the
// channels that play those roles (the last matching role wins), else empty.
void fillChannelNames(std::vector<std::string>& names, const ChannelLayout& layout);
std::vector<std::string> channelNamesOf(const ChannelLayout& layout);

} // namespace omb
