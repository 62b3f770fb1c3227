#pragma once
// UVAtlasMaps: the per-run cache of texture-space maps of a UV atlas, built
// from the base position map (all texture pages side by side, four float32
// channels: the surface point X, Y, Z and V = 1.0 on a chart, 0.0 elsewhere).
// For any resolution an atlas-aware operation works at, it answers with the
// position map, the chart points, the teleport map, a colouring of the chart
// texels, the nn map between two resolutions and the images registered under
// a name, each computed on first request, announced and timed on standard
// output, and kept.
//
// Texels are (x, y), y the image row, row 0 first in memory. A linear texel
// index is y * W + x in int32, W the width of the map it names; every map
// must therefore hold fewer than 2^31 texels (std::runtime_error "Texture
// atlas too large: <W>x<H> texels" otherwise).
//
// Images handed out share their pixels with the cache and are only read.
// Entries of the base size and the chart-point lists stay for the life of
// the object (a list keeps its address); images of other sizes are dropped,
// least recently used first, once they hold more than the cache budget, and
// computed again when asked for (holders keep their pixels). Not safe for
// concurrent use: make every request on one thread, before a parallel region.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/geom/vector.h"
#include "image/typed_image.h"

namespace omb {

using ChartPoints = std::vector<vector2<int>>;

class UVAtlasMaps {
public:
    // Shares the base position map (std::bad_cast unless it is float32 or
    // untyped; std::runtime_error "Position map must have 4 channels" for a
    // non-empty map of another channel count) and labels its charts.
    explicit UVAtlasMaps(const any_image& basePositions);
    UVAtlasMaps(UVAtlasMaps&&) = default;
    UVAtlasMaps& operator=(UVAtlasMaps&&) = default;

    uint64_t baseWidth() const { return base_.width(); }
    uint64_t baseHeight() const { return base_.height(); }

    // The position map at width x height: the base map itself at the base
    // size, else the base map resized by nearest neighbour with the texels
    // along seams between charts that the resizing made adjacent cleared.
    typed_image<float> positionMap(uint64_t width, uint64_t height);
    // The chart texels (V == 1.0) of that size in row-major order. An empty
    // list is computed again at every request.
    const ChartPoints& chartPoints(uint64_t width, uint64_t height);
    // The teleport map of that size (dense/teleport_map.h).
    typed_image<int32_t> teleportMap(uint64_t width, uint64_t height);
    // For each chart texel of target, the linear index in source of the
    // source chart texel nearest in 3D; -1 elsewhere, and everywhere when
    // source has no chart texel. Both are position maps of this atlas.
    typed_image<int32_t> nnMap(const typed_image<float>& source, const typed_image<float>& target);
    // A greedy colouring of the chart texels in which no texel shares its
    // colour with a page neighbour or its teleport partner: one list of chart
    // texels per colour. Computed at every call.
    std::vector<ChartPoints> coloring(uint64_t width, uint64_t height);

    // Registers an image under a name at its own size (its base size),
    // sharing its pixels.
    void setNamedImage(const std::string& name, const any_image& image);
    // The image registered under name, brought to width x height by
    // atlas-aware resampling; std::runtime_error "Null <name>" when none is.
    any_image namedImage(const std::string& name, uint64_t width, uint64_t height);

    // Bytes of the maps and images held (registered images not counted).
    uint64_t memoryUsage() const;
    // The most bytes that maps of sizes other than the base size may hold
    // before the least recently used are dropped; 32 bytes per base texel
    // unless set.
    void setCacheBudget(uint64_t bytes);
    uint64_t cacheBudget() const { return budget_; }

private:
    using Size = std::pair<uint64_t, uint64_t>;
    using PairKey = std::tuple<uint64_t, uint64_t, uint64_t, uint64_t>;
    struct Entry {
        any_image image;
        uint64_t lastUse = 0;
    };
    struct Named {
        Size baseSize{0, 0};
        std::map<Size, Entry> images;
    };

    bool isBase(uint64_t width, uint64_t height) const { return width == base_.width() && height == base_.height(); }
    void touch(Entry& entry);
    // Drops least recently used entries of other sizes until the budget holds,
    // never the entry `keep`.
    void trim(const any_image* keep);

    typed_image<float> base_;
    typed_image<int32_t> labels_;
    std::map<Size, Entry> positions_;
    std::map<std::string, Named> named_;
    std::map<Size, Entry> teleports_;
    std::map<Size, ChartPoints> chartPoints_;
    std::map<PairKey, Entry> nnMaps_;
    uint64_t clock_ = 0;
    uint64_t budget_ = 0;
};

// The chart mask of a four-channel float32 image: uint8, one channel, 255
// where the fourth channel is above 0 (NaN gives 0), else 0.
any_image image_alpha_mask(const any_image& positions);

// Labels the charts of a position map: int32, one channel; -1 off the charts,
// else the index of the texel's 8-connected region of chart texels, numbered
// in the order a row-major scan meets them.
typed_image<int32_t> labelCharts(const typed_image<float>& positions);

// Clears, in a row-major scan, every labelled texel that has a texel of
// another label in its 3x3 block: its label becomes -1 and its four position
// channels 0. A texel cleared earlier reads as -1 for those after it.
void invalidateChartBorders(typed_image<float>& positions, typed_image<int32_t>& labels);

} // namespace omb
