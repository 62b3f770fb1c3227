#pragma once
// What the fuzzing programs beside the image readers do with one input: read
// the information of every page (up to four) and then its pixels, as stored
// and as 8-bit RGB. A page whose pixels would exceed a budget no small honest
// input reaches (a sparse page, say) is read only in its top-left corner, so
// that what a run finds is the readers' own doing.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "image/io/image_format.h"

namespace omb::fuzzing {

constexpr unsigned __int128 kPixelBudgetBytes = 256u << 20;

// The whole page, or its top-left corner when the page is over the budget.
inline ImageRegion regionWithinBudget(const ImageInfo& info) {
    const unsigned __int128 size =
        static_cast<unsigned __int128>(info.width) * info.height * std::max<uint64_t>(info.channels, 3) * 8;
    ImageRegion region;
    if (size > kPixelBudgetBytes) {
        region.x0 = region.y0 = 0;
        region.x1 = std::min<uint64_t>(info.width, 64);
        region.y1 = std::min<uint64_t>(info.height, 64);
    }
    return region;
}

inline void readPages(const std::string& bytes, ImageFormat format, const MetadataMap& options = {}) {
    try {
        std::istringstream in(bytes);
        std::vector<ImageInfo> pages;
        if (!readImagePageInfos(in, format, pages)) return;
        for (size_t page = 0; page < pages.size() && page < 4; ++page) {
            const ImageRegion region = regionWithinBudget(pages[page]);
            std::istringstream stored(bytes);
            readImageFromStream(stored, format, region, ChannelLayout(), DataTypeUndefined, page, options, nullptr);
            std::istringstream rgb(bytes);
            readImageFromStream(rgb, format, region, ChannelLayout::fromPreset(ChannelLayout::PresetRGB), DataType8u,
                                page, options, nullptr);
        }
    } catch (const std::exception&) {
        // Exceptions are a reader's way to fail; crashes, leaks and hangs are the findings.
    }
}

inline void readPages(const uint8_t* data, size_t size, ImageFormat format, const MetadataMap& options = {}) {
    readPages(std::string(reinterpret_cast<const char*>(data), size), format, options);
}

} // namespace omb::fuzzing
