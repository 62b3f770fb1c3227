#pragma once
// Palette: the colour map with which scalar data (elevations, band values)
// are coloured: an ordered sequence of stops, neither sorted nor
// deduplicated; an empty palette is valid. It travels in task parameters as
// a registered custom Variant type (tasks/custom_types.h).

#include <cstdint>
#include <vector>

#include "base/geom/vector.h"

namespace omb {

// One stop: the data value and its red, green and blue bytes. Equal when
// the values compare equal as floats (a NaN value never does) and the three
// bytes are equal.
struct PaletteEntry {
    float value = 0;
    vector3<unsigned char> color{0, 0, 0};

    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
    // By value, then red, green, blue.
    friend bool operator<(const PaletteEntry& a, const PaletteEntry& b);
};

// The built-in palettes.
enum PalettePreset : int32_t { Terrain = 0, Spectrum = 1, Grayscale = 2, Rainbow = 3 };

// Equal when of the same length with pairwise equal entries in order.
class Palette : public std::vector<PaletteEntry> {
public:
    using std::vector<PaletteEntry>::vector;

    // Smallest and largest value (FLT_MAX and -FLT_MAX for an empty
    // palette); each written when its pointer is not null. Returns the smallest.
    float valueRange(float* smallest, float* largest) const;
    // The built-in palette of a kind; empty for any other kind.
    static Palette preset(int kind);
};

} // namespace omb
