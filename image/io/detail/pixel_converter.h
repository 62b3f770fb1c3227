#pragma once
// Conversion of interleaved pixels between channel layouts and sample types,
// as image reading and writing run every row or tile through it. Internal to
// the image-file code.
//
// Every destination channel takes its value from one source channel chosen by
// role, from the luma of the source's red, green and blue, from the opaque
// value (alpha without a source) or is 0. With rescaling, values move between
// the full scales of the types (integer maximum, 1.0 for floating point):
// integers shift by the difference of their value bits (narrowing rounds and
// saturates), integers divide by their full scale into floating point, and
// floating point multiplies, rounds and clamps into integers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/values/data_type.h"
#include "image/io/channel_layout.h"

namespace omb::detail {

class PixelConverter {
public:
    PixelConverter(const ChannelLayout& source, const ChannelLayout& destination);

    // Destination channel i takes source channel i for every i, counts equal.
    bool isIdentity() const;

    // Converts count pixels. Throws std::runtime_error "Unsupported data type:
    // <name>" for a code outside 1 to 11.
    void convert(const void* source, DataType sourceType, void* destination, DataType destinationType,
                 size_t count, bool rescale = true) const;

    // Where each destination channel comes from.
    enum Kind { Zero, Copy, Luma, Opaque };
    struct Source {
        Kind kind = Zero;
        int64_t channel = -1;
    };
    const std::vector<Source>& mapping() const { return map_; }

private:
    uint64_t sourceCount_;
    int64_t red_ = -1, green_ = -1, blue_ = -1;  // luma inputs
    std::vector<Source> map_;
};

} // namespace omb::detail
